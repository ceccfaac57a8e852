#pragma once

// Showing a document's summary information and writing the catalogue's fields into it, for one
// document or for every document of a list.

#include "catalogue/store.h"
#include "population/work_hooks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::population {

// The text shown for a file's summary information: each property as "Name=value" and CR LF, or
// "No summary information available". nullopt when nothing is shown: the file does not exist,
// or it is not a compound document and its file system has no user extended attributes.
// Throws kiv::Error when a compound document cannot be read.
std::optional<std::string> summaryInformationText(const std::string& path);

enum class SummaryWrite {
    Written,
    FileMissing,  // the file does not exist (or its drive map cannot be resolved)
    NotSupported, // not a compound document, on a file system without user extended attributes
    NoRecord,     // the document has no record
};

// Writes the record's Title, Author, Subject, Keywords and Description (as Comments) into the
// file's summary information, keeping its other summary properties, and sets the record's
// Filedate to the file's modification time after the write. Throws kiv::Error when the file
// cannot be written (the record is then unchanged).
SummaryWrite writeSummaryInformation(catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork);

struct SummaryListResult
{
    int64_t written = 0;
    int64_t skipped = 0;    // missing files, files without support, documents without a record
    bool cancelled = false; // the hooks' cancel ended the list; documents written before stay written
};

// writeSummaryInformation for every key in order, without a question. An error ends the list;
// documents written before stay written. hooks: one step per key.
SummaryListResult writeListSummaryInformation(catalogue::Store& catalogue,
                                              const std::vector<catalogue::DocumentKey>& keys, bool useNetwork,
                                              const WorkHooks& hooks = {});

} // namespace kiv::population
