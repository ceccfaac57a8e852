#include "catalogue/gathered_inserts.h"

#include "catalogue/record_columns.h"
#include "catalogue/word_index_upkeep.h"
#include "util/error.h"

#include <algorithm>
#include <cstdint>
#include <fmt/format.h>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace kiv::catalogue::detail {

namespace {

// Rows a statement inserts: a gathered table's rows go in statements of kRows, then of halves
// down to kFewest; fewer than that one by one. Multi-row statements of a few rows gain little,
// and a few fixed sizes keep the connection's statement cache small.
constexpr size_t kFewest = 16;

// The multi-row inserts of a table, by the rows they take: kRows, its halves down to kFewest,
// and one. OR FAIL: a refused row ends the statement and keeps the rows before it. A statement
// that may take back its own rows instead (ABORT, the default) opens a savepoint, and the word
// index writes what it holds in memory to a new segment at every savepoint: that cost more than
// the single inserts saved.
class Shape
{
  public:
    Shape(const char* head, const char* row)
    {
        for (size_t rows = GatheredInserts::kRows; rows >= kFewest; rows /= 2) {
            m_sql.emplace_back(rows, statement(head, row, rows));
        }
        m_sql.emplace_back(1, statement(head, row, 1));
    }

    // The largest statement that takes at most left rows, and the rows it takes.
    const std::pair<size_t, std::string>& forRows(size_t left) const
    {
        for (const auto& s : m_sql) {
            if (s.first <= left) {
                return s;
            }
        }
        return m_sql.back();
    }

  private:
    static std::string statement(const char* head, const char* row, size_t rows)
    {
        std::string sql = head;
        for (size_t i = 0; i < rows; ++i) {
            sql += i ? ", " : "";
            sql += row;
        }
        return sql;
    }

    std::vector<std::pair<size_t, std::string>> m_sql;
};

constexpr int kDocumentParams = 6;
constexpr int kFolderParams = 4;

const Shape& documentRows()
{
    static const Shape s(R"(INSERT OR FAIL INTO "Documents" ("DriveMap", "Parent folders", "Folder", "File name",)"
                         R"( "Filedate", "File size") VALUES )",
                         "(coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), ?, ?)");
    return s;
}

const Shape& folderRows()
{
    static const Shape s(R"(INSERT OR FAIL INTO "Folders" ("DriveMap", "Parent folders", "Folder", "Date") VALUES )",
                         "(coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), ?)");
    return s;
}

// q ready to run sql again: made on first use, reset after.
void reuse(std::optional<Query>& q, Db& db, const std::string& sql)
{
    if (q) {
        q->reset();
    } else {
        q.emplace(db, sql);
    }
}

// The largest rowid of table; 0 when it is empty.
int64_t lastRowid(Db& db, const char* table)
{
    Query q(db, std::string("SELECT max(rowid) FROM \"") + table + "\"");
    return q.step() && !q.isNull(0) ? q.integer(0) : 0;
}

// Inserts rows [first, first + count) of a table in one statement sql; bind(q, i, p) binds row i
// from parameter p. The table gives them the rowids from base + first on, one above the largest as
// always; they are checked, for the words that follow them go in by rowid. Returns how many rows
// were stored: all of them, or those before a row that was refused (a taken key keeps the rows
// before it, an error of the table's own, such as a trigger's, takes the statement's rows back).
// Throws when the transaction ended with the error: its rows are gone, and nothing may be written
// outside it.
template <typename Bind>
size_t insertRows(Db& db, const char* table, const std::string& sql, int params, int64_t base, size_t first,
                  size_t count, Bind&& bind)
{
    Query q(db, sql);
    for (size_t i = 0; i < count; ++i) {
        bind(q, first + i, static_cast<int>(i) * params + 1);
    }
    const int64_t firstRowid = base + static_cast<int64_t>(first);
    try {
        q.run();
    } catch (const Error&) {
        if (sqlite3_get_autocommit(db.handle()) != 0) {
            throw;
        }
        return static_cast<size_t>(std::max<int64_t>(0, lastRowid(db, table) - firstRowid + 1));
    }
    if (db.lastInsertRowid() != firstRowid + static_cast<int64_t>(count) - 1) {
        throw Error(fmt::format("The catalogue gave the new rows of table {} other rowids than expected", table));
    }
    return count;
}

// Writes the gathered rows of a table: in statements of shape, each row's words after it
// (words(i, rowid)); from a refused row on, one at a time by one(i), which throws the refusal
// as a single insert does.
template <typename Bind, typename Words, typename One>
void writeRows(Db& db, const char* table, const Shape& shape, int params, size_t rows, Bind&& bind, Words&& words,
               One&& one)
{
    size_t first = 0;
    const int64_t last = rows == 0 ? 0 : lastRowid(db, table);
    // Past the largest rowid SQLite picks free ones at random: then the single inserts do.
    if (last < std::numeric_limits<int64_t>::max() - static_cast<int64_t>(rows)) {
        const int64_t base = last + 1;
        while (first < rows) {
            const auto& [count, sql] = shape.forRows(rows - first);
            const size_t stored = insertRows(db, table, sql, params, base, first, count, bind);
            for (size_t i = first; i < first + stored; ++i) {
                words(i, base + static_cast<int64_t>(i));
            }
            first += stored;
            if (stored < count) {
                break;
            }
        }
    }
    for (; first < rows; ++first) {
        one(first);
    }
}

} // namespace

bool holdsOnlyKeyAndStamp(const DocumentRecord& r)
{
    for (const std::string* text :
         {&r.documentType, &r.title, &r.author, &r.subject, &r.category, &r.description, &r.annotation,
          &r.descriptionWriter, &r.keywords, &r.publisher, &r.xmpData, &r.checkedBy, &r.status}) {
        if (!text->empty()) {
            return false;
        }
    }
    return r.noOfPages == 0 && r.dateChecked.isZero();
}

bool holdsOnlyKeyAndDate(const FolderRecord& r)
{
    return r.folderTitle.empty() && r.description.empty() && r.keywords.empty() && r.folderType.empty() &&
           r.xmpData.empty() && r.owner.empty();
}

std::string_view GatheredInserts::Documents::text(size_t i, int k) const
{
    const Document& d = rows[i];
    size_t at = d.text;
    for (int j = 0; j < k; ++j) {
        at += d.sizes[j] + 1;
    }
    return std::string_view(texts).substr(at, d.sizes[k]);
}

DocumentRecord GatheredInserts::Documents::record(size_t i) const
{
    DocumentRecord r;
    r.driveMap = text(i, 0);
    r.parentFolders = text(i, 1);
    r.folder = text(i, 2);
    r.fileName = text(i, 3);
    r.filedate = rows[i].filedate;
    r.fileSize = rows[i].fileSize;
    return r;
}

bool GatheredInserts::add(const DocumentRecord& rec, std::optional<PreparedWords> fileNameWords)
{
    const std::string* key[4] = {&rec.driveMap, &rec.parentFolders, &rec.folder, &rec.fileName};
    for (const std::string* t : key) {
        if (t->size() > std::numeric_limits<uint32_t>::max()) {
            throw Error("A key text of the document is too long for the catalogue");
        }
    }
    if (m_documents.rows.empty()) {
        m_documents.rows.reserve(kRows);
    }
    Document& d = m_documents.rows.emplace_back(
        Document{m_documents.texts.size(), {}, rec.filedate, rec.fileSize, std::move(fileNameWords)});
    for (int k = 0; k < 4; ++k) {
        d.sizes[k] = static_cast<uint32_t>(key[k]->size());
        m_documents.texts.append(*key[k]).push_back('\0');
    }
    return m_documents.rows.size() + m_folders.size() >= kRows;
}

bool GatheredInserts::add(const FolderRecord& rec)
{
    m_folders.push_back(rec);
    return m_documents.rows.size() + m_folders.size() >= kRows;
}

void GatheredInserts::clear()
{
    m_documents.rows.clear();
    m_documents.texts.clear();
    m_folders.clear();
}

void GatheredInserts::write(Db& db)
{
    // Taken out first: a refusal leaves nothing gathered behind it.
    std::vector<FolderRecord> folders = std::move(m_folders);
    Documents documents = std::move(m_documents);
    clear();
    writeFolders(db, folders);
    writeDocuments(db, documents);
}

void GatheredInserts::writeDocuments(Db& db, const Documents& documents)
{
    const auto bind = [&documents](Query& q, size_t i, int p) {
        for (int k = 0; k < 4; ++k) {
            if (std::string_view t = documents.text(i, k); !t.empty()) {
                q.bindTerminated(p + k, t);
            }
        }
        q.bind(p + 4, documents.rows[i].filedate).bind(p + 5, documents.rows[i].fileSize);
    };
    // The words go in one row at a time: a word index statement of many rows opens a savepoint.
    // A gathered document's only indexed text is its file name.
    std::optional<Query> wordsQuery;
    const auto addWords = [&](size_t i, int64_t rowid) {
        const auto& words = documents.rows[i].words;
        PreparedWordsHint hint(words ? &*words : nullptr);
        reuse(wordsQuery, db, documentWords().addSql);
        wordsQuery->bind(1, rowid);
        if (std::string_view name = documents.text(i, 3); !name.empty()) {
            wordsQuery->bindTerminated(2, name);
        }
        wordsQuery->run();
    };
    writeRows(db, "Documents", documentRows(), kDocumentParams, documents.rows.size(), bind, addWords,
              [&](size_t i) { insertDocumentRow(db, documents.record(i)); });
}

void GatheredInserts::writeFolders(Db& db, const std::vector<FolderRecord>& rows)
{
    const auto bind = [&rows](Query& q, size_t i, int p) {
        const FolderRecord& r = rows[i];
        bindText(q, p, r.driveMap);
        bindText(q, p + 1, r.parentFolders);
        bindText(q, p + 2, r.folder);
        q.bind(p + 3, r.date);
    };
    std::optional<Query> wordsQuery;
    const auto addWords = [&](size_t i, int64_t rowid) {
        reuse(wordsQuery, db, folderWords().addSql);
        bindWords(*wordsQuery, rowid, wordViews(rows[i]));
        wordsQuery->run();
    };
    writeRows(db, "Folders", folderRows(), kFolderParams, rows.size(), bind, addWords,
              [&](size_t i) { insertFolderRow(db, rows[i]); });
}

} // namespace kiv::catalogue::detail
