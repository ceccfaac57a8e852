/*
 * Turns drive map names into root folders, converts between catalogue keys and path texts, and
 * applies the rules for adding, changing and removing drive maps. Keys join their parts with "\"
 * while file system paths use "/", so the functions here translate the separators as they build or
 * split a path. The path functions work on text alone; the rest go through Store and so do not
 * depend on SQLite. Changes are checked before the store is written, and a purge groups its
 * deletions in one transaction.
 */
#include "catalogue/drive_maps.h"

#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::catalogue {

namespace {

bool isSep(char c)
{
    return c == '/' || c == '\\';
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes (binary 10xxxxxx). For "é",
// stored as C3 A9, C3 is counted and A9 is not, giving 1.
size_t charCount(std::string_view s)
{
    size_t n = 0;
    for (char c : s) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

bool usableRoot(const std::string& root)
{
    return !root.empty() && root.front() == '/';
}

} // namespace

std::string driveMapPath(const Store& catalogue, const std::string& driveMap, bool useNetwork)
{
    auto rec = catalogue.findDriveMap(driveMap);
    if (!rec) {
        return kUnknownDriveMap;
    }
    // The network path is used only when asked for and not empty. If it is chosen but relative,
    // the result is kUnknownDriveMap; there is no second attempt with the local path.
    std::string root = useNetwork && !rec->networkPath.empty() ? rec->networkPath : rec->path;
    // An empty or relative root would resolve against the current directory: treat it as unknown.
    return usableRoot(root) ? root : kUnknownDriveMap;
}

// Returns both paths as stored, without the check for an absolute root that driveMapPath makes.
DriveMapPaths driveMapPaths(const Store& catalogue, const std::string& driveMap)
{
    auto rec = catalogue.findDriveMap(driveMap);
    if (!rec) {
        return {kUnknownDriveMap, {}};
    }
    return {rec->path, rec->networkPath};
}

// Joins the parts that are not empty, so a document directly in the drive map's root gets no
// doubled separator. Root "/data", parent folders "a\b", folder "c" and file "x.pdf" give
// "/data/a/b/c/x.pdf". The root itself is copied unchanged.
std::string buildPath(std::string_view root, std::string_view parentFolders, std::string_view folder,
                      std::string_view fileName)
{
    std::string out(root);
    for (std::string_view part : {parentFolders, folder, fileName}) {
        if (part.empty()) {
            continue;
        }
        if (!out.empty() && out.back() != '/') {
            out += '/';
        }
        out += str::replaceChar(part, '\\', '/');
    }
    return out;
}

// Gives the key of a folder lying subPath below folder. If folder.path() is "a\b" and subPath is
// "c/d", the full path "a\b\c\d" is split into parent folders "a\b\c" and folder "d". An empty
// subPath means the folder itself.
FolderKey splitFolderKey(std::string_view subPath, const FolderKey& folder)
{
    if (subPath.empty()) {
        return folder;
    }
    std::string full = folder.path();
    if (!full.empty()) {
        full += '\\';
    }
    full += str::replaceChar(subPath, '/', '\\');
    auto [parent, name] = splitAtLastSeparator(full);
    return FolderKey{folder.driveMap, std::string(parent), std::string(name)};
}

std::string relativePath(std::string_view root, std::string_view path)
{
    std::string_view r = root;
    // Stops at one character so that the root "/" is not stripped to nothing.
    while (r.size() > 1 && isSep(r.back())) {
        r.remove_suffix(1);
    }
    if (r.empty() || path.size() < r.size() || !str::sameTextStr(path.substr(0, r.size()), r)) {
        return std::string(path);
    }
    // For root "/data", the path "/data2/x" leaves "2/x" and is returned whole, whereas
    // "/data/a/x" leaves "/a/x" and becomes "a/x". A root of "/" still ends in a separator, so its
    // rest "a/x" is accepted without a leading one. A path equal to the root gives an empty
    // result.
    std::string_view rest = path.substr(r.size());
    // A sibling whose name merely begins with the root's last name does not lie below it.
    if (!rest.empty() && !isSep(rest.front()) && !isSep(r.back())) {
        return std::string(path);
    }
    while (!rest.empty() && isSep(rest.front())) {
        rest.remove_prefix(1);
    }
    return std::string(rest);
}

// Empty parts are left out, so a document in the root of drive map D reads "D\x.pdf".
std::string keyPath(const DocumentKey& key)
{
    std::string out;
    for (const std::string* p : {&key.driveMap, &key.parentFolders, &key.folder, &key.fileName}) {
        if (p->empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '\\';
        }
        out += *p;
    }
    return out;
}

// Accepts either separator. "D/a/b/c/x.pdf" gives drive map "D", parent folders "a\b", folder "c"
// and file name "x.pdf". Text without a separator is taken as a drive map name alone.
DocumentKey parseKeyPath(std::string_view text)
{
    std::string s = str::replaceChar(text, '/', '\\');
    DocumentKey k;
    auto first = s.find('\\');
    if (first == std::string::npos) {
        k.driveMap = s;
        return k;
    }
    k.driveMap = s.substr(0, first);
    auto [folderPath, fileName] = splitAtLastSeparator(std::string_view(s).substr(first + 1));
    k.fileName = fileName;
    auto [parent, folder] = splitAtLastSeparator(folderPath);
    k.parentFolders = parent;
    k.folder = folder;
    return k;
}

// Here the last part is a folder, not a file: "D\a\b" gives parent folders "a" and folder "b".
// Trailing separators are dropped first, so "D\" means the drive map itself.
FolderKey parseFolderKey(std::string_view text)
{
    std::string s = str::replaceChar(text, '/', '\\');
    while (!s.empty() && s.back() == '\\') {
        s.pop_back();
    }
    FolderKey k;
    auto first = s.find('\\');
    if (first == std::string::npos) {
        k.driveMap = s;
        return k;
    }
    k.driveMap = s.substr(0, first);
    auto [parent, folder] = splitAtLastSeparator(std::string_view(s).substr(first + 1));
    k.parentFolders = parent;
    k.folder = folder;
    return k;
}

std::string displayPath(std::string_view keyText)
{
    return str::replaceChar(keyText, '\\', '/');
}

void validateDriveMap(const DriveMapRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("A drive map needs a name");
    }
    if (charCount(rec.driveMap) > kMaxDriveMapName) {
        throw Error(fmt::format("Drive map name {} is longer than {} characters", rec.driveMap, kMaxDriveMapName));
    }
    // The parse functions cut a key at its first separator, so a drive map named "A\B" would be
    // read back as drive map "A".
    if (rec.driveMap.find_first_of("\\/") != std::string::npos) {
        throw Error(fmt::format("Drive map name {} must not hold \"\\\" or \"/\"", rec.driveMap));
    }
    if (rec.driveMap != str::trimBlanks(rec.driveMap)) {
        throw Error(fmt::format("Drive map name '{}' must not begin or end with blanks", rec.driveMap));
    }
    if (!usableRoot(rec.path)) {
        throw Error(
            fmt::format("The folder path of drive map {} must be an absolute path: '{}'", rec.driveMap, rec.path));
    }
    if (!rec.networkPath.empty() && !usableRoot(rec.networkPath)) {
        throw Error(fmt::format("The network path of drive map {} must be an absolute path: '{}'", rec.driveMap,
                                rec.networkPath));
    }
}

void addDriveMap(Store& catalogue, const DriveMapRecord& rec)
{
    validateDriveMap(rec);
    // Gives the usual case a clear message early; insertDriveMap still reports a duplicate if
    // another connection adds the name in between.
    if (catalogue.findDriveMap(rec.driveMap)) {
        throw Error(fmt::format("Drive map: {} already defined", rec.driveMap));
    }
    catalogue.insertDriveMap(rec);
}

// An absent value keeps the stored path, while an empty one replaces it: that clears the network
// path but is refused for the folder path. The merged record is validated as a whole, so an
// unusable stored value also stops an edit of the other field.
void editDriveMap(Store& catalogue, const std::string& driveMap, const std::optional<std::string>& path,
                  const std::optional<std::string>& networkPath)
{
    auto rec = catalogue.findDriveMap(driveMap);
    if (!rec) {
        throw Error(fmt::format("Drive map: {} not found", driveMap));
    }
    if (path) {
        rec->path = *path;
    }
    if (networkPath) {
        rec->networkPath = *networkPath;
    }
    validateDriveMap(*rec);
    catalogue.updateDriveMap(*rec);
}

void deleteDriveMap(Store& catalogue, const std::string& driveMap)
{
    if (!catalogue.findDriveMap(driveMap)) {
        throw Error(fmt::format("Drive map: {} not found", driveMap));
    }
    // Folders block this deletion; removeDriveMap is the call that takes the contents along.
    if (catalogue.driveMapHasFolders(driveMap)) {
        throw Error("Drive mapping is in use and cannot be deleted here.");
    }
    catalogue.deleteDriveMap(driveMap);
}

void removeDriveMap(Store& catalogue, const std::string& driveMap)
{
    // Folders alone are enough to go on, so entries left under a name that has no drive map record
    // can still be removed.
    if (!catalogue.findDriveMap(driveMap) && !catalogue.driveMapHasFolders(driveMap)) {
        throw Error(fmt::format("Drive map: {} not found", driveMap));
    }
    purgeDriveMap(catalogue, driveMap);
}

// The results of the deletions are ignored: a missing drive map record is no error, which
// removeDriveMap relies on. The record goes last, after everything filed under its name, and
// commit comes only once all four steps have succeeded.
void purgeDriveMap(Store& store, const std::string& driveMap)
{
    Transaction tx(store);
    store.deleteDocumentsOfDriveMap(driveMap);
    store.deleteThumbnailsOfDriveMap(driveMap);
    store.deleteFoldersOfDriveMap(driveMap);
    store.deleteDriveMap(driveMap);
    tx.commit();
}

} // namespace kiv::catalogue
