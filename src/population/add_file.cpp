/*
 * Decides what a file's catalogue record needs, reads the file only when that calls for new
 * metadata, writes the record and then brings the thumbnail up to date. planRecord compares dates
 * and sizes alone, extraction supplies the texts, and writeRecord carries out the plan;
 * addFileToDocTbl runs these steps in this order. A file that has vanished or cannot be read ends
 * the work before anything is written. Problems with the packet or image are collected in the
 * result, while catalogue errors reach the caller.
 */
#include "population/add_file.h"

#include "catalogue/drive_maps.h"
#include "thumbnails/thumbnail.h"
#include "util/error.h"
#include "util/scope_exit.h"

#include <fmt/format.h>

namespace kiv::population {

RecordPlan planRecord(const std::optional<StoredStamp>& stored, int64_t fileSize, const DateTime& fileDate)
{
    if (!stored) {
        return RecordPlan::Insert;
    }
    // A stored date later than the file's counts as current too: a record of 10:00 is not
    // refreshed from a file of 09:00, and at most its size is corrected.
    if (stored->filedate >= fileDate) {
        return stored->fileSize == fileSize ? RecordPlan::Unchanged : RecordPlan::UpdateSize;
    }
    return RecordPlan::Refresh;
}

namespace {

void setIfNotEmpty(std::string& field, const std::string& value)
{
    if (!value.empty()) {
        field = value;
    }
}

// The record takes the key's texts while it is written and gives them back (a population run
// inserts a record for every new file, and copying the texts cost a few percent of its time).
void insertRecord(catalogue::Store& catalogue, catalogue::DocumentKey& key, int64_t fileSize, const DateTime& fileDate,
                  const DocumentMetadata& m)
{
    catalogue::DocumentRecord rec;
    rec.driveMap = std::move(key.driveMap);
    rec.parentFolders = std::move(key.parentFolders);
    rec.folder = std::move(key.folder);
    rec.fileName = std::move(key.fileName);
    // Runs when the function is left by an exception too. It is declared after rec and so
    // destroyed before it, which means the texts are still there to be moved back.
    ScopeExit giveBack([&] {
        key.driveMap = std::move(rec.driveMap);
        key.parentFolders = std::move(rec.parentFolders);
        key.folder = std::move(rec.folder);
        key.fileName = std::move(rec.fileName);
    });
    rec.filedate = fileDate;
    rec.fileSize = fileSize;
    rec.title = m.title;
    rec.author = m.author;
    rec.subject = m.subject;
    rec.description = m.comments;
    rec.keywords = m.keywords;
    rec.noOfPages = m.pageCount;
    rec.publisher = m.publisher;
    catalogue.insertDocument(rec);
}

} // namespace

void writeRecord(catalogue::Store& catalogue, catalogue::DocumentKey& key, RecordPlan plan, int64_t fileSize,
                 const DateTime& fileDate, const DocumentMetadata& metadata)
{
    if (plan == RecordPlan::Unchanged) {
        return;
    }
    if (plan == RecordPlan::Insert) {
        insertRecord(catalogue, key, fileSize, fileDate, metadata);
        return;
    }
    // The whole record is loaded because an update writes it back whole; fields not set below keep
    // their stored values.
    std::optional<catalogue::DocumentRecord> rec = catalogue.findDocument(key);
    if (!rec) {
        // Deleted since it was looked up: the file is new to the catalogue again.
        if (plan == RecordPlan::Refresh) {
            // Only Refresh comes with metadata read from the file. For UpdateSize nothing was
            // read, so a record deleted in the meantime stays deleted.
            insertRecord(catalogue, key, fileSize, fileDate, metadata);
        }
        return;
    }
    // The update finds its record by the key the record itself holds, not by the caller's key.
    catalogue::DocumentKey stored = rec->key();
    rec->fileSize = fileSize;
    if (plan == RecordPlan::Refresh) {
        rec->filedate = fileDate;
        setIfNotEmpty(rec->title, metadata.title);
        setIfNotEmpty(rec->author, metadata.author);
        setIfNotEmpty(rec->subject, metadata.subject);
        setIfNotEmpty(rec->description, metadata.comments);
        setIfNotEmpty(rec->keywords, metadata.keywords);
        setIfNotEmpty(rec->publisher, metadata.publisher);
    }
    catalogue.updateDocument(stored, *rec);
}

std::string xmpProblem(const std::string& path, const XmpResult& xmp)
{
    // This message is already complete and is passed on as it is, while the parser's reason for a
    // malformed packet needs the path added.
    if (xmp.status == XmpStatus::TooLarge) {
        return xmp.message;
    }
    if (xmp.status != XmpStatus::Malformed) {
        return {};
    }
    return fmt::format("The XMP metadata of {} cannot be read: {}", path, xmp.message);
}

AddFileResult addFileToDocTbl(catalogue::Store& catalogue, const std::string& driveMap, const std::string& root,
                              const std::string& relPath, int64_t fileSize, const DateTime& fileDate,
                              const AddFileSettings& settings)
{
    AddFileResult result;
    catalogue::DocumentKey key = thumbnails::documentKeyOf(driveMap, relPath);
    std::string path = catalogue::buildPath(root, key.parentFolders, key.folder, key.fileName);

    std::optional<StoredStamp> stamp;
    // Only the date and size are kept from this lookup; writeRecord looks the record up again
    // before changing it.
    if (auto rec = catalogue.findDocument(key)) {
        stamp = StoredStamp{rec->filedate, rec->fileSize};
    }
    RecordPlan plan = planRecord(stamp, fileSize, fileDate);
    DocumentMetadata metadata;
    if (plan == RecordPlan::Refresh || plan == RecordPlan::Insert) {
        // Files whose record is current are not opened for metadata, which keeps a repeated run
        // over unchanged files cheap.
        ExtractOutcome outcome = extractForRecord(path, settings.retrieveXmp, fileSize);
        if (outcome.read == FileRead::Vanished) {
            result.change = RecordChange::Vanished;
            return result;
        }
        if (outcome.read == FileRead::Unreadable) {
            result.change = RecordChange::Unreadable;
            result.problems.push_back(outcome.message);
            return result;
        }
        if (!outcome.problem.empty()) {
            result.problems.push_back(outcome.problem);
        }
        // Must come before the metadata is moved out of outcome below, since it reads the packet's
        // status from there.
        if (std::string p = xmpProblem(path, outcome.metadata.xmp); !p.empty()) {
            result.problems.push_back(std::move(p));
        }
        metadata = std::move(outcome.metadata);
    }
    writeRecord(catalogue, key, plan, fileSize, fileDate, metadata);
    switch (plan) {
    case RecordPlan::Insert:
        result.change = RecordChange::Added;
        break;
    case RecordPlan::Refresh:
        result.change = RecordChange::Refreshed;
        break;
    case RecordPlan::UpdateSize:
        result.change = RecordChange::SizeUpdated;
        break;
    case RecordPlan::Unchanged:
        result.change = RecordChange::Unchanged;
        break;
    }

    if (!settings.thumbnails.useThumbNails || !thumbnails::isThumbnailFile(key.fileName)) {
        return result;
    }
    // Asked whatever the plan was, so an image whose record is unchanged can still get a
    // thumbnail.
    if (!thumbnails::thumbnailWanted(catalogue, settings.thumbnails, key, fileDate)) {
        result.thumbnail = thumbnails::StoreResult::Current;
        return result;
    }
    std::optional<thumbnails::Thumbnail> thumb;
    // Only the making of the thumbnail is guarded. An undecodable image becomes a problem of this
    // file, whereas an error in storeThumbnail is the catalogue's and goes to the caller.
    try {
        thumb = thumbnails::makeThumbnail(path, settings.thumbnails.thumbnailSize);
    } catch (const Error& e) {
        result.problems.push_back(e.what());
        result.thumbnail = thumbnails::StoreResult::NoThumbnail;
        return result;
    }
    // No thumbnail and no exception: the result says so, but no problem is reported.
    if (!thumb) {
        result.thumbnail = thumbnails::StoreResult::NoThumbnail;
        return result;
    }
    thumbnails::storeThumbnail(catalogue, key, *thumb);
    result.thumbnail = thumbnails::StoreResult::Stored;
    return result;
}

} // namespace kiv::population
