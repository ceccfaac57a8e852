// The Documents table of the SQLite catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/gathered_inserts.h"
#include "catalogue/prepared_words.h"
#include "catalogue/record_columns.h"
#include "catalogue/word_index_upkeep.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

// Stores and looks up Documents rows and keeps their word index entries in step with them. A
// single insert writes the row first and then indexes it under its new rowid; an update or single
// delete first fetches the old row's rowid and words, because the index needs them after the row
// has changed. Bulk deletes clear the index entries before the rows. Plain new records may instead
// be gathered in the shared m_impl and written later in a batch. Lookups turn rows into records
// through readDocument, either collected or handed to a callback one by one.
std::vector<DocumentRecord> readDocuments(Query& q)
{
    std::vector<DocumentRecord> out;
    while (q.step()) {
        out.push_back(readDocument(q));
    }
    return out;
}

// The returned function holds key by reference, so it must be used while the caller's key is
// alive, as in the wordsRow calls below.
BindWhere docKeyBinder(const DocumentKey& key)
{
    return [&key](Query& q) { bindDocKey(q, key); };
}

std::string duplicateMessage(const DocumentRecord& rec)
{
    return fmt::format("Document {} already exists in the catalogue", showDocumentKey(rec.key()));
}

// The insert of a record that holds nothing but its key, Filedate and File size, as most new
// records of a population do: the table gives every other column its default, which costs less
// than working each one out (a population of 18,000 files writes a twentieth faster).
const std::string& plainDocumentInsertSql()
{
    // coalesce turns a parameter bound as NULL into empty text. The key columns are compared with
    // = elsewhere, and a NULL would never match there.
    static const std::string sql = R"(INSERT INTO "Documents" ("DriveMap", "Parent folders", "Folder", "File name",
 "Filedate", "File size") VALUES (coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), coalesce(?, ''), ?, ?))";
    return sql;
}

} // namespace

std::optional<DocumentRecord> Catalogue::findDocument(const DocumentKey& key) const
{
    static const std::string sql =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE {})", documentColumnList(), kDocKeyWhere);
    Query q(*m_impl->db, sql);
    bindDocKey(q, key);
    if (!q.step()) {
        return std::nullopt;
    }
    return readDocument(q);
}

void detail::insertDocumentRow(Db& db, const DocumentRecord& rec)
{
    // Column list and placeholders both come from the record's column description, so their order
    // has to agree with the order in which bindDocument binds.
    static const std::string sql = fmt::format(R"(INSERT INTO "Documents" ({}) VALUES ({}))", documentColumnList(),
                                               valueList(documentRecordColumns()));
    // A record with any further value takes the full statement; the short one would silently drop
    // that value in favour of the column's default.
    const bool plain = holdsOnlyKeyAndStamp(rec);
    Query q(db, plain ? plainDocumentInsertSql() : sql);
    if (plain) {
        bindText(q, 1, rec.driveMap);
        bindText(q, 2, rec.parentFolders);
        bindText(q, 3, rec.folder);
        bindText(q, 4, rec.fileName);
        q.bind(5, rec.filedate).bind(6, rec.fileSize);
    } else {
        bindDocument(q, rec);
    }
    runWrite(q, [&] { return duplicateMessage(rec); });
    // The rowid has to be read before another insert runs on this connection, since
    // lastInsertRowid tells only of the latest one.
    wordsAdd(db, documentWords(), db.lastInsertRowid(), wordViews(rec));
}

void Catalogue::insertDocument(const DocumentRecord& rec)
{
    // A gathered record may not be in the table yet when this returns; the batch is written here
    // only when add returns true.
    if (m_impl->gathers() && holdsOnlyKeyAndStamp(rec)) {
        if (m_impl->gathered.add(rec, PreparedWordsHint::take(rec.fileName))) {
            m_impl->gathered.write(*m_impl->db);
        }
        return;
    }
    insertDocumentRow(*m_impl->db, rec); // its statement writes what was gathered first
}

void Catalogue::updateDocument(const DocumentKey& oldKey, const DocumentRecord& rec)
{
    // Read before the UPDATE, while the old values are still in the table: old->first is the
    // rowid, old->second the words indexed for it. Finding the row by rowid afterwards lets rec
    // carry a different key than oldKey.
    auto old = wordsRow(*m_impl->db, documentWords(), kDocKeyWhere, docKeyBinder(oldKey));
    if (!old) {
        throw Error(fmt::format("Document {} is not in the catalogue", showDocumentKey(oldKey)));
    }
    static const std::string sql =
        fmt::format(R"(UPDATE "Documents" SET {} WHERE rowid = ?)", setList(documentRecordColumns()));
    Query q(*m_impl->db, sql);
    bindDocument(q, rec);
    // The rowid follows the placeholders of the SET list, which take 1 to 21. A column added to
    // the record's columns moves this number too.
    q.bind(22, old->first);
    runWrite(q, [&] { return duplicateMessage(rec); });
    // Comes after the UPDATE, so a new key that collides with another document is reported before
    // the index is touched.
    wordsReplace(*m_impl->db, documentWords(), old->first, old->second, wordValues(rec));
}

bool Catalogue::deleteDocument(const DocumentKey& key)
{
    // The words must be fetched while the row exists; once it is deleted nothing tells which index
    // entries belonged to it.
    auto old = wordsRow(*m_impl->db, documentWords(), kDocKeyWhere, docKeyBinder(key));
    if (!old) {
        return false;
    }
    Query q(*m_impl->db, R"(DELETE FROM "Documents" WHERE rowid = ?)");
    q.bind(1, old->first).run();
    wordsRemove(*m_impl->db, documentWords(), old->first, old->second);
    return true;
}

// Takes the documents directly in folder, not those of its subfolders, since all three folder
// columns must match exactly. Records are read one at a time while the query is open, and fn ends
// the walk by returning false.
void Catalogue::forEachFolderDocument(const FolderKey& folder,
                                      const std::function<bool(const DocumentRecord&)>& fn) const
{
    static const std::string sql =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? {})",
                    documentColumnList(), kDocKeyOrder);
    Query q(*m_impl->db, sql);
    bindFolderKey(q, folder);
    while (q.step()) {
        if (!fn(readDocument(q))) {
            return;
        }
    }
}

// Reads three columns instead of whole records, and without ORDER BY, so callers can't rely on the
// order of the stamps.
std::vector<DocumentStamp> Catalogue::folderDocumentStamps(const FolderKey& folder) const
{
    std::vector<DocumentStamp> out;
    Query q(*m_impl->db, R"(SELECT "File name", "Filedate", "File size" FROM "Documents" WHERE "DriveMap" = ?
 AND "Parent folders" = ? AND "Folder" = ?)");
    q.bindRef(1, folder.driveMap).bindRef(2, folder.parentFolders).bindRef(3, folder.folder);
    while (q.step()) {
        out.push_back({q.text(0), q.dateTime(1), q.integer(2)});
    }
    return out;
}

void Catalogue::forEachDocumentBelow(const FolderKey& folder,
                                     const std::function<bool(const DocumentRecord&)>& fn) const
{
    // Built on each call, not kept static, because the condition depends on folder. bindBelow must
    // get the same folder so that its values fit the placeholders of that condition.
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Documents" WHERE {} {})", documentColumnList(),
                                     belowCondition(folder), kDocKeyOrder));
    bindBelow(q, folder);
    while (q.step()) {
        if (!fn(readDocument(q))) {
            return;
        }
    }
}

std::vector<DocumentRecord> Catalogue::documentsByStatus(const std::string& status) const
{
    // The status index holds only documents with a status (most have none until reviewed, and
    // population runs then skip the index); "Status" <> '' lets a search for a status use it.
    static const std::string withStatus =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = ? COLLATE NOCASE AND "Status" <> '' {})",
                    documentColumnList(), kDocKeyOrder);
    static const std::string withoutStatus =
        fmt::format(R"(SELECT {} FROM "Documents" WHERE "Status" = '' {})", documentColumnList(), kDocKeyOrder);
    // An empty status needs its own statement: in the other one "Status" = '' and "Status" <> ''
    // would contradict each other and find nothing. That statement has no placeholder, so nothing
    // is bound for it.
    Query q(*m_impl->db, status.empty() ? withoutStatus : withStatus);
    if (!status.empty()) {
        q.bind(1, status);
    }
    return readDocuments(q);
}

int64_t Catalogue::deleteFolderDocuments(const FolderKey& folder)
{
    // The index entries go first because they are selected by a condition on the Documents rows,
    // which the DELETE below removes.
    wordsRemoveWhere(*m_impl->db, documentWords(), kFolderKeyWhere, [&folder](Query& q) { bindFolderKey(q, folder); });
    Query q(*m_impl->db, fmt::format(R"(DELETE FROM "Documents" WHERE {})", kFolderKeyWhere));
    bindFolderKey(q, folder);
    q.run();
    // The number of Documents rows deleted, 0 when the folder held none.
    return q.changes();
}

// Covers the documents of every folder of the drive map; the Folders records stay. Index entries
// go before the rows, as for a single folder.
int64_t Catalogue::deleteDocumentsOfDriveMap(const std::string& driveMap)
{
    wordsRemoveWhere(*m_impl->db, documentWords(), R"("DriveMap" = ?)", [&driveMap](Query& q) { q.bind(1, driveMap); });
    Query q(*m_impl->db, R"(DELETE FROM "Documents" WHERE "DriveMap" = ?)");
    q.bind(1, driveMap).run();
    return q.changes();
}

} // namespace kiv::catalogue
