/*
 * Keeps the catalogue's thumbnails up to date with the image files. addImageToThumbNail leads: it
 * derives the document key from the relative path, asks thumbnailWanted whether the stored
 * thumbnail is still later than the file, and if not makes a new one and stores it under that key.
 */
#include "thumbnails/thumbnail_store.h"

#include "catalogue/drive_maps.h"

namespace kiv::thumbnails {

catalogue::DocumentKey documentKeyOf(const std::string& driveMap, const std::string& relPath)
{
    catalogue::DocumentKey key;
    key.driveMap = driveMap;
    // Two splits from the right: names A, B, C and x.jpg give file name x.jpg, folder C, and A and
    // B as parent folders.
    auto [dir, fileName] = catalogue::splitAtLastSeparator(relPath);
    key.fileName = fileName;
    auto [parent, folder] = catalogue::splitAtLastSeparator(dir);
    key.parentFolders = parent;
    key.folder = folder;
    return key;
}

bool thumbnailWanted(const catalogue::Store& catalogue, const ThumbnailSettings& settings,
                     const catalogue::DocumentKey& key, const DateTime& fileDate)
{
    if (!settings.useThumbNails) {
        return false;
    }
    auto stored = catalogue.findThumbnail(key);
    // Without a stored record the date is nullopt, which thumbnailNeeded answers with true.
    return thumbnailNeeded(stored ? std::optional<DateTime>(stored->date) : std::nullopt, fileDate);
}

void storeThumbnail(catalogue::Store& catalogue, const catalogue::DocumentKey& key, const Thumbnail& thumbnail)
{
    catalogue::ThumbnailRecord rec;
    rec.driveMap = key.driveMap;
    rec.parentFolders = key.parentFolders;
    rec.folder = key.folder;
    rec.fileName = key.fileName;
    rec.size = thumbnail.byteSize();
    // This is the time the thumbnail was made, not the file's date; later thumbnailNeeded calls
    // compare it with the file date.
    rec.date = thumbnail.date;
    rec.blob.assign(thumbnail.bytes.begin(), thumbnail.bytes.end());
    catalogue.putThumbnail(rec);
}

StoreResult addImageToThumbNail(catalogue::Store& catalogue, const ThumbnailSettings& settings,
                                const std::string& driveMap, const std::string& root, const DateTime& fileDate,
                                const std::string& relPath)
{
    if (!settings.useThumbNails) {
        return StoreResult::Off;
    }
    catalogue::DocumentKey key = documentKeyOf(driveMap, relPath);
    if (root.empty() || root.front() != '/') {
        return StoreResult::NoThumbnail; // an unknown drive map ("Error") names no file
    }
    if (!thumbnailWanted(catalogue, settings, key, fileDate)) {
        return StoreResult::Current;
    }
    std::string path = catalogue::buildPath(root, key.parentFolders, key.folder, key.fileName);
    // When this throws, nothing has been written yet, so an earlier thumbnail stays in the
    // catalogue.
    std::optional<Thumbnail> thumb = makeThumbnail(path, settings.thumbnailSize);
    if (!thumb) {
        return StoreResult::NoThumbnail;
    }
    storeThumbnail(catalogue, key, *thumb);
    return StoreResult::Stored;
}

} // namespace kiv::thumbnails
