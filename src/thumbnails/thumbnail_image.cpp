/*
 * Turns stored thumbnail bytes into an RGBA picture through the image codec, reporting empty input
 * or a failed decode as kiv::Error.
 */
#include "thumbnails/thumbnail_image.h"

#include "thumbnails/image_codec.h"
#include "util/error.h"

namespace kiv::thumbnails {

DecodedImage decodeThumbnail(std::string_view bytes, std::string_view fileName, int64_t maxPixels)
{
    const KivImageCodec& images = imageCodec();
    char* pixels = nullptr;
    size_t length = 0;
    DecodedImage out;
    if (bytes.empty() || images.decodeRgba(bytes.data(), bytes.size(), maxPixels, &pixels, &length, &out.width,
                                           &out.height) != KivImageOk) {
        throw Error("The thumbnail of " + std::string(fileName) + " cannot be shown");
    }
    // The pixels are copied first, because freeBytes then releases the codec's buffer.
    out.rgba.assign(pixels, length);
    images.freeBytes(pixels);
    return out;
}

} // namespace kiv::thumbnails
