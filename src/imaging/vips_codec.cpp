// The image codec module on libvips (see thumbnails/image_codec.h).

#include "thumbnails/image_codec.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vips/vips8>
// vector.h (SIMD on or off) needs the types declared above.
#include <vips/vector.h>

namespace {

bool init()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("kiv")) {
            return;
        }
        vips_block_untrusted_set(TRUE);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* loader : {"VipsForeignLoadJpeg", "VipsForeignLoadPng", "VipsForeignLoadNsgif",
                                   "VipsForeignLoadGif", "VipsForeignLoadTiff"}) {
            vips_operation_block_set(loader, FALSE);
        }
        // A damaged image becomes an error of its own; the library's warnings about it would only
        // clutter the output of long runs.
        g_log_set_handler(
            "VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Every image is opened once; caching operations would only keep files open.
        vips_cache_set_max(0);
        // liborc (0.4.33) allocates and frees the code of its compiled programs without a lock, and
        // libvips compiles such programs for every resize and frees them with the pipeline, so
        // thumbnails made on several threads at once corrupt the heap now and then. The library's
        // plain loops make thumbnails as fast.
        vips_vector_set_enabled(FALSE);
        started = true;
    });
    return started;
}

KivImageStatus readSize(const char* path, int* width, int* height)
{
    try {
        // Reading the header decodes nothing.
        vips::VImage header = vips::VImage::new_from_file(
            path,
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        *width = header.width();
        *height = header.height();
        return KivImageOk;
    } catch (const vips::VError&) {
        vips_error_clear();
        return KivImageUnreadable;
    }
}

// The pixels of image, computed on the calling thread into a memory image with image's header.
// Computed on libvips's worker threads (copy_memory, write_to_memory), a loader's error can be
// lost: libvips 8.14 logs a cut-off JPEG that is shrunk on load as "error in tile" warnings and
// fills in made-up pixels. Computed here, the error comes back to this call, and so to this image
// only. The loaders decode on one thread in order anyway, so this costs no time.
vips::VImage decodeOnThisThread(const vips::VImage& image)
{
    vips::VImage memory(vips_image_new_memory());
    if (vips_image_pipelinev(memory.get_image(), VIPS_DEMAND_STYLE_THINSTRIP, image.get_image(), nullptr) ||
        vips_image_write_prepare(memory.get_image())) {
        throw vips::VError();
    }
    vips::VRegion from = vips::VRegion::new_from_image(image);
    vips::VRegion to = vips::VRegion::new_from_image(memory);
    VipsRect all = {0, 0, image.width(), image.height()};
    if (vips_region_image(to.get_region(), &all) ||
        vips_region_prepare_to(from.get_region(), to.get_region(), &all, 0, 0)) {
        throw vips::VError();
    }
    return memory;
}

vips::VOption* saveOptions(const std::string& extension)
{
    vips::VOption* o = vips::VImage::option()->set("strip", true);
    if (extension == ".jpg") {
        o->set("Q", 25);
    } else if (extension == ".tif") {
        o->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_NONE);
    }
    return o;
}

KivImageStatus thumbnail(const char* path, int width, int height, const char* extension, char** bytes, size_t* length,
                         char* message, size_t messageSize)
{
    vips::VImage image;
    try {
        // Decoded once, shrinking on load where the format allows it.
        image = vips::VImage::thumbnail(path, width,
                                        vips::VImage::option()
                                            ->set("height", height)
                                            ->set("size", VIPS_SIZE_FORCE)
                                            ->set("no_rotate", true)
                                            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        image = decodeOnThisThread(image); // decode now, so that a damaged image fails here
    } catch (const vips::VError&) {
        vips_error_clear();
        return KivImageUnreadable;
    }
    void* buf = nullptr;
    try {
        image.write_to_buffer(extension, &buf, length, saveOptions(extension));
    } catch (const vips::VError& e) {
        std::snprintf(message, messageSize, "%s", e.what());
        vips_error_clear();
        return KivImageUnsaved;
    }
    *bytes = static_cast<char*>(buf);
    return KivImageOk;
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

KivImageStatus decodeRgba(const char* bytes, size_t size, long long maxPixels, char** pixels, size_t* length,
                          int* width, int* height)
{
    try {
        // new_from_buffer finds the loader by the bytes' signature; only the allowed loaders are
        // open, so another format fails here. The header is read before any pixel is decoded.
        vips::VImage image = vips::VImage::new_from_buffer(
            bytes, size, "", vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        if (image.width() <= 0 || image.height() <= 0 ||
            static_cast<long long>(image.width()) * image.height() > maxPixels) {
            return KivImageUnreadable;
        }
        image = toRgba(image);
        if (image.bands() != 4) {
            return KivImageUnreadable;
        }
        *pixels = static_cast<char*>(decodeOnThisThread(image).write_to_memory(length));
        *width = image.width();
        *height = image.height();
        return KivImageOk;
    } catch (const vips::VError&) {
        vips_error_clear();
        return KivImageUnreadable;
    }
}

void freeBytes(char* bytes)
{
    g_free(bytes);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const KivImageCodec* kiv_image_codec()
{
    static const KivImageCodec codec{init, readSize, thumbnail, decodeRgba, freeBytes};
    return &codec;
}
