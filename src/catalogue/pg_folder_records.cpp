// The DriveMap and Folders tables of the PostgreSQL catalogue. A write that would clash with a
// key is found before the server refuses it: a refused statement would spoil the transaction,
// while the SQLite catalogue goes on after such a write.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

// Keeps the drive maps and the folder records. Drive map writes go straight to the server, while
// folder inserts can be gathered within a transaction and leave with the gathered documents.
// Inserts notice a clash by a row that was not added, and updateFolder by looking up the new key
// beforehand. A drive map's root has an empty parent and an empty folder name, which the queries
// for children have to allow for.
std::vector<FolderRecord> readFolders(const PgResult& r)
{
    std::vector<FolderRecord> out;
    out.reserve(static_cast<size_t>(r.rows()));
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back(pgReadFolder(r, row));
    }
    return out;
}

std::string duplicateFolderMessage(const FolderRecord& rec)
{
    return fmt::format("Folder {} already exists in the catalogue", showFolderKey(rec.key()));
}

// insertFolder calls this before gathering, so a record without a drive map fails at the call that
// brought it and not later in the middle of a bulk copy.
void requireDriveMap(const FolderRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'Drive' must have a value");
    }
}

// The rowid of the folder record with key, if any.
std::optional<int64_t> folderRowid(PgConnection& db, const FolderKey& key)
{
    PgParams p;
    PgResult r =
        db.query(fmt::format(R"(SELECT "rowid" FROM "Folders" WHERE {})", kPgFolderKeyWhere), addFolderKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return r.integer(0, 0);
}

} // namespace

// --- DriveMap ----------------------------------------------------------------------------

std::optional<DriveMapRecord> PgStore::findDriveMap(const std::string& name) const
{
    PgParams p;
    // Both sides are lowered, so the name matches in any letter case. Under the "C" collation
    // lower changes only the letters A to Z of the parameter, much as SQLite's NOCASE does.
    PgResult r = m_db->query(
        R"(SELECT "DriveMap", "Path", "Network Path" FROM "DriveMap" WHERE lower("DriveMap") = lower($1 COLLATE "C"))",
        p.add(name));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return DriveMapRecord{r.text(0, 0), r.text(0, 1), r.text(0, 2)};
}

std::vector<DriveMapRecord> PgStore::driveMaps() const
{
    PgResult r = m_db->query(R"(SELECT "DriveMap", "Path", "Network Path" FROM "DriveMap" ORDER BY lower("DriveMap"))");
    std::vector<DriveMapRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back({r.text(row, 0), r.text(row, 1), r.text(row, 2)});
    }
    return out;
}

// Name and path are required, while the network path may be empty.
void PgStore::insertDriveMap(const DriveMapRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'DriveMap' must have a value");
    }
    if (rec.path.empty()) {
        throw Error("Field 'Path' must have a value");
    }
    PgParams p;
    p.add(rec.driveMap).add(rec.path).add(rec.networkPath);
    PgResult r = m_db->query(R"(INSERT INTO "DriveMap" ("DriveMap", "Path", "Network Path") VALUES ($1, $2, $3)
 ON CONFLICT DO NOTHING)",
                             p);
    // A skipped insert affects no rows, which here can only mean that the name is taken.
    if (r.affected() == 0) {
        throw Error(fmt::format("Drive map: {} already defined", rec.driveMap));
    }
}

// The name only finds the row: the stored spelling stays as it is, and a drive map cannot be
// renamed this way.
void PgStore::updateDriveMap(const DriveMapRecord& rec)
{
    if (rec.path.empty()) {
        throw Error("Field 'Path' must have a value");
    }
    PgParams p;
    // The name comes last, as $3 of the WHERE clause, unlike in insertDriveMap where it is $1.
    p.add(rec.path).add(rec.networkPath).add(rec.driveMap);
    PgResult r = m_db->query(
        R"(UPDATE "DriveMap" SET "Path" = $1, "Network Path" = $2 WHERE lower("DriveMap") = lower($3 COLLATE "C"))", p);
    // PostgreSQL counts the rows matched even if their values stay the same, so zero means an
    // unknown name and not an update without effect.
    if (r.affected() == 0) {
        throw Error(fmt::format("Drive map: {} not found", rec.driveMap));
    }
}

// Does not look whether folders still use the name; driveMapHasFolders answers that.
bool PgStore::deleteDriveMap(const std::string& name)
{
    PgParams p;
    return m_db->query(R"(DELETE FROM "DriveMap" WHERE lower("DriveMap") = lower($1 COLLATE "C"))", p.add(name))
               .affected() > 0;
}

// --- Folders -----------------------------------------------------------------------------

std::optional<FolderRecord> PgStore::findFolder(const FolderKey& key) const
{
    PgParams p;
    PgResult r = m_db->query(fmt::format(R"(SELECT {} FROM "Folders" WHERE {})", pgFolderColumns(), kPgFolderKeyWhere),
                             addFolderKey(p, key));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return pgReadFolder(r, 0);
}

// The folder side of sendGatheredInserts. Gathered folders have no set of keys beside them as
// documents do, so only the list itself is emptied.
std::function<void()> PgStore::gatheredFoldersStatement()
{
    if (m_gatheredFolders.empty()) {
        return {};
    }
    std::vector<FolderRecord> rows = std::move(m_gatheredFolders);
    // The move leaves the vector's content unspecified, and insertFolder goes on filling this same
    // vector.
    m_gatheredFolders.clear();
    static const std::string sql = pgCopyStatement("Folders", pgFolderColumns());
    return pgGatheredCopy<FolderRecord>(*m_db, sql, std::move(rows), m_gatheredAny, duplicateFolderMessage);
}

void PgStore::insertFolder(const FolderRecord& rec)
{
    requireDriveMap(rec);
    if (m_gather && m_db->inTransaction()) {
        m_gatheredFolders.push_back(rec);
        // Reaching the limit sends the gathered documents as well, however few they are, so that
        // folders and documents leave in the order sendGatheredInserts gives them.
        if (m_gatheredFolders.size() >= kGatheredInserts) {
            sendGatheredInserts();
        }
        // A duplicate is not noticed here. duplicateFolderMessage goes along with the copy to
        // describe one, so the error can come well after the call that caused it.
        return;
    }
    // Ten folder columns take $1 to $10, and the word lexemes begin at $11.
    static const std::string sql = fmt::format(
        R"(INSERT INTO "Folders" ({}, "Words", "Other words") VALUES ({}, {}) ON CONFLICT DO NOTHING RETURNING "rowid")",
        pgFolderColumns(), pgPlaceholders(10), pgWordsFromParams(11));
    PgParams p;
    addLexemes(addFolder(p, rec), pgWordLexemes(Table::Folders, pgWordValues(rec)));
    PgResult r = m_db->query(sql, p);
    if (r.rows() == 0) {
        throw Error(duplicateFolderMessage(rec));
    }
}

// Changes the one folder row found by oldKey. The statement does not touch the rows of folders or
// documents whose parent path contains the old name, so a rename has to deal with those
// separately.
void PgStore::updateFolder(const FolderKey& oldKey, const FolderRecord& rec)
{
    requireDriveMap(rec);
    auto rowid = folderRowid(*m_db, oldKey);
    if (!rowid) {
        throw Error(fmt::format("Folder {} is not in the catalogue", showFolderKey(oldKey)));
    }
    auto other = folderRowid(*m_db, rec.key());
    // Finding the same rowid again means that the record keeps its own key, which is no clash.
    if (other && *other != *rowid) {
        throw Error(duplicateFolderMessage(rec));
    }
    static const std::string sql =
        fmt::format(R"(UPDATE "Folders" SET ({}, "Words", "Other words") = ROW({}, {}) WHERE "rowid" = $13)",
                    pgFolderColumns(), pgPlaceholders(10), pgWordsFromParams(11));
    PgParams p;
    // The lexemes take $11 and $12 after the ten columns, which makes the rowid $13 as the
    // statement expects.
    addLexemes(addFolder(p, rec), pgWordLexemes(Table::Folders, pgWordValues(rec))).add(*rowid);
    m_db->query(sql, p);
}

// Returns false when no such folder exists, which is not treated as an error.
bool PgStore::deleteFolder(const FolderKey& key)
{
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Folders" WHERE {})", kPgFolderKeyWhere), addFolderKey(p, key))
               .affected() > 0;
}

std::vector<FolderRecord> PgStore::childFolders(const FolderKey& parent) const
{
    PgParams p;
    // The root record itself has an empty parent, just like the folders at the top, so the test on
    // "Folder" keeps it from being listed as its own child.
    if (parent.isRoot()) {
        return readFolders(
            m_db->query(fmt::format(R"(SELECT {} FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C")
 AND "Parent folders" = '' AND "Folder" <> '' {})",
                                    pgFolderColumns(), kPgFolderKeyOrder),
                        p.add(parent.driveMap)));
    }
    // Children store the whole path of their parent: those of folder b under a have a\b in "Parent
    // folders".
    p.add(parent.driveMap).add(parent.path());
    return readFolders(
        m_db->query(fmt::format(R"(SELECT {} FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C")
 AND lower("Parent folders") = lower($2 COLLATE "C") {})",
                                pgFolderColumns(), kPgFolderKeyOrder),
                    p));
}

// Uses the same conditions as childFolders, so a change to one belongs in both. LIMIT 1 lets the
// server stop at the first child.
bool PgStore::hasChildFolders(const FolderKey& parent) const
{
    PgParams p;
    if (parent.isRoot()) {
        return m_db->query(
                       R"(SELECT 1 FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C") AND "Parent folders" = ''
 AND "Folder" <> '' LIMIT 1)",
                       p.add(parent.driveMap))
                   .rows() > 0;
    }
    p.add(parent.driveMap).add(parent.path());
    return m_db->query(R"(SELECT 1 FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C")
 AND lower("Parent folders") = lower($2 COLLATE "C") LIMIT 1)",
                       p)
               .rows() > 0;
}

// Unlike childFolders this takes folders at any depth. pgBelowCondition and addBelow must be given
// the same folder, since one writes the placeholders that the other fills.
std::vector<FolderRecord> PgStore::foldersBelow(const FolderKey& parent) const
{
    PgParams p;
    return readFolders(m_db->query(fmt::format(R"(SELECT {} FROM "Folders" WHERE {} {})", pgFolderColumns(),
                                               pgBelowCondition(parent), kPgFolderKeyOrder),
                                   addBelow(p, parent)));
}

// The drive map's root record is included if there is one, which childFolders leaves out.
std::vector<FolderRecord> PgStore::foldersOfDriveMap(const std::string& driveMap) const
{
    PgParams p;
    return readFolders(
        m_db->query(fmt::format(R"(SELECT {} FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C") {})",
                                pgFolderColumns(), kPgFolderKeyOrder),
                    p.add(driveMap)));
}

// A root record alone is enough to make this true.
bool PgStore::driveMapHasFolders(const std::string& driveMap) const
{
    PgParams p;
    return m_db->query(R"(SELECT 1 FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C") LIMIT 1)",
                       p.add(driveMap))
               .rows() > 0;
}

// The names come from the folder rows and not from the DriveMap table. A drive map without folders
// is therefore missing, and a name that only folders use is present.
std::vector<std::string> PgStore::folderDriveMaps() const
{
    // One spelling per drive map, as SQLite's DISTINCT over a NOCASE column gives.
    PgResult r =
        m_db->query(R"(SELECT min("DriveMap") FROM "Folders" GROUP BY lower("DriveMap") ORDER BY lower("DriveMap"))");
    std::vector<std::string> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back(r.text(row, 0));
    }
    return out;
}

// Takes the root record along with the rest and returns the number of rows deleted. Documents are
// a separate call, deleteDocumentsOfDriveMap.
int64_t PgStore::deleteFoldersOfDriveMap(const std::string& driveMap)
{
    PgParams p;
    return m_db->query(R"(DELETE FROM "Folders" WHERE lower("DriveMap") = lower($1 COLLATE "C"))", p.add(driveMap))
        .affected();
}

} // namespace kiv::catalogue
