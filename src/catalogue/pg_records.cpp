/*
 * Moves folder and document records between structs and PostgreSQL rows, and keeps the word tables
 * that index their text. Readers, parameter writers and word values all rely on one column order,
 * so a column added or moved in one place must change in all of them and in the column lists. For
 * the index, a record becomes one text per column, each text is reduced to its distinct words, and
 * these are written by a single statement. Rebuilding and verifying read the whole table and take
 * the same path. No function here opens a transaction, so grouping several steps is up to the
 * caller.
 */
#include "catalogue/pg_records.h"

#include "catalogue/record_columns.h"
#include "catalogue/word_index.h"

#include <fmt/format.h>
#include <set>
#include <tuple>
#include <unordered_set>

namespace kiv::catalogue::detail {

const std::string& pgFolderColumns()
{
    return folderColumnList();
}

const std::string& pgDocumentColumns()
{
    return documentColumnList();
}

// For n = 3 and first = 2 this gives "$2, $3, $4"; for n = 0 it gives an empty text.
std::string pgPlaceholders(int n, int first)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += fmt::format("{}${}", i ? ", " : "", first + i);
    }
    return out;
}

// The parts go in as spelled, since the key conditions apply lower() to both sides in SQL.
PgParams& addFolderKey(PgParams& p, const FolderKey& k)
{
    return p.add(k.driveMap).add(k.parentFolders).add(k.folder);
}

PgParams& addDocKey(PgParams& p, const DocumentKey& k)
{
    return p.add(k.driveMap).add(k.parentFolders).add(k.folder).add(k.fileName);
}

// A caller that selects other columns ahead of the record passes their number as first. With
// "rowid" in column 0, first is 1 and the ten fields come from columns 1 to 10.
FolderRecord pgReadFolder(const PgResult& r, int row, int first)
{
    FolderRecord f;
    int c = first;
    f.driveMap = r.text(row, c++);
    f.parentFolders = r.text(row, c++);
    f.folder = r.text(row, c++);
    f.folderTitle = r.text(row, c++);
    f.description = r.text(row, c++);
    f.keywords = r.text(row, c++);
    f.date = r.dateTime(row, c++);
    f.folderType = r.text(row, c++);
    f.xmpData = r.text(row, c++);
    f.owner = r.text(row, c);
    return f;
}

// Reads 21 columns in a row from first; file size and page count, at offsets 16 and 17, are read
// as integers.
DocumentRecord pgReadDocument(const PgResult& r, int row, int first)
{
    DocumentRecord d;
    int c = first;
    d.driveMap = r.text(row, c++);
    d.parentFolders = r.text(row, c++);
    d.folder = r.text(row, c++);
    d.fileName = r.text(row, c++);
    d.documentType = r.text(row, c++);
    d.title = r.text(row, c++);
    d.author = r.text(row, c++);
    d.subject = r.text(row, c++);
    d.category = r.text(row, c++);
    d.description = r.text(row, c++);
    d.annotation = r.text(row, c++);
    d.descriptionWriter = r.text(row, c++);
    d.keywords = r.text(row, c++);
    d.filedate = r.dateTime(row, c++);
    d.publisher = r.text(row, c++);
    d.xmpData = r.text(row, c++);
    d.fileSize = r.integer(row, c++);
    d.noOfPages = r.integer(row, c++);
    d.checkedBy = r.text(row, c++);
    d.dateChecked = r.dateTime(row, c++);
    d.status = r.text(row, c);
    return d;
}

// Must add the fields in the order pgReadFolder reads them. "rowid" is not among them because the
// server generates it.
PgParams& addFolder(PgParams& p, const FolderRecord& f)
{
    return p.add(f.driveMap)
        .add(f.parentFolders)
        .add(f.folder)
        .add(f.folderTitle)
        .add(f.description)
        .add(f.keywords)
        .add(f.date)
        .add(f.folderType)
        .add(f.xmpData)
        .add(f.owner);
}

// The key parts come first, so with an empty p they are $1 to $4, which is also how kPgDocKeyWhere
// numbers them.
PgParams& addDocument(PgParams& p, const DocumentRecord& d)
{
    return p.add(d.driveMap)
        .add(d.parentFolders)
        .add(d.folder)
        .add(d.fileName)
        .add(d.documentType)
        .add(d.title)
        .add(d.author)
        .add(d.subject)
        .add(d.category)
        .add(d.description)
        .add(d.annotation)
        .add(d.descriptionWriter)
        .add(d.keywords)
        .add(d.filedate)
        .add(d.publisher)
        .add(d.xmpData)
        .add(d.fileSize)
        .add(d.noOfPages)
        .add(d.checkedBy)
        .add(d.dateChecked)
        .add(d.status);
}

// In byte order of the lower-cased texts the rows below P lie in [P, P + "]"); a sibling such as
// P + "2" lies there too and is left out by the last condition.
std::string pgBelowCondition(const FolderKey& folder)
{
    // A root needs no path, so $1 is the only parameter and addBelow must add no second one.
    if (folder.isRoot()) {
        return R"(lower("DriveMap") = lower($1) AND NOT ("Parent folders" = '' AND "Folder" = ''))";
    }
    // In ASCII "]" directly follows the backslash, so the range ends right after the texts that
    // begin with P and a backslash. For P = "a\b", "a\b" passes as equal and "a\b\c" passes the
    // last comparison; "a\b2" is within the range but sorts before "a\b\", because "2" is below
    // the backslash, and drops out. This relies on the columns' byte-order collation.
    return R"(lower("DriveMap") = lower($1) AND lower("Parent folders") >= lower($2)
 AND lower("Parent folders") < lower($2 || ']')
 AND (lower("Parent folders") = lower($2) OR lower("Parent folders") >= lower($2 || '\')))";
}

PgParams& addBelow(PgParams& p, const FolderKey& folder)
{
    p.add(folder.driveMap);
    if (!folder.isRoot()) {
        p.add(folder.path());
    }
    return p;
}

namespace {

// A zero date gives an empty text rather than a formatted one, matching the "no date" case of the
// word values.
std::string dateText(const DateTime& d)
{
    return d.isZero() ? std::string() : d.toIso();
}

// A PostgreSQL array literal of texts: every element quoted, quotes and backslashes escaped.
void appendArrayText(std::string& out, std::string_view text)
{
    // out already holds the opening brace, so a size of 1 means that this is the first element and
    // takes no comma. The quotes also keep a word such as NULL from being read as a null element.
    out += out.size() > 1 ? ",\"" : "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

// Each word of each value once per column, in the order the value gives them.
void forEachColumnWord(const std::vector<std::string>& values, const std::function<void(int, std::string_view)>& fn)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // A new set for each value: a word repeated within a column is passed on once, but the
        // same word in another column is passed on again. The word table's primary key of column,
        // word and rowid would reject a repeat.
        std::unordered_set<std::string> seen;
        forEachWord(values[i], false, [&](std::string_view w, size_t, size_t) {
            if (seen.emplace(w).second) {
                fn(static_cast<int>(i), w);
            }
        });
    }
}

// Any table other than Folders is treated as Documents, here and in the next two helpers, so
// callers must pass one of those two.
const char* wordTableOf(Table table)
{
    return table == Table::Folders ? "Folders_words" : "Documents_words";
}

const std::string& columnsOf(Table table)
{
    return table == Table::Folders ? pgFolderColumns() : pgDocumentColumns();
}

// Reading starts at column 1 because the callers select "rowid" ahead of the record's columns.
std::vector<std::string> wordValuesOfRow(Table table, const PgResult& r, int row)
{
    return table == Table::Folders ? pgWordValues(pgReadFolder(r, row, 1)) : pgWordValues(pgReadDocument(r, row, 1));
}

} // namespace

// The position in this list is the "col" number stored with each word, for example 6 for the date.
// Changing the order makes the stored numbers wrong until the words are rebuilt.
std::vector<std::string> pgWordValues(const FolderRecord& f)
{
    return {f.driveMap, f.parentFolders,  f.folder,     f.folderTitle, f.description,
            f.keywords, dateText(f.date), f.folderType, f.xmpData,     f.owner};
}

std::vector<std::string> pgWordValues(const DocumentRecord& d)
{
    return {d.driveMap,
            d.parentFolders,
            d.folder,
            d.fileName,
            d.documentType,
            d.title,
            d.author,
            d.subject,
            d.category,
            d.description,
            d.annotation,
            d.descriptionWriter,
            d.keywords,
            dateText(d.filedate),
            d.publisher,
            d.xmpData,
            std::to_string(d.fileSize),
            std::to_string(d.noOfPages),
            d.checkedBy,
            dateText(d.dateChecked),
            d.status};
}

// Only adds: if the record already has words, they must be removed first, or the primary key
// rejects those that occur again.
void pgAddWords(PgConnection& db, const char* wordTable, int64_t rowid, const std::vector<std::string>& values)
{
    std::string cols = "{";
    std::string words = "{";
    forEachColumnWord(values, [&](int col, std::string_view w) {
        // Both arrays grow together, since unnest pairs them by position. The words red and car in
        // column 0 and red in column 1 give {0,0,1} and {"red","car","red"}, which become three
        // rows.
        cols += (cols.size() > 1 ? "," : "") + std::to_string(col);
        appendArrayText(words, w);
    });
    // Only the opening brace is there, so the record has no words and no statement is sent.
    if (cols.size() == 1) {
        return;
    }
    cols += '}';
    words += '}';
    PgParams p;
    p.add(rowid).add(cols).add(words);
    db.query(fmt::format(R"(INSERT INTO "{}" ("rowid", "col", "word")
 SELECT $1, c, w FROM unnest($2::smallint[], $3::text[]) AS u (c, w))",
                         wordTable),
             p);
}

// Needed when a record stays but its text changes; deleting the record itself drops its words
// through the foreign key's cascade.
void pgRemoveWords(PgConnection& db, const char* wordTable, int64_t rowid)
{
    PgParams p;
    p.add(rowid);
    db.query(fmt::format(R"(DELETE FROM "{}" WHERE "rowid" = $1)", wordTable), p);
}

void pgRebuildWords(PgConnection& db, Table table)
{
    const char* words = wordTableOf(table);
    // The old words must go first, since adding them again for the same rowids would break the
    // primary key.
    db.query(fmt::format(R"(DELETE FROM "{}")", words));
    PgResult r = db.query(fmt::format(R"(SELECT "rowid", {} FROM "{}")", columnsOf(table), tableName(table)));
    for (int row = 0; row < r.rows(); ++row) {
        pgAddWords(db, words, r.integer(row, 0), wordValuesOfRow(table, r, row));
    }
}

// Compares complete sets of rowid, column and word, so it notices missing, surplus and misplaced
// words even when both counts in the message are equal. Both sets are held in memory at once.
void pgVerifyWords(PgConnection& db, Table table)
{
    using Entry = std::tuple<int64_t, int, std::string>;
    std::set<Entry> expected;
    PgResult r = db.query(fmt::format(R"(SELECT "rowid", {} FROM "{}")", columnsOf(table), tableName(table)));
    for (int row = 0; row < r.rows(); ++row) {
        const int64_t rowid = r.integer(row, 0);
        // Uses the same splitting and per-column reduction as pgAddWords, so both sides follow the
        // same word rules.
        forEachColumnWord(wordValuesOfRow(table, r, row),
                          [&](int col, std::string_view w) { expected.emplace(rowid, col, std::string(w)); });
    }
    std::set<Entry> stored;
    PgResult w = db.query(fmt::format(R"(SELECT "rowid", "col", "word" FROM "{}")", wordTableOf(table)));
    for (int row = 0; row < w.rows(); ++row) {
        stored.emplace(w.integer(row, 0), static_cast<int>(w.integer(row, 1)), w.text(row, 2));
    }
    if (stored != expected) {
        throw Error(fmt::format("The word index {} does not match its table: {} words expected, {} stored",
                                wordTableOf(table), expected.size(), stored.size()));
    }
}

} // namespace kiv::catalogue::detail
