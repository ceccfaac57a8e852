/*
 * Builds folder searches as bound conditions with a matching readable statement, runs them, and
 * turns the rows into text cells. A search made with a metadata form shown has two stages: the
 * query narrows by words, then an XmpFilter checks the packet of each record the query yields.
 * streamFolderSearch does the running for both ways of use; runFolderSearch just collects its
 * batches into one result. Limit and stop requests are therefore handled in one place, inside the
 * record walk.
 */
#include "search/folder_search.h"

#include "search/criterion_parser.h"
#include "search/display.h"
#include "search/xmp_filter.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace kiv::search {

using catalogue::CompareOp;
using catalogue::Condition;

namespace {

// Builds the statement text and the query side by side, one criterion at a time.
struct Builder
{
    FolderSearch search;
    // The criteria text so far, without the "Select" part; still empty at the end means that no
    // criterion was given.
    std::string where;

    // Keeps text and conditions in step; one text may stand for several conditions, as with a date
    // range.
    void add(std::string text, std::vector<Condition> conditions)
    {
        where += (where.empty() ? "" : " and ") + text;
        for (auto& c : conditions) {
            search.query.where(std::move(c));
        }
    }
    void equals(const std::string& value, const char* column)
    {
        if (!value.empty()) {
            add(std::string("\"") + column + "\"=" + quotedValue(value),
                {Condition::compare(column, CompareOp::Equal, value)});
        }
    }
    // column goes into the bound condition and shownColumn into the readable text, so the caller
    // supplies any quotes for the latter.
    void words(const std::string& value, const char* column, const char* shownColumn)
    {
        if (!value.empty()) {
            add(textSearchText(value, shownColumn), {Condition::textSearch(column, value)});
        }
    }
};

} // namespace

FolderSearch folderFullTextSearch(std::string_view text)
{
    if (text.empty()) {
        throw Error(kNoSearchCondition);
    }
    static const char* const kColumns[] = {"Folder Title", "Description", "Keywords", "Parent folders", "Folder"};
    FolderSearch s;
    std::vector<Condition> any;
    s.statement = "Select * from Folders where ";
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        s.statement += (i ? " or " : "") + textSearchText(text, std::string("\"") + kColumns[i] + "\"");
        any.push_back(Condition::textSearch(kColumns[i], std::string(text)));
    }
    // One OR group, so words found in a single column are enough; separate where calls would ask
    // for them in all five.
    s.query.where(Condition::anyOfConditions(std::move(any)));
    return s;
}

FolderSearch folderMetadataSearch(const FolderCriteria& c)
{
    Builder b;
    b.equals(c.driveMap, "DriveMap");
    b.equals(c.parentFolders, "Parent folders");
    b.equals(c.folderType, "Folder type");
    b.words(c.folder, "Folder", "\"Folder\"");
    b.equals(c.owner, "Owner");
    b.words(c.folderTitle, "Folder Title", "\"Folder Title\"");
    if (!c.description.empty()) {
        b.words(str::compressBlanks(c.description), "Description", "\"Description\"");
    }
    if (!c.keywords.empty()) {
        b.words(str::compressBlanks(c.keywords), "Keywords", "\"Keywords\"");
    }
    if (!c.date.empty()) {
        std::string text;
        std::vector<Condition> conditions;
        for (const auto& cmp : parseDateCriterion(c.date)) {
            // A range of two comparisons reads "date >='2005-01-01' and date <='2005-01-31'" and
            // is added as one criterion.
            text += (text.empty() ? "date " : " and date ") + dateComparisonText(cmp);
            for (auto& cond : dateConditions("Date", cmp)) {
                conditions.push_back(std::move(cond));
            }
        }
        b.add(text, std::move(conditions));
    }
    if (c.formShown) {
        std::string joined = joinFormValues(c.formLines);
        if (!joined.empty()) {
            b.add(textSearchText(joined, "\"Xmp Data\""), {Condition::textSearch("XMP data", joined)});
        }
    }
    if (b.where.empty()) {
        throw Error(kNoSearchCondition);
    }
    b.search.statement = "Select * from Folders where " + b.where;
    // Set from the form being shown, not from its having values: with other criteria filled in, an
    // empty form still sends the records through the filter.
    b.search.filtered = c.formShown;
    b.search.filterLines = c.formLines;
    // The explicit move is needed because a member of a local object would otherwise be copied on
    // return.
    return std::move(b.search);
}

FolderStreamOutcome streamFolderSearch(const catalogue::Store& catalogue, const FolderSearch& search,
                                       const FolderRowFeed& feed, const SearchOptions& options)
{
    FolderStreamOutcome outcome;
    std::optional<XmpFilter> filter;
    if (search.filtered) {
        filter.emplace(search.filterLines);
    }
    catalogue::SearchQuery query = search.query;
    query.orderByKey = options.orderByKey;
    // A limit in the statement would count records that the filter then drops: with a limit of 10
    // and 7 of the first 10 rejected, 3 rows would come back although more might match. The walk
    // below counts listed rows instead.
    query.limit = filter ? 0 : options.limit; // a filter decides after the statement
    std::vector<catalogue::FolderRecord> pending;
    int64_t examined = 0;
    auto handOver = [&] {
        if (!pending.empty()) {
            // Counted before the move, since the size of a moved-from vector can't be relied on;
            // clear makes it usable again.
            outcome.listed += static_cast<int64_t>(pending.size());
            feed.batch(std::move(pending));
            pending.clear();
        }
    };
    catalogue.forEachFolder(query, [&](const catalogue::FolderRecord& rec) {
        bool listed = true;
        if (filter) {
            XmpFilter::Outcome o = filter->check(rec.xmpData);
            // A problem is noted whether or not the record is listed; that choice is left to the
            // filter's own listed flag.
            if (!o.problem.empty()) {
                outcome.problems.push_back(shownPath(folderText(rec.key())) + ": " + o.problem);
            }
            listed = o.listed;
        }
        if (listed) {
            pending.push_back(rec);
        }
        // Rows handed over and rows still pending both count towards the limit. Reaching it ends
        // the walk without setting stopped, and the handOver after the walk delivers what is
        // pending.
        if (options.limit > 0 && outcome.listed + static_cast<int64_t>(pending.size()) >= options.limit) {
            return false;
        }
        // Counts records examined, not listed, so a stop is noticed even while the filter rejects
        // a long run. With checkEvery at 100 this happens at records 100, 200 and so on; the lower
        // bound of 1 prevents a division by zero. Rows go out before the stop is asked about, so
        // those already found still arrive.
        if (++examined % std::max<int64_t>(feed.checkEvery, 1) == 0) {
            handOver();
            if (feed.stopRequested && feed.stopRequested()) {
                outcome.stopped = true;
                return false;
            }
        }
        return true;
    });
    handOver();
    return outcome;
}

FolderSearchResult runFolderSearch(const catalogue::Store& catalogue, const FolderSearch& search,
                                   const SearchOptions& options)
{
    FolderSearchResult result;
    FolderRowFeed feed;
    // The rows reach result through this callback, which runs while streamFolderSearch is working;
    // its return value supplies just the problems. No stopRequested is set here.
    feed.batch = [&](std::vector<catalogue::FolderRecord>&& rows) {
        result.rows.insert(result.rows.end(), std::make_move_iterator(rows.begin()),
                           std::make_move_iterator(rows.end()));
    };
    result.problems = streamFolderSearch(catalogue, search, feed, options).problems;
    return result;
}

const std::vector<std::string>& folderResultHeaders()
{
    static const std::vector<std::string> h = {"Drive", "Parent folders", "Folder", "Title", "Date", "Time"};
    return h;
}

// Cell order must match folderResultHeaders; the one Date value fills both the date and the time
// cell.
std::vector<std::string> folderResultCells(const catalogue::FolderRecord& rec, const Locale& locale)
{
    return {rec.driveMap,    shownPath(rec.parentFolders),    rec.folder,
            rec.folderTitle, shortDateText(rec.date, locale), timeText(rec.date, locale)};
}

std::vector<population::DocumentListRow> foundFolderDocuments(const catalogue::Store& catalogue,
                                                              const catalogue::FolderKey& folder, bool showSubFolders)
{
    return population::documentListRows(catalogue, folder, showSubFolders);
}

const std::vector<std::string>& folderDocumentHeaders()
{
    static const std::vector<std::string> h = {"Sub-folders", "Name", "Doc type", "Title",
                                               "File date",   "Time", "Size",     "Status"};
    return h;
}

// The first cell comes from the row's caption, the others from its record, in the order of
// folderDocumentHeaders.
std::vector<std::string> folderDocumentCells(const population::DocumentListRow& row, const Locale& locale)
{
    const auto& r = row.record;
    return {shownPath(row.caption),
            r.fileName,
            r.documentType,
            r.title,
            shortDateText(r.filedate, locale),
            timeText(r.filedate, locale),
            std::to_string(r.fileSize),
            r.status};
}

} // namespace kiv::search
