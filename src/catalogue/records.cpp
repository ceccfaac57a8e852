// The plain records' own functions: key paths, the Admin check and table names.

#include "catalogue/records.h"

#include "util/strings.h"

#include <cstring>

namespace kiv::catalogue {

std::pair<std::string_view, std::string_view> splitAtLastSeparator(std::string_view key)
{
    // memrchr scans a word at a time: a population run splits the key of every file it lists.
    const void* last = key.empty() ? nullptr : ::memrchr(key.data(), '\\', key.size());
    if (!last) {
        return {std::string_view(), key};
    }
    const size_t at = static_cast<size_t>(static_cast<const char*>(last) - key.data());
    return {key.substr(0, at), key.substr(at + 1)};
}

std::string FolderKey::path() const
{
    // The two early returns keep a stray backslash out of the path: a top-level folder A gives A,
    // and the root gives an empty text. A stray one would break the comparison with the children's
    // Parent folders.
    if (parentFolders.empty()) {
        return folder;
    }
    if (folder.empty()) {
        return parentFolders;
    }
    return parentFolders + "\\" + folder;
}

bool UserRecord::isAdmin() const
{
    return str::sameTextStr(security, "Admin");
}

const char* tableName(Table table)
{
    switch (table) {
    case Table::DriveMap:
        return "DriveMap";
    case Table::Folders:
        return "Folders";
    case Table::Documents:
        return "Documents";
    case Table::Thumbnails:
        return "Thumbnails";
    case Table::Users:
        return "users";
    case Table::FolderCfg:
        return "FolderCfg";
    case Table::DocCfg:
        return "DocCfg";
    case Table::FileExt:
        return "FileExt";
    case Table::SavedSearches:
        return "SavedSearches";
    }
    // Reached only by a value that is none of the enumerators; a new table needs its own case
    // above.
    return "";
}

} // namespace kiv::catalogue
