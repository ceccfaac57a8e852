#pragma once

// The choices of the drop-down criteria of the two search dialogs. Lists that the dialogs open
// with an empty entry carry it as their first item.

#include "catalogue/store.h"

#include <string>
#include <vector>

namespace kiv::search {

// "Drive": an empty entry, then every drive map that has folder records.
std::vector<std::string> driveChoices(const catalogue::Store& catalogue);
// "Folder type" with no drive chosen: an empty entry, then every folder type of FolderCfg.
std::vector<std::string> folderTypeChoices(const catalogue::Store& catalogue);
// "Owner": an empty entry, then every non-empty Owner of the folder records.
std::vector<std::string> ownerChoices(const catalogue::Store& catalogue);

// After a drive is chosen. "Parent folders": every Parent folders value of the drive map's
// folders in key order, each once (no empty entry of its own: the empty value of the root and
// the top-level folders comes first). Empty for an empty drive.
std::vector<std::string> parentFolderChoices(const catalogue::Store& catalogue, const std::string& driveMap);
// "Folder type" after a drive is chosen: an empty entry, then every non-empty Folder type of the
// drive map's folders; for an empty drive, folderTypeChoices.
std::vector<std::string> folderTypeChoicesOfDrive(const catalogue::Store& catalogue, const std::string& driveMap);

// "Document type": an empty entry, then every document type of DocCfg.
std::vector<std::string> documentTypeChoices(const catalogue::Store& catalogue);

} // namespace kiv::search
