#pragma once

// Adding one file to the catalogue or refreshing its record (addFileToDocTbl), used by
// population, import and update.
//
// A record whose stored Filedate is equal to or later than the file's date is current: at most
// its File size is corrected. An older record gets File size and Filedate and, where the file's
// metadata has them, new texts (a text missing from the file never clears a stored one);
// NoOfPages is set only when the record is added. Image files (".gif", ".jpg", ".png", ".tif",
// letter case ignored) then get their thumbnail refreshed.

#include "catalogue/store.h"
#include "population/extraction.h"
#include "thumbnails/thumbnail_store.h"
#include "util/datetime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::population {

// The settings adding a file depends on.
struct AddFileSettings
{
    bool retrieveXmp = false; // the RetrieveXmp setting: read the XMP packet of PDF files
    thumbnails::ThumbnailSettings thumbnails;
};

// What happened to the document record.
enum class RecordChange {
    Added,       // a new record
    Refreshed,   // the file was newer: date, size and texts refreshed
    SizeUpdated, // the record was current but its File size differed
    Unchanged,   // the record was current
    Vanished,    // the file was gone when it was read: nothing written
    Unreadable,  // the file cannot be read: nothing written (see problems)
};

struct AddFileResult
{
    RecordChange change = RecordChange::Unchanged;
    thumbnails::StoreResult thumbnail = thumbnails::StoreResult::Off;
    // Problems with this file, for the user: a file that cannot be read, an image that cannot be
    // decoded, an XMP packet that does not parse, a compound document whose summary information
    // cannot be read (damaged). The record is written in every case but the first.
    std::vector<std::string> problems;
};

// Adds the file at relPath (below root, in the catalogue's notation "A\B\report.pdf") to the
// catalogue or refreshes its record. fileSize and fileDate are the file's size and
// modification time (whole seconds) as listed. Problems with the file go into the result;
// catalogue errors throw kiv::Error.
AddFileResult addFileToDocTbl(catalogue::Store& catalogue, const std::string& driveMap, const std::string& root,
                              const std::string& relPath, int64_t fileSize, const DateTime& fileDate,
                              const AddFileSettings& settings);

// ---- The steps of addFileToDocTbl, for callers that read files on other threads ----

// What a stored record needs, decided from its Filedate and File size alone.
enum class RecordPlan {
    Unchanged,  // current and the same size
    UpdateSize, // current, other size
    Refresh,    // older than the file: read the file, then refresh
    Insert,     // no record: read the file, then add
};

struct StoredStamp
{
    DateTime filedate;
    int64_t fileSize = 0;
};

RecordPlan planRecord(const std::optional<StoredStamp>& stored, int64_t fileSize, const DateTime& fileDate);

// Writes the record as planned: UpdateSize sets File size; Refresh and Insert also take the
// file's metadata. Does nothing for Unchanged. Throws kiv::Error for catalogue errors. key is
// lent, not changed: a new record takes its texts while it is written, and key has them back
// when this returns or throws.
void writeRecord(catalogue::Store& catalogue, catalogue::DocumentKey& key, RecordPlan plan, int64_t fileSize,
                 const DateTime& fileDate, const DocumentMetadata& metadata);

// The user's text for an XMP packet that is there but was not read: one that does not parse or
// that is larger than the limit. Empty for every other status.
std::string xmpProblem(const std::string& path, const XmpResult& xmp);

} // namespace kiv::population
