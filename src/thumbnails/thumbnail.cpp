#include "thumbnails/thumbnail.h"

#include "util/error.h"
#include "util/strings.h"

#include <mutex>
#include <sys/stat.h>
#include <vips/vips8>

namespace kiv::thumbnails {

namespace {

std::string extensionOf(std::string_view fileName)
{
    size_t slash = fileName.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

[[noreturn]] void problem(const std::string& path)
{
    vips_error_clear();
    throw Error("Problem generating thumbnail for file: " + path);
}

} // namespace

void initImaging()
{
    static std::once_flag once;
    static bool failed = false;
    std::call_once(once, [] {
        if (VIPS_INIT("kiv")) {
            failed = true;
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
    });
    if (failed) {
        throw Error("The image library cannot be started");
    }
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
        s = {limit, static_cast<int>(static_cast<int64_t>(height) * limit / width)};
    } else {
        s = {static_cast<int>(static_cast<int64_t>(width) * limit / height), limit};
    }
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
    if (format == ThumbFormat::None || ::stat(sourcePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return std::nullopt;
    }
    initImaging();
    sizeLimit = std::max(sizeLimit, 1);

    Thumbnail thumb;
    vips::VImage image;
    try {
        // Reading the header decodes nothing; the thumbnail then decodes once, shrinking on load
        // where the format allows it.
        vips::VImage header = vips::VImage::new_from_file(
            sourcePath.c_str(),
            vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        int w = header.width();
        int h = header.height();
        if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > maxPixels) {
            problem(sourcePath);
        }
        thumb.size = thumbnailSize(w, h, sizeLimit);
        image = vips::VImage::thumbnail(sourcePath.c_str(), thumb.size.width,
                                        vips::VImage::option()
                                            ->set("height", thumb.size.height)
                                            ->set("size", VIPS_SIZE_FORCE)
                                            ->set("no_rotate", true)
                                            ->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
        image = image.copy_memory(); // decode now, so that a damaged image fails here
    } catch (const vips::VError&) {
        problem(sourcePath);
    }

    void* buf = nullptr;
    size_t len = 0;
    try {
        switch (format) {
        case ThumbFormat::Jpeg:
            image.write_to_buffer(".jpg", &buf, &len, vips::VImage::option()->set("Q", 25)->set("strip", true));
            break;
        case ThumbFormat::Png:
            image.write_to_buffer(".png", &buf, &len, vips::VImage::option()->set("strip", true));
            break;
        case ThumbFormat::Gif:
            image.write_to_buffer(".gif", &buf, &len, vips::VImage::option()->set("strip", true));
            break;
        case ThumbFormat::Tiff:
            image.write_to_buffer(
                ".tif", &buf, &len,
                vips::VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_NONE)->set("strip", true));
            break;
        case ThumbFormat::None:
            break;
        }
    } catch (const vips::VError& e) {
        std::string msg = str::trimBlanks(e.what());
        vips_error_clear();
        throw Error("Cannot save thumbnail for file: " + sourcePath + ": " + msg);
    }
    thumb.bytes.assign(static_cast<const char*>(buf), len);
    g_free(buf);
    thumb.date = DateTime::now();
    thumb.date.msec = 0;
    return thumb;
}

} // namespace kiv::thumbnails
