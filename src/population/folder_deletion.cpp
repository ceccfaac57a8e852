/*
 * Deletes a folder in two stages: the directory on disk, then its records in one transaction. The
 * checks throw before either stage begins. If the records stage fails, the call can be repeated:
 * the directory is then no longer found and only the records are deleted.
 */
#include "population/folder_deletion.h"

#include "catalogue/drive_maps.h"
#include "population/file_names.h"
#include "util/error.h"

#include <filesystem>
#include <fmt/format.h>

namespace kiv::population {

namespace {

std::string shownKey(const catalogue::FolderKey& key)
{
    return catalogue::displayPath(catalogue::keyPath({key.driveMap, key.parentFolders, key.folder, {}}));
}

// The folder's directory, after the checks that keep a deletion inside the drive map's root.
std::string checkedDirectory(const catalogue::Store& catalogue, const catalogue::FolderKey& key, bool useNetwork)
{
    const std::string root = catalogue::driveMapPath(catalogue, key.driveMap, useNetwork);
    // With an unreachable root the directory would look absent, and deleteFolder would drop the
    // records of a folder that still exists.
    if (!rootReachable(root)) {
        throw Error(
            fmt::format("Not deleted: the root of drive map {} cannot be reached: {}", key.driveMap, shownKey(key)));
    }
    if (!isContainedKey({key.driveMap, key.parentFolders, key.folder, {}})) {
        throw Error(fmt::format("Not deleted: {} does not name a folder inside its drive map", shownKey(key)));
    }
    return catalogue::buildPath(root, key.parentFolders, key.folder);
}

} // namespace

FolderDeleteResult deleteFolder(catalogue::Store& catalogue, const catalogue::FolderKey& key, bool useNetwork,
                                const files::ConfirmFn& confirm)
{
    if (!catalogue.findFolder(key)) {
        throw Error(fmt::format("Folder {} is not in the catalogue", shownKey(key)));
    }
    // Deleting the directory takes its whole tree, while only this folder's own records are
    // removed below, so records of sub-folders would be left behind.
    if (catalogue.hasChildFolders(key)) {
        throw Error(kHasSubFolders);
    }

    FolderDeleteResult result;
    const std::string dir = checkedDirectory(catalogue, key, useNetwork);
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) {
        // True means a question was answered No, not that the deletion succeeded.
        if (files::deleteFolderTree(dir, confirm)) {
            result.started = false;
            return result;
        }
        result.directoryDeleted = true;
    }

    catalogue::Transaction tx(catalogue);
    result.documentsDeleted = catalogue.deleteFolderDocuments(key);
    if (catalogue.tableExists(catalogue::Table::Thumbnails)) {
        for (const auto& thumb : catalogue.folderThumbnails(key)) {
            // Counts only thumbnails whose deletion reports success.
            if (catalogue.deleteThumbnail(thumb.key())) {
                ++result.thumbnailsDeleted;
            }
        }
    }
    catalogue.deleteFolder(key);
    tx.commit();
    return result;
}

} // namespace kiv::population
