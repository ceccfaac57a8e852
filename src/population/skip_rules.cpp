/*
 * Decides for each listed entry whether it is left out, through a fixed chain of tests in which
 * the first match sets the reason. The filter carries state between calls: folders skipped for a
 * reported reason are remembered, so that what lies below them is dropped silently, and a stack of
 * open folders holds the names met so far, for finding case pairs. Entries must therefore arrive
 * in listing order, a folder before its contents. The free functions keep no state.
 */
#include "population/skip_rules.h"

#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>

namespace kiv::population {

std::string pathBelowRoot(std::string_view path, std::string_view root)
{
    while (root.size() > 1 && root.back() == '/') {
        root.remove_suffix(1);
    }
    // With the root emptied, the slash test below looks at path[0], so "/b" gives "b".
    if (root == "/") {
        root = {};
    }
    // The length test comes first because it guards path[root.size()]. For root "/a", "/a/b"
    // passes, while "/a" is too short and "/ab" has no slash at that place.
    if (path.size() <= root.size() + 1 || path.substr(0, root.size()) != root || path[root.size()] != '/') {
        return {};
    }
    std::string_view rel = path.substr(root.size() + 1);
    while (!rel.empty() && rel.back() == '/') {
        rel.remove_suffix(1);
    }
    return std::string(rel);
}

std::string toKeyNotation(std::string_view relPath)
{
    return str::replaceChar(relPath, '/', '\\');
}

bool hasTempMarker(std::string_view relPath)
{
    // Two vectorised scans: find_first_of would search the two markers once for every character.
    return relPath.find('$') != std::string_view::npos || relPath.find('~') != std::string_view::npos;
}

// Cutting off the folders first keeps a period in a folder name from counting. "a.tar.gz" gives
// ".gz", and a name such as ".profile" is all extension.
std::string fileExtension(std::string_view path)
{
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

bool isExcludedExtension(std::string_view fileName, const std::vector<std::string>& excluded)
{
    std::string ext = fileExtension(fileName);
    if (ext.empty()) {
        return false;
    }
    return std::any_of(excluded.begin(), excluded.end(),
                       [&](const std::string& e) { return str::sameTextStr(e, ext); });
}

bool isReportedSkip(SkipReason reason)
{
    return reason == SkipReason::Backslash || reason == SkipReason::CasePair;
}

EntryFilter::EntryFilter(std::string root, std::vector<std::string> excludedExtensions)
    : m_root(std::move(root)), m_excluded(std::move(excludedExtensions))
{
}

bool EntryFilter::insideSkipped(std::string_view relPath) const
{
    if (m_skippedFolders.empty()) {
        return false;
    }
    // Tests the path itself and then each folder above it: for "A/B/c" the lookups are "A/B/c",
    // "A/B" and "A".
    std::string_view p = relPath;
    for (;;) {
        if (m_skippedFolders.find(p) != m_skippedFolders.end()) {
            return true;
        }
        size_t slash = p.rfind('/');
        if (slash == std::string_view::npos) {
            return false;
        }
        p = p.substr(0, slash);
    }
}

EntryFilter::Folder& EntryFilter::folderOf(std::string_view parentRel)
{
    if (!m_open.empty() && m_open.back().relPath == parentRel) {
        return m_open.back();
    }
    // Close the folders the listing has left: those that are not parentRel or above it.
    while (!m_open.empty()) {
        const std::string& open = m_open.back().relPath;
        // The slash test after the prefix keeps "A" from passing as a folder above "AB/c"; the
        // empty path is the root, which is above everything.
        bool above = open.empty() || (parentRel.size() > open.size() && parentRel.substr(0, open.size()) == open &&
                                      parentRel[open.size()] == '/');
        if (open == parentRel || above) {
            break;
        }
        m_open.pop_back();
    }
    if (m_open.empty() || m_open.back().relPath != parentRel) {
        m_open.push_back({std::string(parentRel), {}});
    }
    return m_open.back();
}

EntryFilter::Decision EntryFilter::check(const FileFacts& entry)
{
    Decision d;
    std::string_view root = m_root;
    while (root.size() > 1 && root.back() == '/') {
        root.remove_suffix(1);
    }
    if (root == "/") {
        root = {};
    }
    std::string_view path = entry.path;
    if (path.size() <= root.size() + 1 || path.substr(0, root.size()) != root || path[root.size()] != '/') {
        d.reason = SkipReason::NotBelowRoot;
        return d;
    }
    std::string_view rel = path.substr(root.size() + 1);
    while (!rel.empty() && rel.back() == '/') {
        rel.remove_suffix(1);
    }
    if (rel.empty()) {
        d.reason = SkipReason::NotBelowRoot;
        return d;
    }
    d.keyPath.assign(rel);
    for (char& c : d.keyPath) {
        if (c == '/') {
            c = '\\';
        }
    }
    if (insideSkipped(rel)) {
        d.reason = SkipReason::InsideSkipped;
        return d;
    }
    if (hasTempMarker(rel)) {
        d.reason = SkipReason::TempMarker;
        return d;
    }
    size_t slash = rel.rfind('/');
    std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    if (name.find('\\') != std::string_view::npos) {
        d.reason = SkipReason::Backslash;
        d.message = fmt::format("Not catalogued: the name holds a backslash: {}", entry.path);
    } else {
        // Folders and files have separate keys, so a folder and a file may share a name.
        m_folded.resize(name.size() + 1);
        // The kind letter goes in front of the folded name, so a file "Report.PDF" is looked up as
        // "Freport.pdf" and a folder of that name under "D".
        m_folded[0] = entry.isFolder ? 'D' : 'F';
        std::transform(name.begin(), name.end(), m_folded.begin() + 1, [](char c) { return str::lowerAscii(c); });
        Folder& folder = folderOf(slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
        auto it = folder.firstByFolded.find(m_folded);
        if (it == folder.firstByFolded.end()) {
            folder.firstByFolded.emplace(m_folded, name);
        } else if (it->second != name) {
            d.reason = SkipReason::CasePair;
            d.message =
                fmt::format("Not catalogued: the name differs only in letter case from {}: {}", it->second, entry.path);
        }
    }
    if (d.reason != SkipReason::None) {
        // Just Backslash and CasePair arrive here with a reason set. A folder with a temp marker
        // need not be remembered, since the paths below it hold the same marker.
        if (entry.isFolder) {
            m_skippedFolders.emplace(rel);
        }
        return d;
    }
    if (!entry.isFolder && isExcludedExtension(name, m_excluded)) {
        d.reason = SkipReason::ExcludedExtension;
    }
    return d;
}

} // namespace kiv::population
