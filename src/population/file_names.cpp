/*
 * Turns catalogue keys into paths and decides whether a name or path may be used. Keys are tested
 * as text, name by name; folder directories are also compared with the drive map's root once
 * symbolic links are resolved. Depending on the function, a refusal is an empty path, false or an
 * Error. Lookups try the exact spelling first and scan directories only when that misses.
 * Remembered answers live in objects the caller holds, so one such object serves one batch.
 */
#include "population/file_names.h"

#include "catalogue/drive_maps.h"
#include "util/error.h"
#include "util/files.h"
#include "util/strings.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kiv::population {

std::string overwriteQuestion(const DateTime& existing, const DateTime& source, const Locale& locale)
{
    return fmt::format("Overwrite existing file dated {} with file dated {}?", str::dateToStrFmt({}, existing, locale),
                       str::dateToStrFmt({}, source, locale));
}

bool OverwriteAsker::mayOverwrite(const std::string& question)
{
    if (m_all) {
        return true;
    }
    if (!m_ask) {
        return false;
    }
    switch (m_ask(question)) {
    case Answer::All:
        // Only All is kept; Yes and No hold for this one question.
        m_all = true;
        return true;
    case Answer::Yes:
        return true;
    case Answer::No:
        break;
    }
    return false;
}

bool isPlainName(std::string_view name)
{
    // The length 3 is needed because the literal contains a NUL, where a view made without a
    // length would end.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool isContainedKey(const catalogue::DocumentKey& key)
{
    std::string_view parents = key.parentFolders;
    while (!parents.empty()) {
        size_t sep = parents.find('\\');
        std::string_view part = parents.substr(0, sep);
        // Empty parts are let through here, so "A\\B" passes, while "A\..\B" fails at its second
        // part.
        if (!part.empty() && !isPlainName(part)) {
            return false;
        }
        parents = sep == std::string_view::npos ? std::string_view() : parents.substr(sep + 1);
    }
    return (key.folder.empty() || isPlainName(key.folder)) && (key.fileName.empty() || isPlainName(key.fileName));
}

std::optional<std::string> findNameIgnoringCase(const std::string& dir, const std::string& name)
{
    std::string exact = dir + "/" + name;
    struct stat st;
    // lstat does not follow a link, so a dangling symbolic link still counts as an entry that
    // occupies the name.
    if (::lstat(exact.c_str(), &st) == 0) {
        return exact;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* de = ::readdir(d)) {
        if (str::sameTextStr(de->d_name, name)) {
            found = dir + "/" + de->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool existsIgnoringCase(const std::string& root, const std::string& parentFolders, const std::string& folder,
                        const std::string& fileName)
{
    struct stat st;
    // The exact path costs one call; the walk below reads directories and is left for keys whose
    // spelling differs from the disk.
    if (::stat(catalogue::buildPath(root, parentFolders, folder, fileName).c_str(), &st) == 0) {
        return true;
    }
    std::vector<std::string> names = str::splitWords(parentFolders, str::CharSet("\\"));
    names.push_back(folder);
    names.push_back(fileName);
    std::string current = root;
    for (const auto& name : names) {
        if (name.empty()) {
            continue;
        }
        std::optional<std::string> found = findNameIgnoringCase(current, name);
        if (!found) {
            return false;
        }
        // The spelling found on disk becomes the base for the next name: from root "/d", the name
        // "reports" may lead to "/d/Reports", where the search goes on.
        current = std::move(*found);
    }
    return true;
}

std::string folderDirectory(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, bool useNetwork)
{
    if (folder.driveMap.empty()) {
        throw Error("Folder path must be defined");
    }
    std::string root = catalogue::driveMapPath(catalogue, folder.driveMap, useNetwork);
    if (root == catalogue::kUnknownDriveMap) {
        throw Error("Folder path must be defined");
    }
    return containedFolderPath(root, folder);
}

bool isSameOrInside(const std::string& inner, const std::string& outer)
{
    std::error_code ec;
    std::filesystem::path in = std::filesystem::weakly_canonical(inner, ec);
    // A path that cannot be resolved counts as outside, so containedFolderPath refuses it.
    if (ec) {
        return false;
    }
    std::filesystem::path out = std::filesystem::weakly_canonical(outer, ec);
    if (ec) {
        return false;
    }
    std::string i = in.string();
    std::string o = out.string();
    while (o.size() > 1 && o.back() == '/') {
        o.pop_back();
    }
    // The character after the common prefix must be a slash, or "/a/bc" would count as inside
    // "/a/b". The root "/" is excepted because its own slash already ends the prefix.
    return i == o || (i.size() > o.size() && i.compare(0, o.size(), o) == 0 && (o == "/" || i[o.size()] == '/'));
}

namespace {

// True when every backslash-separated name of a key text is a plain name.
bool plainNames(std::string_view keyText)
{
    while (true) {
        size_t sep = keyText.find('\\');
        if (!isPlainName(keyText.substr(0, sep))) {
            return false;
        }
        if (sep == std::string_view::npos) {
            return true;
        }
        keyText.remove_prefix(sep + 1);
    }
}

} // namespace

std::string containedFolderPath(const std::string& root, const catalogue::FolderKey& folder)
{
    const bool rootRecord = folder.parentFolders.empty() && folder.folder.empty();
    // Parent folders with an empty Folder are refused; both may be empty only together, for the
    // root record.
    const bool namesOk = rootRecord || ((folder.parentFolders.empty() || plainNames(folder.parentFolders)) &&
                                        isPlainName(folder.folder));
    std::string dir = catalogue::buildPath(root, folder.parentFolders, folder.folder);
    if (!namesOk || !isSameOrInside(dir, root)) {
        throw Error(fmt::format("Folder {} is not below the root of drive map {}",
                                catalogue::displayPath(folder.path()), folder.driveMap));
    }
    return dir;
}

std::string documentPath(const catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork)
{
    if (!isContainedKey(key)) {
        // The empty path is the failure signal; callers must test for it before they use the
        // result.
        return {};
    }
    std::string root = catalogue::driveMapPath(catalogue, key.driveMap, useNetwork);
    if (root == catalogue::kUnknownDriveMap) {
        return {};
    }
    return catalogue::buildPath(root, key.parentFolders, key.folder, key.fileName);
}

bool rootReachable(const std::string& root)
{
    if (root.empty() || root.front() != '/') {
        return false;
    }
    DIR* d = ::opendir(root.c_str());
    if (!d) {
        return false;
    }
    bool any = false;
    while (const dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
            any = true;
            break;
        }
    }
    ::closedir(d);
    return any;
}

bool deleteUserFile(const std::string& path, const std::function<bool(const std::string&)>& confirm,
                    std::optional<bool>& permanent)
{
    if (files::moveToTrash(path)) {
        return true;
    }
    if (!permanent) {
        // Asked at most once per optional, so a batch that passes the same one gets a single
        // question. A missing confirm function counts as no.
        permanent = confirm && confirm("Delete permanently?");
    }
    if (!*permanent) {
        return false;
    }
    if (::unlink(path.c_str()) != 0) {
        throw Error(fmt::format("Cannot delete file {}: {}", path, std::strerror(errno)));
    }
    return true;
}

} // namespace kiv::population
