#pragma once

// Saved searches: a folder or document search, full-text or by metadata, kept under a name in
// the catalogue so that every workstation can run it again. The search is stored as a versioned
// text (savedSearchText) that reads back exactly; the catalogue's rules (names, rights) are in
// catalogue/saved_searches.h.

#include "catalogue/store.h"
#include "search/document_search.h"
#include "search/folder_search.h"
#include "util/datetime.h"

#include <string>
#include <string_view>

namespace kiv::search {

enum class SavedSearchKind { Folders, Documents };
enum class SavedSearchMode { FullText, Metadata };

// What a saved search holds. Only the part of its kind and mode counts: text for a full-text
// search, folders or documents (form lines included) for a metadata search.
struct SavedSearch
{
    SavedSearchKind kind = SavedSearchKind::Folders;
    SavedSearchMode mode = SavedSearchMode::FullText;
    std::string text;           // the words of a full-text search
    FolderCriteria folders;     // the criteria of a folder metadata search
    DocumentCriteria documents; // the criteria of a document metadata search

    bool operator==(const SavedSearch&) const = default;
};

// The kind as stored and typed: "folders" or "documents".
const char* savedSearchKindName(SavedSearchKind kind);

// A full-text search of kind for text, and the metadata search of folder or document criteria:
// what a search window holds, as a saved search keeps it.
SavedSearch fullTextSavedSearch(SavedSearchKind kind, std::string text);
SavedSearch metadataSavedSearch(FolderCriteria criteria);
SavedSearch metadataSavedSearch(DocumentCriteria criteria);

// The stored text: the line "WynKiv saved search 1" (1 is the format version), then "kind=",
// "mode=" and one "key=value" line per filled field of the kind and mode in a fixed order (form
// lines as repeated "line=" lines, in order). Inside values a backslash, tab, CR and LF are
// written "\\", "\t", "\r" and "\n" (str::backslashEscape). parseSavedSearch of the text gives the
// same search back.
std::string savedSearchText(const SavedSearch& search);

// Reads a stored text. Refuses with kiv::Error, rather than dropping what it cannot read, a text
// of a later format version, a field it does not know for the search's kind and mode (running the
// search without that criterion would find other rows), a field given twice, a missing or unknown
// kind or mode, and a line or escape it cannot read.
SavedSearch parseSavedSearch(std::string_view text);

// The search a saved search describes. Throws what folderFullTextSearch / folderMetadataSearch
// (documentFullTextSearch / documentMetadataSearch) throw, and kiv::Error when the saved search is
// of the other kind.
FolderSearch savedFolderSearch(const SavedSearch& search);
DocumentSearch savedDocumentSearch(const SavedSearch& search);

// Saves search under name for user at now, with the rules of catalogue::storeSavedSearch (replace
// only when asked; another user's search only by an Admin). The search is built first, so one that
// cannot run ("No search condition specified", a bad date criterion) is refused, not stored.
void saveSearch(catalogue::Store& store, const std::string& name, const SavedSearch& search, bool replace,
                const catalogue::UserRecord& user, const DateTime& now);

// The saved search named name, read back. Throws "Saved search %s not found", and for a stored
// text that parseSavedSearch refuses its message after "Saved search %s: ".
SavedSearch loadSavedSearch(const catalogue::Store& store, const std::string& name);

} // namespace kiv::search
