#pragma once

// Which listed entries population and import leave out, decided without the catalogue.
//
// Names below a drive map's root are written in the catalogue's notation, with "\" between
// folder names (relPath "A\B\report.pdf"). A name that itself holds a backslash cannot be keyed,
// and two names of one folder that differ only in letter case would share one key: both are
// reported and skipped, together with everything below such a folder.

#include "population/listing.h"
#include "util/strings.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kiv::population {

// path below root with "/" between names, without a leading "/"; empty when path is root itself
// or does not lie below root. root may end in "/".
std::string pathBelowRoot(std::string_view path, std::string_view root);

// A path below the root in the catalogue's notation: "/" becomes "\".
std::string toKeyNotation(std::string_view relPath);

// True when a name below the root holds "$" or "~" anywhere (temporary and system files, and
// everything inside folders named so). Applied to the part below the root only.
bool hasTempMarker(std::string_view relPath);

// The extension of the last name of a path, with its period ("report.PDF" gives ".PDF"); empty
// when that name has no period.
std::string fileExtension(std::string_view path);

// True when the extension of fileName equals, ignoring letter case, one of the extensions
// (each with its period) of the excluded list. A name without extension is never excluded.
bool isExcludedExtension(std::string_view fileName, const std::vector<std::string>& excluded);

// Why an entry is left out.
enum class SkipReason {
    None,              // catalogue it
    NotBelowRoot,      // the root itself, or a path outside it (empty name)
    InsideSkipped,     // inside a folder that was reported and skipped, or that folder met again
    TempMarker,        // "$" or "~" in the name below the root
    Backslash,         // a name holding "\" (reported)
    CasePair,          // a second name differing only in letter case from one already met (reported)
    ExcludedExtension, // a file whose extension is excluded
};

// True for the reasons that are reported to the user (the others are silent by design).
bool isReportedSkip(SkipReason reason);

// Applies every skip rule that needs no catalogue to the entries of one listing, in listing
// order. Keeps what it has met so far: use one filter per listing.
class EntryFilter
{
  public:
    EntryFilter(std::string root, std::vector<std::string> excludedExtensions);

    struct Decision
    {
        SkipReason reason = SkipReason::None;
        std::string keyPath; // the entry below the root in the catalogue's notation
        std::string message; // for reported reasons: the text for the user
    };

    Decision check(const FileFacts& entry);

  private:
    bool insideSkipped(std::string_view relPath) const;

    // The names met in one folder: kind ('D' or 'F') and case-folded name -> the name met first.
    struct Folder
    {
        std::string relPath; // below the root, "/" between names; "" for the root
        std::unordered_map<std::string, std::string> firstByFolded;
    };
    // The folder of relPath's entry, among the folders open on the way down to it.
    Folder& folderOf(std::string_view parentRel);

    std::string m_root;
    std::vector<std::string> m_excluded;
    // The folders from the root down to the current entry's folder. A listing gives a folder's
    // entries before anything outside its sub-tree, so a folder left is never met again and only
    // siblings can pair up.
    std::vector<Folder> m_open;
    std::string m_folded; // scratch key, kept to avoid an allocation per entry
    std::unordered_set<std::string, str::TextHash, std::equal_to<>> m_skippedFolders;
};

} // namespace kiv::population
