/*
 * Turns folder and document records into PostgreSQL statement parameters, COPY rows and word
 * lists, and turns result rows back into records. Everything goes by column position: the reading
 * functions, the put templates and the word views all follow one record order, so a column that
 * moves must move in each of them. For words, a record becomes text views, PgLexemeMaker splits
 * these into lexemes marked with their column's letter, and the lexemes end in one of two word
 * columns. Single inserts, COPY rows, the rebuild and the check all use that same splitting, which
 * is what makes their results comparable.
 */
#include "catalogue/pg_records.h"

#include "catalogue/record_columns.h"
#include "catalogue/schema.h"
#include "catalogue/word_index.h"
#include "catalogue/word_scan.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>
#include <map>
#include <set>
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

// With n = 3 and first = 4 this gives "$4, $5, $6"; with n = 0 it gives an empty text.
std::string pgPlaceholders(int n, int first)
{
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += fmt::format("{}${}", i ? ", " : "", first + i);
    }
    return out;
}

// The order of the parts is that of $1 to $3 in kPgFolderKeyWhere. Lower-casing is left to the
// SQL, so the parts go in as they are.
PgParams& addFolderKey(PgParams& p, const FolderKey& k)
{
    return p.add(k.driveMap).add(k.parentFolders).add(k.folder);
}

PgParams& addDocKey(PgParams& p, const DocumentKey& k)
{
    return p.add(k.driveMap).add(k.parentFolders).add(k.folder).add(k.fileName);
}

// Columns are taken by position, so the SELECT must list them as pgFolderColumns() does. A caller
// that puts other columns in front passes their number as first, as wordValuesOfRow does with 1
// for the rowid.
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

namespace {

// The values of a record in record order, into a sink that takes texts, whole numbers and
// date-times as PgParams does.
template <class Sink> Sink& putFolder(Sink& p, const FolderRecord& f)
{
    // PgParams and CopyLine both go through this chain, so a single insert and a COPY row cannot
    // differ in the order of their values. It must also stay the order in which pgReadFolder
    // reads.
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

template <class Sink> Sink& putDocument(Sink& p, const DocumentRecord& d)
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

} // namespace

PgParams& addFolder(PgParams& p, const FolderRecord& f)
{
    return putFolder(p, f);
}

PgParams& addDocument(PgParams& p, const DocumentRecord& d)
{
    return putDocument(p, d);
}

// In byte order of the lower-cased texts the rows below P lie in [P, P + "]"); a sibling such as
// P + "2" lies there too and is left out by the last condition.
std::string pgBelowCondition(const FolderKey& folder)
{
    // The root condition names $1 alone, and addBelow adds one parameter to match. The root
    // folder's own row is the one whose two key parts are both empty, hence the NOT.
    if (folder.isRoot()) {
        return R"(lower("DriveMap") = lower($1 COLLATE "C") AND NOT ("Parent folders" = '' AND "Folder" = ''))";
    }
    // The bracket is the byte right after the backslash, so P + "]" is the first text beyond all
    // that begin with P and a backslash. For P = "docs", "docs\a" is kept, while "docs2" is inside
    // the range but sorts before "docs\" and is dropped, since "2" is a lower byte than the
    // backslash.
    return R"(lower("DriveMap") = lower($1 COLLATE "C") AND lower("Parent folders") >= lower($2 COLLATE "C")
 AND lower("Parent folders") < lower(($2 || ']') COLLATE "C")
 AND (lower("Parent folders") = lower($2 COLLATE "C") OR lower("Parent folders") >= lower(($2 || '\') COLLATE "C")))";
}

// Must agree with pgBelowCondition on the number of parameters: a statement's further parameters
// start at $2 for a root and at $3 for another folder.
PgParams& addBelow(PgParams& p, const FolderKey& folder)
{
    p.add(folder.driveMap);
    if (!folder.isRoot()) {
        p.add(folder.path());
    }
    return p;
}

namespace {

std::string dateText(const DateTime& d)
{
    return d.isZero() ? std::string() : d.toIso();
}

// A PostgreSQL array literal of texts: every element quoted, quotes and backslashes escaped.
void appendArrayText(std::string& out, std::string_view text)
{
    // The caller starts out with the opening brace, so a size above 1 means that an element is
    // already there and a comma is due. Quoting also keeps an empty text as an element of its own,
    // which matters where several arrays are matched by position.
    out += out.size() > 1 ? ",\"" : "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

const std::string& columnsOf(Table table)
{
    return table == Table::Folders ? pgFolderColumns() : pgDocumentColumns();
}

// Reads from column 1 because forEachRecordChunk puts the rowid in column 0.
std::vector<std::string> wordValuesOfRow(Table table, const PgResult& r, int row)
{
    return table == Table::Folders ? pgWordValues(pgReadFolder(r, row, 1)) : pgWordValues(pgReadDocument(r, row, 1));
}

} // namespace

// A value's place in the array is its column number and so decides its letter: driveMap gets "a"
// and owner, the tenth, gets "j". The views point into f and texts, so neither may change while
// they are in use.
std::array<std::string_view, kPgFolderWordValues> pgWordViews(const FolderRecord& f, PgWordTexts& texts)
{
    texts[0] = dateText(f.date);
    return {f.driveMap, f.parentFolders, f.folder,     f.folderTitle, f.description,
            f.keywords, texts[0],        f.folderType, f.xmpData,     f.owner};
}

// The 21 values take the letters "a" to "u". A zero number still gives the text "0", whereas a
// zero date gives an empty text and so no words.
std::array<std::string_view, kPgDocumentWordValues> pgWordViews(const DocumentRecord& d, PgWordTexts& texts)
{
    texts[0] = dateText(d.filedate);
    texts[1] = std::to_string(d.fileSize);
    texts[2] = std::to_string(d.noOfPages);
    texts[3] = dateText(d.dateChecked);
    return {d.driveMap,  d.parentFolders, d.folder,      d.fileName,   d.documentType,      d.title,    d.author,
            d.subject,   d.category,      d.description, d.annotation, d.descriptionWriter, d.keywords, texts[0],
            d.publisher, d.xmpData,       texts[1],      texts[2],     d.checkedBy,         texts[3],   d.status};
}

// Copies the views into strings, because texts, which some of them point into, ends with this
// function.
std::vector<std::string> pgWordValues(const FolderRecord& f)
{
    PgWordTexts texts;
    const auto views = pgWordViews(f, texts);
    return {views.begin(), views.end()};
}

std::vector<std::string> pgWordValues(const DocumentRecord& d)
{
    PgWordTexts texts;
    const auto views = pgWordViews(d, texts);
    return {views.begin(), views.end()};
}

// The zero byte after each part keeps the borders visible: "ab", "c" and "a", "bc" would otherwise
// give the same key.
std::string pgFoldedKey(std::initializer_list<std::string> parts)
{
    std::string out;
    for (const std::string& part : parts) {
        for (char c : part) {
            out += str::lowerAscii(c);
        }
        out += '\0';
    }
    return out;
}

// The parts "D", "Docs" and "A.pdf" give "(d, docs, a.pdf)". The text has to match the server's
// byte for byte, as pgRefusedRecord compares it with the end of the refusal's detail.
std::string pgShownKey(std::initializer_list<std::string> parts)
{
    std::string out = "(";
    bool first = true;
    for (const std::string& part : parts) {
        out += first ? "" : ", ";
        first = false;
        for (char c : part) {
            out += str::lowerAscii(c);
        }
    }
    return out + ")";
}

std::optional<size_t> pgRefusedRecord(const std::string& detail, const std::vector<std::string>& sentKeys)
{
    constexpr std::string_view kEnd = " already exists.";
    // A detail with any other ending, for instance one worded in another language, names no
    // record, and the caller is left with the server's own error.
    if (detail.size() < kEnd.size() || detail.compare(detail.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
        return std::nullopt;
    }
    // The key's parts may hold ")=(" themselves: each record's key is compared with the end.
    const std::string_view shown(detail.data(), detail.size() - kEnd.size());
    for (size_t i = 0; i < sentKeys.size(); ++i) {
        const std::string& key = sentKeys[i];
        // The "=" in front shows that the whole key was matched and not just its tail: for a
        // detail ending in "=(a(b)", the key "(b)" fits the end but follows an "a". The size test
        // comes first so that the index of that character cannot run below zero.
        if (shown.size() > key.size() && shown.substr(shown.size() - key.size()) == key &&
            shown[shown.size() - key.size() - 1] == '=') {
            return i;
        }
    }
    return std::nullopt;
}

// Column 2 and the word "map" give "cmap". PgLexemeMaker::split builds its lexemes by the same
// rule without calling this, so the two must change together.
std::string pgLexeme(int col, std::string_view word)
{
    std::string out(1, static_cast<char>('a' + col));
    out += word;
    return out;
}

namespace {

// Calls fn with each lexeme of a blank-separated list, in order, while it returns true.
template <class Fn> void forEachLexeme(std::string_view lexemes, Fn fn)
{
    // Expects single blanks between lexemes; two in a row would hand fn an empty one. The views
    // passed to fn point into the caller's text.
    while (!lexemes.empty()) {
        const size_t blank = lexemes.find(' ');
        if (!fn(lexemes.substr(0, blank))) {
            return;
        }
        lexemes = blank == std::string_view::npos ? std::string_view() : lexemes.substr(blank + 1);
    }
}

// The distinct lexemes of a blank-separated list, in first-seen order, while their bytes stay within
// limit: the server refuses a tsvector of 1 MB or more, and a record must never fail for its words.
std::string distinctLexemesWithin(std::string_view lexemes, size_t limit)
{
    std::set<std::string_view> seen;
    std::string out;
    size_t bytes = 0;
    forEachLexeme(lexemes, [&](std::string_view lexeme) {
        // A repeated lexeme is skipped before its bytes are counted, so it uses up nothing of the
        // limit.
        if (!seen.insert(lexeme).second) {
            return true;
        }
        // A tsvector counts each lexeme's bytes and a few of its own for each entry.
        bytes += lexeme.size() + 8;
        // Ends the walk at the first lexeme that reaches the limit, even if a shorter one further
        // on would fit. With a limit of 20, "aone atwo" counts 12 and then 24, so only "aone" is
        // kept.
        if (bytes >= limit) {
            return false;
        }
        out += out.empty() ? "" : " ";
        out += lexeme;
        return true;
    });
    return out;
}

} // namespace

// A column counts as indexed when its fts text is not empty, the same test as in PgLexemeMaker's
// constructor. A column number past the end gives false.
bool pgIndexedWordColumn(Table table, size_t col)
{
    const std::vector<ColumnInfo>& columns = table == Table::Folders ? folderColumns() : documentColumns();
    return col < columns.size() && *columns[col].fts != '\0';
}

PgLexemeMaker::PgLexemeMaker(Table table)
{
    const std::vector<ColumnInfo>& columns = table == Table::Folders ? folderColumns() : documentColumns();
    for (const ColumnInfo& c : columns) {
        m_columns.push_back({*c.fts != '\0', {}, {}, false});
    }
}

// Goes through the values by column, splits only those that differ from the record before, and
// joins the columns' lexemes into the two lists. Lexemes depend on nothing but the column number
// and the text, so taking them again for an equal text gives the same result.
const PgLexemes& PgLexemeMaker::make(std::span<const std::string_view> values)
{
    m_out.indexed.clear();
    m_out.other.clear();
    // Values beyond the table's columns get entries that are not indexed, so their words go to the
    // other list.
    if (m_columns.size() < values.size()) {
        m_columns.resize(values.size());
    }
    for (size_t col = 0; col < values.size(); ++col) {
        Column& c = m_columns[col];
        if (!c.known || c.value != values[col]) {
            c.value.assign(values[col]);
            split(static_cast<int>(col), values[col], c.lexemes);
            c.known = true;
        }
        // Skipping a column without words keeps double blanks out of the list, which forEachLexeme
        // and string_to_array would both read as an empty lexeme.
        if (c.lexemes.empty()) {
            continue;
        }
        std::string& to = c.indexed ? m_out.indexed : m_out.other;
        if (!to.empty()) {
            to += ' ';
        }
        to += c.lexemes;
    }
    // The two lists are measured separately, and one that stays under the limit is passed on as it
    // is. Its lexemes are already distinct: split drops repeats within a column, and the letter
    // separates the columns.
    for (std::string* lexemes : {&m_out.indexed, &m_out.other}) {
        if (lexemes->size() >= kPgWordsLimit) {
            *lexemes = distinctLexemesWithin(*lexemes, kPgWordsLimit);
        }
    }
    return m_out;
}

void PgLexemeMaker::split(int col, std::string_view value, std::string& lexemes)
{
    lexemes.clear();
    // The set is filled only once a column reaches kFewWords distinct words, so only then is there
    // something to clear. The strings in m_seen stay for reuse; m_seenCount tells how many of them
    // belong to the current column.
    if (m_seenCount >= kFewWords) {
        m_seenMany.clear();
    }
    m_seenCount = 0;
    scanWords(value, false, m_word, [&](std::string_view w, size_t, size_t) {
        if (!firstInColumn(w)) {
            return;
        }
        if (!lexemes.empty()) {
            lexemes += ' ';
        }
        lexemes += static_cast<char>('a' + col);
        lexemes += w;
    });
}

// Returns true the first time a word comes up in the current column and remembers it. The first 24
// distinct words are compared one by one; from then on m_seenCount stays at 24 and the set alone
// decides.
bool PgLexemeMaker::firstInColumn(std::string_view w)
{
    if (m_seenCount < kFewWords) {
        for (size_t i = 0; i < m_seenCount; ++i) {
            if (m_seen[i] == w) {
                return false;
            }
        }
        // Overwrites a string left by an earlier column where there is one, so its memory is used
        // again; m_seen never grows beyond kFewWords entries.
        if (m_seen.size() <= m_seenCount) {
            m_seen.emplace_back(w);
        } else {
            m_seen[m_seenCount].assign(w);
        }
        ++m_seenCount;
        // At this point m_seen holds exactly 24 strings, all of this column, so the whole vector
        // can go into the set without bringing in leftovers.
        if (m_seenCount == kFewWords) {
            m_seenMany.insert(m_seen.begin(), m_seen.end()); // more to come: looked up in a set from here
        }
        return true;
    }
    return m_seenMany.emplace(w).second;
}

// The result is copied out of the maker, which lives only for this call. For many records in a row
// one PgLexemeMaker saves the repeated splitting.
PgLexemes pgWordLexemes(Table table, const std::vector<std::string>& values)
{
    const std::vector<std::string_view> views(values.begin(), values.end());
    PgLexemeMaker maker(table);
    return maker.make(views);
}

PgParams& addLexemes(PgParams& p, const PgLexemes& lexemes)
{
    return p.add(lexemes.indexed).add(lexemes.other);
}

namespace {

// A text as a field of COPY's text format: backslashes and the characters that end fields and
// lines escaped.
void appendCopyField(std::string& out, std::string_view value)
{
    // Doubling the backslash also keeps a text that reads \N from being taken as COPY's mark for
    // null.
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
}

// Blank-separated lexemes as a tsvector literal: each lexeme quoted, so that the server takes it
// whole whatever characters it holds.
std::string tsvectorText(std::string_view lexemes)
{
    std::string out;
    forEachLexeme(lexemes, [&](std::string_view lexeme) {
        out += out.empty() ? "'" : " '";
        for (char c : lexeme) {
            // A quote or backslash is written twice, as the tsvector literal asks: the lexeme
            // ait's becomes 'ait''s'.
            if (c == '\'' || c == '\\') {
                out += c;
            }
            out += c;
        }
        out += '\'';
        return true;
    });
    return out;
}

} // namespace

// The columns must come already quoted and separated by commas, in the order in which putFolder or
// putDocument writes values; the word columns come last, as copyRows appends them.
std::string pgCopyStatement(const std::string& table, const std::string& columns)
{
    return fmt::format(R"(COPY "{}" ({}, "Words", "Other words") FROM STDIN)", table, columns);
}

namespace {

// The fields of one COPY line, each followed by a tab.
struct CopyLine
{
    std::string& out;

    CopyLine& add(std::string_view text)
    {
        appendCopyField(out, text);
        out += '\t';
        return *this;
    }
    CopyLine& add(int64_t value)
    {
        fmt::format_to(std::back_inserter(out), "{}\t", value);
        return *this;
    }
    CopyLine& add(const DateTime& value)
    {
        // The null mark is written directly, since appendCopyField would double its backslash and
        // make it an ordinary text.
        if (value.isZero()) {
            out += "\\N\t";
            return *this;
        }
        return add(value.toIso());
    }
};

// One maker serves all rows, so values repeated from row to row are split once. The views made
// from texts are used up before the next record overwrites it; the maker keeps its own copies for
// comparing.
template <class Record, class Put> std::string copyRows(Table table, const std::vector<Record>& records, Put put)
{
    std::string out;
    PgLexemeMaker maker(table);
    PgWordTexts texts;
    for (const Record& rec : records) {
        CopyLine line{out};
        put(line, rec);
        const PgLexemes& lexemes = maker.make(pgWordViews(rec, texts));
        // Escaped twice, for the literal first and then for COPY, because the server undoes COPY's
        // escapes before it parses the tsvector. One backslash in a lexeme is therefore sent as
        // four.
        appendCopyField(out, tsvectorText(lexemes.indexed));
        out += '\t';
        appendCopyField(out, lexemes.other);
        out += '\n';
    }
    return out;
}

} // namespace

std::string pgCopyRows(const std::vector<FolderRecord>& records)
{
    return copyRows(Table::Folders, records, [](CopyLine& line, const FolderRecord& f) { putFolder(line, f); });
}

std::string pgCopyRows(const std::vector<DocumentRecord>& records)
{
    return copyRows(Table::Documents, records, [](CopyLine& line, const DocumentRecord& d) { putDocument(line, d); });
}

// For n = 11 this gives "array_to_tsvector(string_to_array($11, ' ')), $12". The lexemes are taken
// as they stand, without a text search parser that could change them, and an empty list gives an
// empty tsvector.
std::string pgWordsFromParams(int n)
{
    return fmt::format("array_to_tsvector(string_to_array(${}, ' ')), ${}", n, n + 1);
}

namespace {

// The records of table are read this many at a time in rowid order.
constexpr int kWordChunk = 1000;

// Calls fn with each chunk of records of table in rowid order: their rowids and word values
// (column rowid first, then the record's columns, then extra).
void forEachRecordChunk(PgConnection& db, Table table, const std::string& extra,
                        const std::function<void(const PgResult&)>& fn)
{
    // Each query continues after the last rowid seen instead of counting an offset, so fn may
    // update the rows it is given without shifting later chunks. Starting at 0 means that rowids
    // are expected to be positive.
    int64_t after = 0;
    for (;;) {
        PgParams p;
        p.add(after).add(kWordChunk);
        PgResult r =
            db.query(fmt::format(R"(SELECT "rowid", {}{} FROM "{}" WHERE "rowid" > $1 ORDER BY "rowid" LIMIT $2)",
                                 columnsOf(table), extra, tableName(table)),
                     p);
        // Only an empty result ends the loop: 2500 records come as chunks of 1000, 1000 and 500,
        // followed by one query that finds nothing.
        if (r.rows() == 0) {
            return;
        }
        fn(r);
        after = r.integer(r.rows() - 1, 0);
    }
}

// The set holds views, so the text passed in must outlive it.
std::set<std::string_view> lexemeSet(std::string_view lexemes)
{
    std::set<std::string_view> out;
    forEachLexeme(lexemes, [&](std::string_view lexeme) {
        out.insert(lexeme);
        return true;
    });
    return out;
}

} // namespace

void pgRebuildWords(PgConnection& db, Table table)
{
    // The three arrays are unnested side by side, so the element at one position in each belongs
    // to the same record, and a whole chunk is updated by one statement.
    const std::string update = fmt::format(
        R"(UPDATE "{}" AS t SET "Words" = array_to_tsvector(string_to_array(u.w, ' ')),
 "Other words" = u.o
 FROM unnest($1::bigint[], $2::text[], $3::text[]) AS u (r, w, o) WHERE t."rowid" = u.r)",
        tableName(table));
    forEachRecordChunk(db, table, "", [&](const PgResult& r) {
        std::string rowids = "{";
        std::string indexed = "{";
        std::string other = "{";
        for (int row = 0; row < r.rows(); ++row) {
            // The three arrays must grow together, one element for each row, even when a record
            // has no words; otherwise words would be paired with the wrong rowid.
            rowids += (row ? "," : "") + std::to_string(r.integer(row, 0));
            const PgLexemes lexemes = pgWordLexemes(table, wordValuesOfRow(table, r, row));
            appendArrayText(indexed, lexemes.indexed);
            appendArrayText(other, lexemes.other);
        }
        PgParams p;
        p.add(rowids + "}").add(indexed + "}").add(other + "}");
        db.query(update, p);
    });
}

void pgVerifyWords(PgConnection& db, Table table)
{
    size_t expected = 0;
    size_t stored = 0;
    bool same = true;
    // The rowid is column 0 and the record's columns start at 1, so "Words" comes right after
    // them: with 10 record columns it is column 11, and "Other words" is column 12.
    const int wordsColumn =
        static_cast<int>(table == Table::Folders ? folderColumns().size() : documentColumns().size()) + 1;
    // Compares sets because a tsvector keeps its lexemes in an order of its own, not in the order
    // in which they were made. Once same is false it stays false, while the counts go on adding up
    // over both word columns.
    auto compare = [&](const std::string& want, const std::string& have) {
        const auto wantSet = lexemeSet(want);
        const auto haveSet = lexemeSet(have);
        expected += wantSet.size();
        stored += haveSet.size();
        same = same && wantSet == haveSet;
    };
    forEachRecordChunk(db, table,
                       R"(, array_to_string(tsvector_to_array("Words"), ' '),)"
                       R"( "Other words")",
                       [&](const PgResult& r) {
                           for (int row = 0; row < r.rows(); ++row) {
                               const PgLexemes want = pgWordLexemes(table, wordValuesOfRow(table, r, row));
                               compare(want.indexed, r.text(row, wordsColumn));
                               compare(want.other, r.text(row, wordsColumn + 1));
                           }
                       });
    // Tested after the last chunk, so the counts in the message cover the whole table. They can be
    // equal although the words differ, as when one word stands in place of another.
    if (!same) {
        throw Error(fmt::format("The word index {}_words does not match its table: {} words expected, {} stored",
                                tableName(table), expected, stored));
    }
}

} // namespace kiv::catalogue::detail
