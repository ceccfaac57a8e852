/*
 * Builds document searches in two parallel forms, a query of bound conditions and a readable
 * statement, and runs the query against the catalogue. The two builders must extend both forms
 * together, or the shown text no longer describes what is searched. Running works on a copy of the
 * query that takes order and limit from the options, so one built search can be run again with
 * others. Rows come back as one vector or in batches, and are turned into text cells separately.
 */
#include "search/document_search.h"

#include "search/criterion_parser.h"
#include "search/display.h"
#include "search/xmp_filter.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>

namespace kiv::search {

using catalogue::CompareOp;
using catalogue::Condition;

DocumentSearch documentFullTextSearch(std::string_view text)
{
    if (text.empty()) {
        throw Error(kNoSearchCondition);
    }
    struct Column
    {
        const char* name;
        const char* shown;
    };
    // The first text names the column in the bound condition, the second is how the statement
    // shows it.
    static const Column kColumns[] = {{"Title", "Title"},           {"File name", "\"File name\""},
                                      {"Subject", "\"Subject\""},   {"Description", "\"Description\""},
                                      {"Keywords", "\"Keywords\""}, {"XMP data", "\"XMP data\""}};
    DocumentSearch s;
    s.statement = "Select Distinct \"DriveMap\", \"Parent folders\", \"Folder\", \"File Name\", \"Title\", "
                  "\"Filedate\", \"File size\", \"Subject\", \"Category\" from Documents where ";
    std::vector<Condition> any;
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        s.statement += (i ? " or " : "") + textSearchText(text, kColumns[i].shown);
        any.push_back(Condition::textSearch(kColumns[i].name, std::string(text)));
    }
    // The six conditions go in as one OR group; added one by one they would be joined by AND, and
    // a document would need the words in six columns at once.
    s.query.where(Condition::anyOfConditions(std::move(any)));
    return s;
}

DocumentSearch documentMetadataSearch(const DocumentCriteria& c)
{
    DocumentSearch s;
    std::string where;
    // One text may bring several conditions, as a date range does. The text also makes where
    // non-empty, which is how the end of the function knows that something was filled in.
    auto add = [&](const std::string& text, std::vector<Condition> conditions) {
        where += (where.empty() ? "" : " and ") + text;
        for (auto& cond : conditions) {
            s.query.where(std::move(cond));
        }
    };
    auto words = [&](const std::string& value, const char* column) {
        if (!value.empty()) {
            add(textSearchText(value, std::string("\"") + column + "\""), {Condition::textSearch(column, value)});
        }
    };
    words(c.fileName, "File name");
    words(c.title, "Title");
    if (!c.documentType.empty()) {
        add("\"Document type\"=" + quotedValue(c.documentType),
            {Condition::compare("Document Type", CompareOp::Equal, c.documentType)});
    }
    words(c.subject, "Subject");
    words(c.category, "Category");
    words(c.author, "Author");
    if (!c.description.empty()) {
        // words tests for empty again, so a text that compresses to nothing adds no criterion.
        words(str::compressBlanks(c.description), "Description");
    }
    if (!c.keywords.empty()) {
        words(str::compressBlanks(c.keywords), "Keywords");
    }
    if (!c.fileDate.empty()) {
        std::string text;
        std::vector<Condition> conditions;
        // For >='2005-01-01',<='2005-01-31' the text becomes "Filedate >='2005-01-01' and Filedate
        // <='2005-01-31'", while the second condition is bound as before 2005-02-01 to take in the
        // whole last day.
        for (const auto& cmp : parseDateCriterion(c.fileDate)) {
            text += (text.empty() ? "Filedate " : " and Filedate ") + dateComparisonText(cmp);
            for (auto& cond : dateConditions("Filedate", cmp)) {
                conditions.push_back(std::move(cond));
            }
        }
        add(text, std::move(conditions));
    }
    if (!c.fileSize.empty()) {
        SizeComparison cmp = parseSizeCriterion(c.fileSize);
        add("\"File size\"" + sizeComparisonText(cmp), {sizeCondition("File size", cmp)});
    }
    if (c.formShown) {
        std::string joined = joinFormValues(c.formLines);
        // A shown form with no values adds nothing, so on its own it still ends in the error
        // below.
        if (!joined.empty()) {
            add(textSearchText(joined, "\"Xmp Data\""), {Condition::textSearch("XMP data", joined)});
        }
    }
    if (where.empty()) {
        throw Error(kNoSearchCondition);
    }
    s.statement = "Select * from Documents where " + where;
    return s;
}

std::vector<catalogue::DocumentRecord> runDocumentSearch(const catalogue::Store& catalogue,
                                                         const DocumentSearch& search, const SearchOptions& options)
{
    catalogue::SearchQuery query = search.query;
    query.orderByKey = options.orderByKey;
    query.limit = options.limit;
    return catalogue.searchDocuments(query);
}

StreamOutcome streamDocumentSearch(const catalogue::Store& catalogue, const DocumentSearch& search,
                                   const DocumentBatchSink& sink, const SearchOptions& options, BatchSizes sizes)
{
    catalogue::SearchQuery query = search.query;
    query.orderByKey = options.orderByKey;
    query.limit = options.limit;
    StreamOutcome outcome;
    std::vector<catalogue::DocumentRecord> batch;
    size_t wanted = std::max<size_t>(sizes.first, 1);
    // Hands the batch over; false when the sink stops the search.
    auto flush = [&] {
        // Counted before the sink runs, because the sink may move the rows out; clear then brings
        // the vector back to a known empty state for the next batch.
        outcome.rows += static_cast<int64_t>(batch.size());
        const bool goOn = sink(batch);
        batch.clear();
        wanted = std::max<size_t>(sizes.next, 1);
        outcome.stopped = !goOn;
        return goOn;
    };
    catalogue.forEachDocument(query, [&](const catalogue::DocumentRecord& rec) {
        batch.push_back(rec);
        // flush is called just when the batch is full, and its result decides whether the walk
        // goes on. With sizes 100 and 2000, a search of 2150 rows is handed over as 100, 2000 and
        // 50.
        return batch.size() < wanted || flush();
    });
    // Hands over the rest. A sink that has stopped the search is not called again, and a search
    // without rows does not call it at all. A sink that returns false here still sets stopped,
    // although no row was left to read.
    if (!outcome.stopped && !batch.empty()) {
        flush();
    }
    return outcome;
}

const std::vector<std::string>& documentResultHeaders()
{
    static const std::vector<std::string> h = {"Drive", "Folder", "Name", "Title", "File date", "Time", "Size"};
    return h;
}

// The order must match documentResultHeaders. Date and time are two cells made from the one
// Filedate value.
std::vector<std::string> documentResultCells(const catalogue::DocumentRecord& rec, const Locale& locale)
{
    return {rec.driveMap,
            shownPath(folderPathOf(rec.parentFolders, rec.folder)),
            rec.fileName,
            rec.title,
            shortDateText(rec.filedate, locale),
            timeText(rec.filedate, locale),
            std::to_string(rec.fileSize)};
}

} // namespace kiv::search
