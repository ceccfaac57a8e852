#include "thumbnails/thumbnail_image.h"

#include "util/error.h"

#include <vips/vips8>

namespace kiv::thumbnails {

namespace {

[[noreturn]] void cannotShow(std::string_view fileName)
{
    vips_error_clear();
    throw Error("The thumbnail of " + std::string(fileName) + " cannot be shown");
}

// The picture as 8-bit sRGB with an alpha band.
vips::VImage toRgba(vips::VImage image)
{
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.format() != VIPS_FORMAT_UCHAR) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (image.format() != VIPS_FORMAT_UCHAR) {
        image = image.cast(VIPS_FORMAT_UCHAR);
    }
    if (image.bands() == 3) {
        image = image.bandjoin_const({255});
    }
    return image;
}

} // namespace

DecodedImage decodeThumbnail(std::string_view bytes, std::string_view fileName, int64_t maxPixels)
{
    initImaging(); // before anything, the error path included, touches the library
    if (bytes.empty()) {
        cannotShow(fileName);
    }
    DecodedImage out;
    try {
        // new_from_buffer finds the loader by the bytes' signature; only the allowed loaders are
        // open, so another format fails here. The header is read before any pixel is decoded.
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes.data(), bytes.size(), "", vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        const int64_t pixels = static_cast<int64_t>(image.width()) * image.height();
        if (image.width() <= 0 || image.height() <= 0 || pixels > maxPixels) {
            cannotShow(fileName);
        }
        image = toRgba(image);
        if (image.bands() != 4) {
            cannotShow(fileName);
        }
        size_t len = 0;
        void* data = image.write_to_memory(&len);
        out.width = image.width();
        out.height = image.height();
        out.rgba.assign(static_cast<const char*>(data), len);
        g_free(data);
    } catch (const vips::VError&) {
        cannotShow(fileName);
    }
    return out;
}

} // namespace kiv::thumbnails
