// The Documents table of the PostgreSQL catalogue.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>
#include <map>

namespace kiv::catalogue {

using namespace detail;

namespace {

std::vector<DocumentRecord> readDocuments(const PgResult& r)
{
    std::vector<DocumentRecord> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back(pgReadDocument(r, row));
    }
    return out;
}

std::string duplicateMessage(const DocumentRecord& rec)
{
    return fmt::format("Document {} already exists in the catalogue", showDocumentKey(rec.key()));
}

std::optional<int64_t> documentRowid(PgConnection& db, const DocumentKey& key)
{
    PgParams p;
    PgResult r =
        db.query(fmt::format(R"(SELECT "rowid" FROM "Documents" WHERE {})", kPgDocKeyWhere), addDocKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return r.integer(0, 0);
}

} // namespace

std::optional<DocumentRecord> PgStore::findDocument(const DocumentKey& key) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", pgDocumentColumns(), kPgDocKeyWhere),
                             addDocKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return pgReadDocument(r, 0);
}

namespace {

// The key of a document as the catalogue compares keys: ASCII letters folded.
std::string foldedDocumentKey(const DocumentKey& k)
{
    std::string out;
    for (const std::string* part : {&k.driveMap, &k.parentFolders, &k.folder, &k.fileName}) {
        for (char c : *part) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
        out += '\0';
    }
    return out;
}

} // namespace

void PgStore::sendGatheredInserts()
{
    if (m_gathered.empty()) {
        return;
    }
    const std::vector<DocumentRecord> rows = std::move(m_gathered);
    m_gathered.clear();
    std::string values;
    PgParams p;
    for (const auto& rec : rows) {
        const int first = static_cast<int>(p.size()) + 1;
        values += fmt::format("{}({}, {})", values.empty() ? "" : ", ", pgPlaceholders(21, first),
                              pgWordsFromParam(first + 21));
        addDocument(p, rec).add(pgWordLexemes(pgWordValues(rec)));
    }
    const PgResult r = m_db->queryPlannedForValues(
        fmt::format(R"(INSERT INTO "Documents" ({}, "Words") VALUES {} ON CONFLICT DO NOTHING
 RETURNING "DriveMap", "Parent folders", "Folder", "File name")",
                    pgDocumentColumns(), values),
        p);
    if (r.rows() == static_cast<int>(rows.size())) {
        return;
    }
    // The rows written, by key; the first record sent that is not among them was refused.
    std::map<std::string, int> written;
    for (int row = 0; row < r.rows(); ++row) {
        ++written[foldedDocumentKey({r.text(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3)})];
    }
    for (const auto& rec : rows) {
        auto it = written.find(foldedDocumentKey(rec.key()));
        if (it == written.end() || it->second == 0) {
            throw Error(duplicateMessage(rec));
        }
        --it->second;
    }
}

void PgStore::insertDocument(const DocumentRecord& rec)
{
    if (m_gather && m_db->inTransaction()) {
        m_gathered.push_back(rec);
        if (m_gathered.size() >= kGatheredInserts) {
            sendGatheredInserts();
        }
        return;
    }
    static const std::string sql =
        fmt::format(R"(INSERT INTO "Documents" ({}, "Words") VALUES ({}, {}) ON CONFLICT DO NOTHING RETURNING "rowid")",
                    pgDocumentColumns(), pgPlaceholders(21), pgWordsFromParam(22));
    PgParams p;
    addDocument(p, rec).add(pgWordLexemes(pgWordValues(rec)));
    PgResult r = m_db->query(sql, p);
    if (r.rows() == 0) {
        throw Error(duplicateMessage(rec));
    }
}

void PgStore::updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec)
{
    auto rowid = documentRowid(*m_db, oldKey);
    if (!rowid) {
        throw Error(fmt::format("Document {} is not in the catalogue", showDocumentKey(oldKey)));
    }
    auto other = documentRowid(*m_db, rec.key());
    if (other && *other != *rowid) {
        throw Error(duplicateMessage(rec));
    }
    static const std::string sql =
        fmt::format(R"(UPDATE "Documents" SET ({}, "Words") = ROW({}, {}) WHERE "rowid" = $23)", pgDocumentColumns(),
                    pgPlaceholders(21), pgWordsFromParam(22));
    PgParams p;
    addDocument(p, rec).add(pgWordLexemes(pgWordValues(rec))).add(*rowid);
    m_db->query(sql, p);
}

bool PgStore::deleteDocument(const DocumentKey& key)
{
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Documents" WHERE {})", kPgDocKeyWhere), addDocKey(p, key))
               .affected() > 0;
}

void PgStore::forEachFolderDocument(const FolderKey& folder, const std::function<bool(const DocumentRecord&)>& fn) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", pgDocumentColumns(),
                                         kPgFolderKeyWhere, kPgDocKeyOrder),
                             addFolderKey(p, folder));
    for (int row = 0; row < r.rows(); ++row) {
        if (!fn(pgReadDocument(r, row))) {
            return;
        }
    }
}

std::vector<DocumentStamp> PgStore::folderDocumentStamps(const FolderKey& folder) const
{
    PgParams p;
    PgResult r = m_db->query(
        fmt::format(R"(SELECT "File name", "Filedate", "File size" FROM "Documents" WHERE {})", kPgFolderKeyWhere),
        addFolderKey(p, folder));
    std::vector<DocumentStamp> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back({r.text(row, 0), r.dateTime(row, 1), r.integer(row, 2)});
    }
    return out;
}

void PgStore::forEachDocumentBelow(const FolderKey& folder, const std::function<bool(const DocumentRecord&)>& fn) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", pgDocumentColumns(),
                                         pgBelowCondition(folder), kPgDocKeyOrder),
                             addBelow(p, folder));
    for (int row = 0; row < r.rows(); ++row) {
        if (!fn(pgReadDocument(r, row))) {
            return;
        }
    }
}

std::vector<DocumentRecord> PgStore::documentsByStatus(const std::string& status) const
{
    PgParams p;
    if (status.empty()) {
        return readDocuments(m_db->query(
            fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = '' {})", pgDocumentColumns(), kPgDocKeyOrder)));
    }
    return readDocuments(m_db->query(fmt::format(R"(SELECT {} FROM "Documents"
 WHERE lower("Status") = lower($1 COLLATE "C") AND "Status" <> '' {})",
                                                 pgDocumentColumns(), kPgDocKeyOrder),
                                     p.add(status)));
}

int64_t PgStore::deleteFolderDocuments(const FolderKey& folder)
{
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Documents" WHERE {})", kPgFolderKeyWhere), addFolderKey(p, folder))
        .affected();
}

int64_t PgStore::deleteDocumentsOfDriveMap(const std::string& driveMap)
{
    PgParams p;
    return m_db->query(R"(DELETE FROM "Documents" WHERE lower("DriveMap") = lower($1 COLLATE "C"))", p.add(driveMap))
        .affected();
}

} // namespace kiv::catalogue
