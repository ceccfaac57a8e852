#pragma once

// Records of the PostgreSQL catalogue in and out of statements (src/catalogue only): column
// lists, key conditions, reading a row into a record and a record into parameters, and the words
// of Folders and Documents records.

#include "catalogue/pg_db.h"
#include "catalogue/records.h"

#include <array>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kiv::catalogue::detail {

// "DriveMap", "Parent folders", ... of a whole Folders or Documents record, in record order.
const std::string& pgFolderColumns();
const std::string& pgDocumentColumns();
// $first, $first+1, ... for n values.
std::string pgPlaceholders(int n, int first = 1);

// Key conditions over lower-cased parts ($1 .. $3 or $4), which the primary indexes answer.
inline constexpr const char* kPgFolderKeyWhere =
    R"(lower("DriveMap") = lower($1 COLLATE "C") AND lower("Parent folders") = lower($2 COLLATE "C") AND lower("Folder") = lower($3 COLLATE "C"))";
inline constexpr const char* kPgDocKeyWhere =
    R"(lower("DriveMap") = lower($1 COLLATE "C") AND lower("Parent folders") = lower($2 COLLATE "C")
 AND lower("Folder") = lower($3 COLLATE "C") AND lower("File name") = lower($4 COLLATE "C"))";
inline constexpr const char* kPgFolderKeyOrder =
    R"(ORDER BY lower("DriveMap"), lower("Parent folders"), lower("Folder"))";
inline constexpr const char* kPgDocKeyOrder =
    R"(ORDER BY lower("DriveMap"), lower("Parent folders"), lower("Folder"), lower("File name"))";

PgParams& addFolderKey(PgParams& p, const FolderKey& k);
PgParams& addDocKey(PgParams& p, const DocumentKey& k);

// A whole record from columns first.. of a row, and a whole record as parameters.
FolderRecord pgReadFolder(const PgResult& r, int row, int first = 0);
DocumentRecord pgReadDocument(const PgResult& r, int row, int first = 0);
PgParams& addFolder(PgParams& p, const FolderRecord& rec);
PgParams& addDocument(PgParams& p, const DocumentRecord& rec);

// The rows below a folder, as belowCondition of record_columns.h: Parent folders equal to the
// folder's path P or beginning with P and a backslash; for a root record every row of the drive
// map except the root folder's own. Its parameters start at $1 (addBelow adds them).
std::string pgBelowCondition(const FolderKey& folder);
PgParams& addBelow(PgParams& p, const FolderKey& folder);

// The values of a record as its words are taken from them, one per column in record order: texts as
// they are, numbers in decimal, date-times as stored ("" for none).
std::vector<std::string> pgWordValues(const FolderRecord& rec);
std::vector<std::string> pgWordValues(const DocumentRecord& rec);
// The same as views into the record, the numbers and date-times written into texts (which must
// outlive the views).
inline constexpr size_t kPgFolderWordValues = 10;
inline constexpr size_t kPgDocumentWordValues = 21;
using PgWordTexts = std::array<std::string, 4>;
std::array<std::string_view, kPgFolderWordValues> pgWordViews(const FolderRecord& rec, PgWordTexts& texts);
std::array<std::string_view, kPgDocumentWordValues> pgWordViews(const DocumentRecord& rec, PgWordTexts& texts);

// The lexeme in a word column for word in column col (0 for the first column): the column's
// letter ('a' + col) and the word. Words hold no blank, and the letter keeps apart the same word
// in two columns; the lexeme of a prefix is a prefix of the lexemes of the words it begins.
std::string pgLexeme(int col, std::string_view word);
// The parts of a key joined as the catalogue compares keys (ASCII letters folded), for matching
// keys read from the server with records.
std::string pgFoldedKey(std::initializer_list<std::string> parts);
// A key as the server shows it in the detail of a unique index's refusal: the parts with ASCII
// letters folded, between brackets and separated by commas.
std::string pgShownKey(std::initializer_list<std::string> parts);
// Which record sent to a gathered insert the server refused, from the detail of its refusal
// ("Key (...)=(shown key) already exists.") and the pgShownKey of each record sent, in order:
// the first record with that key; nothing when the detail names none of them.
std::optional<size_t> pgRefusedRecord(const std::string& detail, const std::vector<std::string>& sentKeys);
// The most bytes the lexemes of one record may take (a tsvector holds less than 1 MB).
inline constexpr size_t kPgWordsLimit = 1000000;
// The lexemes of a record's word values (each word of each column once, separated by blanks), in
// the record's two word columns. "Words", under the GIN index, holds those of the columns that the
// SQLite catalogue's word index covers (ColumnInfo::fts): the searches that index answers there,
// the GIN index answers here. "Other words" holds the rest (drive map, folder key parts, dates,
// numbers, types) as plain text, which a search turns into a tsvector row by row as the SQLite
// catalogue's kiv_textsearch() splits those columns; kept out of the index and unparsed, they no
// longer cost more than half of a population's server time. A column whose distinct words pass
// kPgWordsLimit keeps those that come first (in column order); the rest cannot be found by words
// on a server.
struct PgLexemes
{
    std::string indexed; // "Words"
    std::string other;   // "Other words"
};
PgLexemes pgWordLexemes(Table table, const std::vector<std::string>& values);
// Makes the lexemes of many records of a table one after another (a COPY's rows) as pgWordLexemes
// does, keeping what it can between them: the records of a folder come one after another, and
// most of their columns (drive map, folder key, type, sizes, dates) hold the value of the record
// before, whose lexemes are taken again; the words of a column are told apart without a set of
// their own for each column.
class PgLexemeMaker
{
  public:
    explicit PgLexemeMaker(Table table);
    // The lexemes of a record's word values (pgWordViews); valid until the next call.
    const PgLexemes& make(std::span<const std::string_view> values);

  private:
    // A column's last value and its lexemes.
    struct Column
    {
        bool indexed = false; // its lexemes go into "Words"
        std::string value;
        std::string lexemes;
        bool known = false;
    };
    // Words of a column compared one by one; a column with more is looked up in a set.
    static constexpr size_t kFewWords = 24;

    void split(int col, std::string_view value, std::string& lexemes);
    bool firstInColumn(std::string_view word);

    std::vector<Column> m_columns;
    PgLexemes m_out;
    std::string m_word;
    std::vector<std::string> m_seen;
    size_t m_seenCount = 0;
    std::unordered_set<std::string> m_seenMany;
};
// True when the words of column col (0-based, record order) of table (Folders or Documents) are
// in its "Words" column, under the GIN index.
bool pgIndexedWordColumn(Table table, size_t col);
// Adds the two word columns' values, "Words" first.
PgParams& addLexemes(PgParams& p, const PgLexemes& lexemes);
// The "Words" and "Other words" values made of parameters $n and $n+1 holding pgWordLexemes.
std::string pgWordsFromParams(int n);
// Many records in one statement, COPY: the statement that copies rows into table's columns and its
// two word columns, and the rows of records in COPY's text format (each record's values as its
// single-record insert takes them, then its lexemes as pgWordLexemes splits them). A row
// whose key exists fails the whole statement (and its transaction): a check for each row before
// writing it cost the server a sixth of its work, and a refused row fails its population's batch
// anyway. COPY takes the rows as they are; statements that took them as arrays cost the server
// a fifth more.
std::string pgCopyStatement(const std::string& table, const std::string& columns);
std::string pgCopyRows(const std::vector<FolderRecord>& records);
std::string pgCopyRows(const std::vector<DocumentRecord>& records);

// The key of a record as a unique index's refusal shows it (see pgShownKey).
inline std::string pgShownKey(const FolderRecord& r)
{
    return pgShownKey({r.driveMap, r.parentFolders, r.folder});
}
inline std::string pgShownKey(const DocumentRecord& r)
{
    return pgShownKey({r.driveMap, r.parentFolders, r.folder, r.fileName});
}

// The statement that copies gathered records into their table with copySql (pgCopyStatement):
// it sends them without waiting (PgConnection::sendCopy) and sets sent. A refusal of a key that
// one of them holds fails with refusal(that record), any other as the server's error.
template <class Record>
std::function<void()> pgGatheredCopy(PgConnection& db, const std::string& copySql, std::vector<Record> rows, bool& sent,
                                     std::string (*refusal)(const Record&))
{
    std::string copy = pgCopyRows(rows);
    return [&db, &copySql, &sent, refusal, copy = std::move(copy), rows = std::move(rows)]() mutable {
        sent = true;
        db.sendCopy(copySql, copy, [rows = std::move(rows), refusal](const PgError& e) {
            if (e.sqlState() != kUniqueViolation) {
                return;
            }
            std::vector<std::string> keys;
            for (const Record& rec : rows) {
                keys.push_back(pgShownKey(rec));
            }
            if (const auto refused = pgRefusedRecord(e.detail(), keys)) {
                throw Error(refusal(rows[*refused]));
            }
        });
    };
}

// Fills the word columns of every record of table (Folders or Documents) again.
void pgRebuildWords(PgConnection& db, Table table);
// Throws kiv::Error naming the word index when the word columns of some record of table do not
// hold exactly the words of its values, each in its column.
void pgVerifyWords(PgConnection& db, Table table);

} // namespace kiv::catalogue::detail
