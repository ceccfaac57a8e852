/*
 * Makes a thumbnail in memory from an image file, in the format its extension names. makeThumbnail
 * rules out files that get none, obtains the codec, reads the pixel size from the header, computes
 * the target size and only then has the image decoded and encoded. The codec table is the one
 * piece of shared state, filled once per process by imageCodec.
 */
#include "thumbnails/thumbnail.h"

#include "thumbnails/image_codec.h"
#include "util/error.h"
#include "util/modules.h"
#include "util/strings.h"
#include "util/system.h"

#include <mutex>
#include <sys/stat.h>

namespace kiv::thumbnails {

namespace {

std::string extensionOf(std::string_view fileName)
{
    // The directory part is cut off first, so a dot in a folder name is not taken for an
    // extension: "a.b/c" gives an empty one.
    size_t slash = fileName.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

[[noreturn]] void problem(const std::string& path)
{
    throw Error("Problem generating thumbnail for file: " + path);
}

// The file name extension the codec encodes a thumbnail of format by.
const char* saveExtension(ThumbFormat format)
{
    switch (format) {
    case ThumbFormat::Jpeg:
        return ".jpg";
    case ThumbFormat::Png:
        return ".png";
    case ThumbFormat::Gif:
        return ".gif";
    default:
        return ".tif";
    }
}

} // namespace

const KivImageCodec& imageCodec()
{
    static std::once_flag once;
    static const KivImageCodec* loaded = nullptr;
    static std::string failure;
    // A failed load or start also uses up the once flag, so later calls throw the same stored
    // failure without trying again.
    std::call_once(once, [] {
        const auto* c = static_cast<const KivImageCodec*>(sys::openModule("libkivimaging.so", "kiv_image_codec", failure));
        if (!c) {
            return;
        }
        if (!c->init()) {
            failure = "libvips does not start";
            return;
        }
        // Set only after init succeeds, so a codec that did not start is never handed out.
        loaded = c;
    });
    if (!loaded) {
        throw Error("The image library cannot be started: " + failure);
    }
    return *loaded;
}

void initImaging()
{
    imageCodec();
}

ThumbFormat formatForFile(std::string_view fileName)
{
    std::string ext = extensionOf(fileName);
    if (str::sameTextStr(ext, ".gif")) {
        return ThumbFormat::Gif;
    }
    if (str::sameTextStr(ext, ".jpg")) {
        return ThumbFormat::Jpeg;
    }
    if (str::sameTextStr(ext, ".png")) {
        return ThumbFormat::Png;
    }
    if (str::sameTextStr(ext, ".tif")) {
        return ThumbFormat::Tiff;
    }
    return ThumbFormat::None;
}

bool isThumbnailFile(std::string_view fileName)
{
    return formatForFile(fileName) != ThumbFormat::None;
}

Size thumbnailSize(int width, int height, int limit)
{
    if (limit >= width && limit >= height) {
        return {width, height};
    }
    Size s;
    if (static_cast<double>(width) / height >= 1.0) {
        // The product is formed in 64 bits because height times limit can exceed an int. For 4000
        // × 3000 and limit 200 this gives 200 × 150.
        s = {limit, static_cast<int>(static_cast<int64_t>(height) * limit / width)};
    } else {
        s = {static_cast<int>(static_cast<int64_t>(width) * limit / height), limit};
    }
    // Truncation can leave a very thin image without a side: 1000 × 3 at limit 100 gives a height
    // of 300 / 1000 = 0, raised to 1.
    s.width = std::max(s.width, 1);
    s.height = std::max(s.height, 1);
    return s;
}

bool thumbnailNeeded(const std::optional<DateTime>& storedDate, const DateTime& fileDate)
{
    return !storedDate || !(*storedDate > fileDate);
}

std::optional<Thumbnail> makeThumbnail(const std::string& sourcePath, int sizeLimit, int64_t maxPixels)
{
    ThumbFormat format = formatForFile(sourcePath);
    struct stat st;
    // Tested before imageCodec is called, so a file that gets no thumbnail does not load the image
    // library. Directories and other non-regular files end here too.
    if (format == ThumbFormat::None || ::stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    const KivImageCodec& images = imageCodec();
    sizeLimit = std::max(sizeLimit, 1);

    Thumbnail thumb;
    int w = 0;
    int h = 0;
    // The size comes from the header, so an image above maxPixels is refused before its pixels are
    // decoded.
    if (images.readSize(sourcePath.c_str(), &w, &h) != KivImageOk || w <= 0 || h <= 0 ||
        static_cast<int64_t>(w) * h > maxPixels) {
        problem(sourcePath);
    }
    thumb.size = thumbnailSize(w, h, sizeLimit);
    char* bytes = nullptr;
    size_t length = 0;
    char message[512] = "";
    switch (images.thumbnail(sourcePath.c_str(), thumb.size.width, thumb.size.height, saveExtension(format), &bytes,
                             &length, message, sizeof message)) {
    case KivImageOk:
        break;
    case KivImageUnreadable:
        // No break is needed, since problem always throws.
        problem(sourcePath);
    case KivImageUnsaved:
        throw Error("Cannot save thumbnail for file: " + sourcePath + ": " + str::trimBlanks(message));
    }
    // The explicit length keeps zero bytes in the image data. The buffer belongs to the codec
    // module and goes back through its own freeBytes.
    thumb.bytes.assign(bytes, length);
    images.freeBytes(bytes);
    thumb.date = DateTime::now();
    thumb.date.msec = 0;
    return thumb;
}

} // namespace kiv::thumbnails
