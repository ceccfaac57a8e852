#pragma once

// The folder search: full-text (the search words against five word-indexed columns) and by
// metadata (filled criteria joined by AND, plus the folder type's metadata form), the result
// rows, and the documents listed for a found folder.
//
// Every value is bound as a parameter; the statement text is only for people (--explain,
// reports). A criterion holding a double quote simply searches for it.

#include "catalogue/store.h"
#include "metadata/packets.h"
#include "population/document_list.h"
#include "search/statement.h"
#include "util/locale.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::search {

// The criteria page of the folder search; an empty field is not a criterion.
struct FolderCriteria
{
    std::string driveMap;      // "Drive": equals
    std::string parentFolders; // equals (catalogue notation, "\" between names)
    std::string folderType;    // equals
    std::string folder;        // words
    std::string owner;         // equals
    std::string folderTitle;   // words
    std::string description;   // words; blanks and line breaks compressed
    std::string keywords;      // words; blanks and line breaks compressed
    std::string date;          // date criterion, such as >='2005-01-01',<='2005-01-31'
    // The folder type's metadata form is shown: its values become a word criterion on the
    // packet, and every result row must pass the extended-metadata filter (XmpFilter).
    bool formShown = false;
    metadata::FormData formLines; // "name=value" lines of the form, in control order

    bool operator==(const FolderCriteria&) const = default;
};

// A built folder search.
struct FolderSearch
{
    catalogue::SearchQuery query;
    std::string statement;          // the statement as a person reads it, values in place
    bool filtered = false;          // rows must pass the extended-metadata filter
    metadata::FormData filterLines; // the form lines of that filter
};

// The full-text search for text. Throws kiv::Error "No search condition specified" when text
// is empty.
FolderSearch folderFullTextSearch(std::string_view text);
// The metadata search of the filled criteria. Throws kiv::Error "No search condition specified"
// when nothing is filled in (an empty shown form alone still counts as nothing), and a clear
// message for a date criterion that is not one.
FolderSearch folderMetadataSearch(const FolderCriteria& criteria);

struct FolderSearchResult
{
    std::vector<catalogue::FolderRecord> rows;
    // Rows left out because they could not be checked: "D1/A/B: " and the reason (a packet that
    // does not parse, an expression the packet cannot answer). The scan goes on after them.
    std::vector<std::string> problems;
};

// Runs a built search. Throws kiv::Error for a form field that is not an XPath expression and
// for catalogue errors.
FolderSearchResult runFolderSearch(const catalogue::Store& catalogue, const FolderSearch& search,
                                   const SearchOptions& options = {});

// Where a streamed folder search hands its rows, and how it is stopped.
struct FolderRowFeed
{
    // Receives the rows listed since the previous call, in the search's order; never an empty
    // batch. The callee owns the rows.
    std::function<void(std::vector<catalogue::FolderRecord>&& rows)> batch;
    // Asked after every checkEvery examined rows (listed or not), after the rows listed so far
    // were handed over; true ends the search there. May be empty (never stopped).
    std::function<bool()> stopRequested;
    int64_t checkEvery = 100;
};

// How a streamed search ended.
struct FolderStreamOutcome
{
    int64_t listed = 0;                // rows handed to the feed
    bool stopped = false;              // stopRequested ended it before the last row
    std::vector<std::string> problems; // as FolderSearchResult::problems
};

// Runs a built search and hands the listed rows to feed in batches while the catalogue is read,
// so that a window can show the first rows at once and stop a long search. The rows handed over
// before a stop stay with the caller. Throws as runFolderSearch does (before any row for a form
// field that is not an XPath expression).
FolderStreamOutcome streamFolderSearch(const catalogue::Store& catalogue, const FolderSearch& search,
                                       const FolderRowFeed& feed, const SearchOptions& options = {});

// The result list: "Drive", "Parent folders", "Folder", "Title", "Date", "Time".
const std::vector<std::string>& folderResultHeaders();
// A result row's cells in header order (Parent folders with "/" between names).
std::vector<std::string> folderResultCells(const catalogue::FolderRecord& rec, const Locale& locale);

// The documents listed for a found folder: its own, then with showSubFolders those of every
// folder below it (a sibling whose name merely begins with the folder's name is not below it;
// for a drive map's root folder, every other document of the drive map), each with its
// sub-folder caption relative to the folder.
std::vector<population::DocumentListRow> foundFolderDocuments(const catalogue::Store& catalogue,
                                                              const catalogue::FolderKey& folder, bool showSubFolders);

// The found folder's document list: "Sub-folders", "Name", "Doc type", "Title", "File date",
// "Time", "Size", "Status".
const std::vector<std::string>& folderDocumentHeaders();
// A document row's cells in header order (the caption with "/" between names).
std::vector<std::string> folderDocumentCells(const population::DocumentListRow& row, const Locale& locale);

} // namespace kiv::search
