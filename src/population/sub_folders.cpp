/*
 * Lists one folder without recursion and keeps the last path component of each folder entry, in
 * the listing's order; a path not starting with "/" gives an empty result before any listing.
 */
#include "population/sub_folders.h"

#include "population/listing.h"

#include <filesystem>

namespace kiv::population {

std::vector<std::string> subFolderNames(const std::string& dir, bool includeHidden)
{
    std::vector<std::string> names;
    if (dir.empty() || dir.front() != '/') {
        return names;
    }
    const Listing listing =
        listFiles(dir, {.mask = "*.*", .recurse = false, .includeHidden = includeHidden, .readAhead = false});
    for (const auto& entry : listing.entries) {
        if (entry.isFolder) {
            names.push_back(std::filesystem::path(entry.path).filename().string());
        }
    }
    return names;
}

} // namespace kiv::population
