#pragma once

// Storing thumbnails of catalogued images in the Thumbnails table.
//
// A thumbnail record has the key of its image's document and holds the thumbnail file's bytes
// (Blob), their number (Size) and when the thumbnail was made (Date). A record whose Date is later
// than the image's file date is current and is not made again.

#include "catalogue/store.h"
#include "thumbnails/thumbnail.h"
#include "util/datetime.h"

#include <optional>
#include <string>

namespace kiv::thumbnails {

// The settings useThumbNails and ThumbnailSize.
struct ThumbnailSettings
{
    bool useThumbNails = false;
    int thumbnailSize = 150;
};

// What addImageToThumbNail did.
enum class StoreResult {
    Off,         // useThumbNails is off: nothing touched
    Current,     // the stored thumbnail is later than the image's file date
    Stored,      // a thumbnail was made and stored (new or replacing the old one)
    NoThumbnail, // the image does not exist or its extension names no thumbnail format
};

// The document key of a path below a drive map's root in the catalogue's notation
// ("A\B\photo.jpg": Parent folders "A", Folder "B", File name "photo.jpg").
catalogue::DocumentKey documentKeyOf(const std::string& driveMap, const std::string& relPath);

// Makes and stores the thumbnail of the image at relPath (catalogue notation) below root, unless
// useThumbNails is off or the stored thumbnail is later than fileDate. Throws kiv::Error "Problem
// generating thumbnail for file: <path>" for an image that cannot be decoded (the Thumbnails
// table is then untouched) and kiv::Error for catalogue errors.
StoreResult addImageToThumbNail(catalogue::Store& catalogue, const ThumbnailSettings& settings,
                                const std::string& driveMap, const std::string& root, const DateTime& fileDate,
                                const std::string& relPath);

// The two halves of addImageToThumbNail for callers that make thumbnails on other threads:
// whether the image's thumbnail must be made (useThumbNails on and no current thumbnail stored),
// and storing a thumbnail made with makeThumbnail.
bool thumbnailWanted(const catalogue::Store& catalogue, const ThumbnailSettings& settings,
                     const catalogue::DocumentKey& key, const DateTime& fileDate);
void storeThumbnail(catalogue::Store& catalogue, const catalogue::DocumentKey& key, const Thumbnail& thumbnail);

} // namespace kiv::thumbnails
