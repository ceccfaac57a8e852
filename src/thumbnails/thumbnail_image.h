#pragma once

// Decoding stored thumbnails for display, with libvips under the same restrictions as making
// them (only the GIF, JPEG, PNG and TIFF loaders, a cap on pixels). The window shows the pixels
// as they are; it needs no image plugins of its own, so every stored format shows, TIFF included.

#include "thumbnails/thumbnail.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::thumbnails {

// A decoded picture: width × height pixels of four bytes each (red, green, blue, alpha), rows
// from the top, no padding between rows. rgba.size() == width * height * 4.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    std::string rgba;
};

// Decodes a stored thumbnail's bytes (the Blob of a Thumbnails record). fileName, the record's File
// name, only names the picture in the error. Grey, palette, 16-bit and CMYK pictures come out as
// 8-bit RGBA; a picture without alpha is opaque. Throws kiv::Error "The thumbnail of <fileName>
// cannot be shown" when the bytes are empty, damaged, of a format that is not allowed, or hold more
// than maxPixels pixels. May be called from several threads at once.
DecodedImage decodeThumbnail(std::string_view bytes, std::string_view fileName, int64_t maxPixels = kMaxPixels);

} // namespace kiv::thumbnails
