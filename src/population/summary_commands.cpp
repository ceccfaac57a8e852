/*
 * Shows a file's summary information as text and copies catalogue fields into the file, for one
 * document or a whole list. The list function calls the single-document one for each key, and that
 * one resolves the path, tests the file, loads the record, writes the file and updates the record
 * last. Because the record comes last, an error while writing the file leaves the catalogue as it
 * was.
 */
#include "population/summary_commands.h"

#include "population/file_names.h"
#include "population/summary_info.h"
#include "util/files.h"

#include <sys/stat.h>

namespace kiv::population {

namespace {

// An empty path counts as no file, so a document whose path could not be resolved ends as
// FileMissing.
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::optional<std::string> summaryInformationText(const std::string& path)
{
    // nullopt means there is nothing to show, whereas an empty list still gives a message from
    // summaryMessage.
    std::optional<PropertyList> list = summaryToShow(path);
    if (!list) {
        return std::nullopt;
    }
    return summaryMessage(*list);
}

SummaryWrite writeSummaryInformation(catalogue::Store& catalogue, const catalogue::DocumentKey& key, bool useNetwork)
{
    std::string path = documentPath(catalogue, key, useNetwork);
    if (!isRegularFile(path)) {
        return SummaryWrite::FileMissing;
    }
    if (!isCompoundDocument(path) && !supportsUserXattrs(path)) {
        return SummaryWrite::NotSupported;
    }
    // The record is looked up before the file is touched, so a key without a record leaves the
    // file unchanged.
    std::optional<catalogue::DocumentRecord> rec = catalogue.findDocument(key);
    if (!rec) {
        return SummaryWrite::NoRecord;
    }
    // The fields are passed by position, with author before subject. False comes back when the
    // file no longer passes the tests made above.
    if (!writeSummaryInfo(path, {rec->title, rec->author, rec->subject, rec->keywords, rec->description})) {
        return SummaryWrite::NotSupported;
    }
    // The date the file has now: a compound document was rewritten, attributes leave it as it was.
    rec->filedate = files::folderDate(path);
    catalogue.updateDocument(rec->key(), *rec);
    return SummaryWrite::Written;
}

SummaryListResult writeListSummaryInformation(catalogue::Store& catalogue,
                                              const std::vector<catalogue::DocumentKey>& keys, bool useNetwork,
                                              const WorkHooks& hooks)
{
    SummaryListResult result;
    const auto count = static_cast<int64_t>(keys.size());
    int64_t done = 0;
    for (const auto& key : keys) {
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            return result;
        }
        // Reports the number of keys finished before this one: three keys give 0, 1 and 2 of 3,
        // and the call after the loop gives 3 of 3.
        hooks.report(done++, count);
        if (writeSummaryInformation(catalogue, key, useNetwork) == SummaryWrite::Written) {
            ++result.written;
        } else {
            ++result.skipped;
        }
    }
    hooks.report(count, count);
    return result;
}

} // namespace kiv::population
