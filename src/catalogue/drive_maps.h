#pragma once

// Drive maps: named roots of folder trees, and the services that turn catalogue keys into
// file-system paths. Keys use "\" between folder names; paths use "/".

#include "catalogue/store.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv::catalogue {

// The text an unknown drive map resolves to.
inline constexpr const char* kUnknownDriveMap = "Error";
// The longest drive map name, in characters.
inline constexpr size_t kMaxDriveMapName = 12;

// The root path of a drive map: its Network Path when useNetwork is set and it has one, else its
// Path. "Error" for an unknown drive map and for a root that is empty or not absolute.
std::string driveMapPath(const Store& catalogue, const std::string& driveMap, bool useNetwork);

// Path and Network Path of a drive map; "Error" and an empty Network Path when it is unknown.
struct DriveMapPaths
{
    std::string path;
    std::string networkPath;
};
DriveMapPaths driveMapPaths(const Store& catalogue, const std::string& driveMap);

// Joins root and the key parts into a file-system path with "/": each non-empty part is added
// after a "/" (none doubled), backslashes inside parentFolders become "/". An empty root gives a
// relative path; a root "//server/share" keeps its two slashes.
std::string buildPath(std::string_view root, std::string_view parentFolders, std::string_view folder,
                      std::string_view fileName = {});

// The folder that holds a document listed with subPath below the folder (parentFolders,
// folder): e.g. subPath X\Y under A\B gives Parent folders A\B\X and Folder Y. An empty subPath
// returns the key unchanged. subPath may use "/" or "\".
FolderKey splitFolderKey(std::string_view subPath, const FolderKey& folder);

// path below root, letter case ignored, without a leading separator; empty when path equals
// root; path unchanged when it does not lie below root.
std::string relativePath(std::string_view root, std::string_view path);

// The key path of a document: DriveMap, Parent folders, Folder and File name joined by
// backslashes, empty parts left out.
std::string keyPath(const DocumentKey& key);
// Reads a key path back: the drive map before the first separator, the file name after the
// last, the folder path between split at its last separator. "/" and "\" both separate.
DocumentKey parseKeyPath(std::string_view keyPath);
// Reads a folder given as DRIVEMAP[/PARENT.../FOLDER]: "/" and "\" both separate; the drive map
// alone is its root record.
FolderKey parseFolderKey(std::string_view text);
// A key written for a person: "\" between folder names shown as "/".
std::string displayPath(std::string_view keyText);

// Checks a drive map record for storing: the name non-empty, at most 12 characters, without
// "\" or "/"; Path an absolute path; Network Path empty or absolute. Throws kiv::Error.
void validateDriveMap(const DriveMapRecord& rec);

// Adds a drive map after validateDriveMap; "Drive map: %s already defined" when the name exists.
void addDriveMap(Store& catalogue, const DriveMapRecord& rec);
// Changes Path and/or Network Path of an existing drive map (an empty optional keeps the value).
void editDriveMap(Store& catalogue, const std::string& driveMap, const std::optional<std::string>& path,
                  const std::optional<std::string>& networkPath);
// Deletes a drive map that has no folder records; "Drive mapping is in use and cannot be deleted
// here." otherwise. Throws when the drive map is unknown.
void deleteDriveMap(Store& catalogue, const std::string& driveMap);
// Removes a drive map with all its Folders, Documents and Thumbnails records (files untouched);
// throws "Drive map: %s not found" when it has neither a record nor folders.
void removeDriveMap(Store& catalogue, const std::string& driveMap);
// Deletes the DriveMap record and every Folders, Documents and Thumbnails record of the drive
// map in one transaction (or inside the caller's active one). Files are untouched.
void purgeDriveMap(Store& store, const std::string& driveMap);

} // namespace kiv::catalogue
