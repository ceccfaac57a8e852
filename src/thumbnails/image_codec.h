#pragma once

// The image decoder and encoder behind thumbnails. It lives in a module of its own
// (libkivimaging.so, beside the programs in lib/wynkiv) that is loaded the first time a thumbnail
// is made: the image library and the many libraries beneath it are then never loaded by a program
// run that makes no thumbnail, such as most kiv commands. The interface is plain C so that nothing
// but data crosses between the program and the module.

#include <cstddef>

extern "C" {

// What a thumbnail call came to.
enum KivImageStatus {
    KivImageOk = 0,
    KivImageUnreadable = 1, // the image cannot be read or decoded, or is too large
    KivImageUnsaved = 2,    // the thumbnail cannot be encoded; the message says why
};

struct KivImageCodec
{
    // Starts the image library once (loaders restricted to GIF, JPEG, PNG and TIFF, untrusted
    // operations blocked, no operation cache, no run-time compiled SIMD code); false when it
    // cannot start.
    bool (*init)();
    // Reads the pixel size of the image at path from its header without decoding it.
    KivImageStatus (*readSize)(const char* path, int* width, int* height);
    // Decodes the image at path into a width × height thumbnail (no rotation) and encodes it in
    // the format named by extension (".jpg" quality 25, ".png", ".gif", ".tif" uncompressed, all
    // without metadata). On success *bytes (freed with freeBytes) and *length hold the file's
    // bytes; on KivImageUnsaved message holds the library's message, cut to messageSize. The image
    // is decoded on the calling thread, so a damaged one is KivImageUnreadable for this call.
    KivImageStatus (*thumbnail)(const char* path, int width, int height, const char* extension, char** bytes,
                                size_t* length, char* message, size_t messageSize);
    // Decodes the picture in bytes (found by its signature among the allowed formats) into 8-bit
    // RGBA rows without padding, grey, palette, 16-bit and CMYK pictures included; a picture
    // without alpha comes out opaque. KivImageUnreadable for damaged bytes, another format or more
    // than maxPixels pixels. On success *pixels (freed with freeBytes), *length, *width, *height.
    KivImageStatus (*decodeRgba)(const char* bytes, size_t size, long long maxPixels, char** pixels, size_t* length,
                                 int* width, int* height);
    void (*freeBytes)(char* bytes);
};

// The module's one entry point.
const KivImageCodec* kiv_image_codec();
}

namespace kiv::thumbnails {

// The module, loaded and started on first use. Throws kiv::Error "The image library cannot be
// started: <why>" when it is missing or libvips does not start.
const KivImageCodec& imageCodec();

} // namespace kiv::thumbnails
