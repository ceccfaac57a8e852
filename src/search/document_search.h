#pragma once

// The document search: full-text (the search words against six columns) and by metadata (the
// filled criteria joined by AND, including whole-day date and 64-bit size comparisons and the
// document type's metadata form), and its result rows.
//
// Every value is bound as a parameter; the statement text is only for people (--explain,
// reports). A criterion holding a double quote simply searches for it.

#include "catalogue/store.h"
#include "metadata/packets.h"
#include "search/statement.h"
#include "util/locale.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::search {

// The criteria page of the document search; an empty field is not a criterion.
struct DocumentCriteria
{
    std::string fileName;     // words
    std::string title;        // words
    std::string documentType; // equals
    std::string subject;      // words
    std::string category;     // words
    std::string author;       // words
    std::string description;  // words; blanks and line breaks compressed
    std::string keywords;     // words; blanks and line breaks compressed
    std::string fileDate;     // date criterion, such as >='2005-01-01',<='2005-01-31'
    std::string fileSize;     // size criterion, such as <=102400
    // The document type's metadata form is shown: the values of its lines become a word
    // criterion on the packet (no further filter for documents).
    bool formShown = false;
    metadata::FormData formLines;

    bool operator==(const DocumentCriteria&) const = default;
};

// A built document search.
struct DocumentSearch
{
    catalogue::SearchQuery query;
    std::string statement; // the statement as a person reads it, values in place
};

// The full-text search for text. Throws kiv::Error "No search condition specified" when text
// is empty.
DocumentSearch documentFullTextSearch(std::string_view text);
// The metadata search of the filled criteria. Throws kiv::Error "No search condition specified"
// when nothing is filled in, and a clear message for a date or size criterion that is not one.
DocumentSearch documentMetadataSearch(const DocumentCriteria& criteria);

// Runs a built search.
std::vector<catalogue::DocumentRecord>
runDocumentSearch(const catalogue::Store& catalogue, const DocumentSearch& search, const SearchOptions& options = {});

// Receives one batch of a streamed search's rows (it may move them away); returns false to stop
// the search before the next row is read.
using DocumentBatchSink = std::function<bool(std::vector<catalogue::DocumentRecord>& batch)>;

// The batch sizes of a streamed search: a small first batch so that the first rows show at
// once, then larger ones so that the receiver is not called for every few rows.
struct BatchSizes
{
    size_t first = 100;
    size_t next = 2000;
};

// How a streamed search ended.
struct StreamOutcome
{
    int64_t rows = 0;     // rows handed to the sink
    bool stopped = false; // the sink returned false (a stopped search)
};

// Runs a built search and hands its rows to sink in batches, in the order runDocumentSearch
// gives them; the last batch may be smaller. The catalogue's statement stays open between
// batches, so the sink may read the catalogue but must not write to it. Errors of the
// catalogue are thrown as kiv::Error; the batches handed over before stay handed over.
StreamOutcome streamDocumentSearch(const catalogue::Store& catalogue, const DocumentSearch& search,
                                   const DocumentBatchSink& sink, const SearchOptions& options = {},
                                   BatchSizes sizes = {});

// The result list: "Drive", "Folder", "Name", "Title", "File date", "Time", "Size".
const std::vector<std::string>& documentResultHeaders();
// A result row's cells in header order (the folder path with "/" between names).
std::vector<std::string> documentResultCells(const catalogue::DocumentRecord& rec, const Locale& locale);

} // namespace kiv::search
