#pragma once

// Thumbnails of image documents, made in memory with libvips.
//
// Only the GIF, JPEG, PNG and TIFF loaders are allowed, untrusted loaders are blocked, and images
// above kMaxPixels are refused before they are decoded. makeThumbnail may be called from several
// threads at once.

#include "util/datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::thumbnails {

// Images larger than this (width × height) are not decoded.
inline constexpr int64_t kMaxPixels = 200'000'000;

// The format a thumbnail is saved in, chosen by the source file's extension.
enum class ThumbFormat { None, Gif, Jpeg, Png, Tiff };

// ".gif" GIF, ".jpg" JPEG, ".png" PNG, ".tif" TIFF (letter case ignored); anything else None.
ThumbFormat formatForFile(std::string_view fileName);

// True when a catalogued file gets a thumbnail: its extension is exactly one of ".gif", ".jpg",
// ".png" and ".tif", letter case ignored (".tiff", ".jpeg", ".g" do not).
bool isThumbnailFile(std::string_view fileName);

struct Size
{
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// The thumbnail size of a width × height image for the size limit: the image's own size when it
// fits; otherwise limit wide and height × limit / width high when width / height ≥ 1, else limit
// high and width × limit / height wide (integer products, truncating divisions). A computed side
// of 0 becomes 1.
Size thumbnailSize(int width, int height, int limit);

// A thumbnail made from an image file: the bytes of the thumbnail file in the format of the
// source's extension, its pixel size and when it was made. Size = bytes.size().
struct Thumbnail
{
    std::string bytes;
    Size size;
    DateTime date; // when the thumbnail was made, local time
    int64_t byteSize() const { return static_cast<int64_t>(bytes.size()); }
};

// Makes the thumbnail of an image file for the size limit (ThumbnailSize, 50 to 250). Returns
// nullopt, silently, when the file does not exist or its extension names no thumbnail format.
// Throws kiv::Error "Problem generating thumbnail for file: <path>" when the image cannot be read
// or decoded (a damaged or cut-off image, a format that is not allowed, more than maxPixels
// pixels), and kiv::Error with the library's message when the thumbnail cannot be encoded.
std::optional<Thumbnail> makeThumbnail(const std::string& sourcePath, int sizeLimit, int64_t maxPixels = kMaxPixels);

// Whether an image needs a (new) thumbnail: true when there is no stored one, or the stored one
// is not later than the image's file date (equal dates regenerate).
bool thumbnailNeeded(const std::optional<DateTime>& storedDate, const DateTime& fileDate);

// Loads and starts the image codec module (libvips; loaders restricted, untrusted operations
// blocked) once for the process. Called by makeThumbnail. Throws kiv::Error when the module is
// missing or the library cannot start.
void initImaging();

} // namespace kiv::thumbnails
