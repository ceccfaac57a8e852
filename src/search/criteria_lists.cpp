/*
 * Gathers the values a person can pick from by reading the catalogue at each call, with nothing
 * kept between calls. Values taken from folder records pass through addOnce, since many folders
 * can share an owner, a parent path or a type; drive maps and type names are taken as the store
 * lists them. The order is the store's own, as nothing here sorts.
 */
#include "search/criteria_lists.h"

#include <set>

namespace kiv::search {

namespace {

// Adds value to list unless it is empty (when skipEmpty) or already there.
void addOnce(std::vector<std::string>& list, std::set<std::string>& seen, const std::string& value, bool skipEmpty)
{
    // The empty test comes first, so a skipped value is not entered in seen; insert then looks up
    // and records in one step. Matching is exact: "Ann" and "ann" stay two entries, while a second
    // "Ann" is dropped.
    if ((skipEmpty && value.empty()) || !seen.insert(value).second) {
        return;
    }
    list.push_back(value);
}

} // namespace

std::vector<std::string> driveChoices(const catalogue::Store& catalogue)
{
    std::vector<std::string> out{""};
    for (const auto& d : catalogue.driveMaps()) {
        if (catalogue.driveMapHasFolders(d.driveMap)) {
            out.push_back(d.driveMap);
        }
    }
    return out;
}

std::vector<std::string> folderTypeChoices(const catalogue::Store& catalogue)
{
    std::vector<std::string> out{""};
    for (const auto& name : catalogue.typeNames(catalogue::TypeKind::Folder)) {
        if (!name.empty()) {
            out.push_back(name);
        }
    }
    return out;
}

std::vector<std::string> ownerChoices(const catalogue::Store& catalogue)
{
    std::vector<std::string> out{""};
    std::set<std::string> seen;
    catalogue.forEachFolder({}, [&](const catalogue::FolderRecord& f) {
        addOnce(out, seen, f.owner, true);
        // True keeps the walk going; false would end it at this folder.
        return true;
    });
    return out;
}

std::vector<std::string> parentFolderChoices(const catalogue::Store& catalogue, const std::string& driveMap)
{
    std::vector<std::string> out;
    if (driveMap.empty()) {
        return out;
    }
    std::set<std::string> seen;
    for (const auto& f : catalogue.foldersOfDriveMap(driveMap)) {
        addOnce(out, seen, f.parentFolders, false);
    }
    return out;
}

std::vector<std::string> folderTypeChoicesOfDrive(const catalogue::Store& catalogue, const std::string& driveMap)
{
    if (driveMap.empty()) {
        return folderTypeChoices(catalogue);
    }
    std::vector<std::string> out{""};
    std::set<std::string> seen;
    for (const auto& f : catalogue.foldersOfDriveMap(driveMap)) {
        addOnce(out, seen, f.folderType, true);
    }
    return out;
}

std::vector<std::string> documentTypeChoices(const catalogue::Store& catalogue)
{
    std::vector<std::string> out{""};
    for (const auto& name : catalogue.typeNames(catalogue::TypeKind::Document)) {
        out.push_back(name);
    }
    return out;
}

} // namespace kiv::search
