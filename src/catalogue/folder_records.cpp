// The Folders table of the SQLite catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/gathered_inserts.h"
#include "catalogue/record_columns.h"
#include "catalogue/word_index_upkeep.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

// Stores and looks up Folders rows, the tree of each drive map, and keeps their word index entries
// in step. The tree is held in the keys: a child's Parent folders is the path of its parent, and
// the root record of a drive map has both Parent folders and Folder empty. Inserts index the new
// row after writing it, while updates and deletes first fetch the old rowid and words. Plain new
// folders may be gathered in the shared m_impl and written later in a batch.
std::vector<FolderRecord> readFolders(Query& q)
{
    std::vector<FolderRecord> out;
    while (q.step()) {
        out.push_back(readFolder(q));
    }
    return out;
}

// Captures key by reference, so the result must not outlive the key it was made from.
BindWhere folderKeyBinder(const FolderKey& key)
{
    return [&key](Query& q) { bindFolderKey(q, key); };
}

// Called by insertFolder and updateFolder before they touch the database. insertFolderRow doesn't
// check this itself, so a direct caller has to see to it.
void requireDriveMap(const FolderRecord& rec)
{
    if (rec.driveMap.empty()) {
        throw Error("Field 'Drive' must have a value");
    }
}

} // namespace

std::optional<FolderRecord> Catalogue::findFolder(const FolderKey& key) const
{
    static const std::string sql =
        fmt::format(R"(SELECT {} FROM "Folders" WHERE {})", folderColumnList(), kFolderKeyWhere);
    Query q(*m_impl->db, sql);
    bindFolderKey(q, key);
    if (!q.step()) {
        return std::nullopt;
    }
    return readFolder(q);
}

void detail::insertFolderRow(Db& db, const FolderRecord& rec)
{
    static const std::string sql =
        fmt::format(R"(INSERT INTO "Folders" ({}) VALUES ({}))", folderColumnList(), valueList(folderRecordColumns()));
    Query q(db, sql);
    bindFolder(q, rec);
    runWrite(q, [&] { return fmt::format("Folder {} already exists in the catalogue", showFolderKey(rec.key())); });
    // lastInsertRowid must be taken before any other insert on this connection, or the words would
    // be filed under another row.
    wordsAdd(db, folderWords(), db.lastInsertRowid(), wordViews(rec));
}

void Catalogue::insertFolder(const FolderRecord& rec)
{
    requireDriveMap(rec);
    // Only records without further values can be gathered; others are written at once. A gathered
    // folder may reach the table only with a later write, unless add returns true here.
    if (m_impl->gathers() && holdsOnlyKeyAndDate(rec)) {
        if (m_impl->gathered.add(rec)) {
            m_impl->gathered.write(*m_impl->db);
        }
        return;
    }
    insertFolderRow(*m_impl->db, rec); // its statement writes what was gathered first
}

void Catalogue::updateFolder(const FolderKey& oldKey, const FolderRecord& rec)
{
    requireDriveMap(rec);
    // Fetched before the UPDATE overwrites the values the index entries were made from. The rowid
    // then identifies the row even when rec has a new key. Rows of subfolders and documents aren't
    // changed here, so they keep the old path.
    auto old = wordsRow(*m_impl->db, folderWords(), kFolderKeyWhere, folderKeyBinder(oldKey));
    if (!old) {
        throw Error(fmt::format("Folder {} is not in the catalogue", showFolderKey(oldKey)));
    }
    static const std::string sql =
        fmt::format(R"(UPDATE "Folders" SET {} WHERE rowid = ?)", setList(folderRecordColumns()));
    Query q(*m_impl->db, sql);
    bindFolder(q, rec);
    // Parameters 1 to 10 are the columns of the SET list, so the rowid is the eleventh; a new
    // record column shifts it.
    q.bind(11, old->first);
    runWrite(q, [&] { return fmt::format("Folder {} already exists in the catalogue", showFolderKey(rec.key())); });
    wordsReplace(*m_impl->db, folderWords(), old->first, old->second, wordValues(rec));
}

bool Catalogue::deleteFolder(const FolderKey& key)
{
    // Looked up first both to answer false for an unknown folder and to have its words for
    // wordsRemove once the row is gone.
    auto old = wordsRow(*m_impl->db, folderWords(), kFolderKeyWhere, folderKeyBinder(key));
    if (!old) {
        return false;
    }
    Query q(*m_impl->db, R"(DELETE FROM "Folders" WHERE rowid = ?)");
    q.bind(1, old->first).run();
    wordsRemove(*m_impl->db, folderWords(), old->first, old->second);
    return true;
}

std::vector<FolderRecord> Catalogue::childFolders(const FolderKey& parent) const
{
    // Top-level folders and the root record share an empty Parent folders, so the root needs the
    // extra condition on Folder; without it the drive map's root would be listed as its own child.
    if (parent.isRoot()) {
        Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ''
 AND "Folder" <> '' {})",
                                         folderColumnList(), kFolderKeyOrder));
        q.bind(1, parent.driveMap);
        return readFolders(q);
    }
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ? {})",
                                     folderColumnList(), kFolderKeyOrder));
    // Direct children only: with Parent folders A and Folder B the children have Parent folders
    // A\B, while a grandchild has A\B\C and doesn't match.
    q.bind(1, parent.driveMap).bind(2, parent.path());
    return readFolders(q);
}

// Makes the same root distinction as childFolders, so the two agree, but stops at the first row
// found instead of reading records.
bool Catalogue::hasChildFolders(const FolderKey& parent) const
{
    if (parent.isRoot()) {
        Query q(*m_impl->db,
                R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = '' AND "Folder" <> '' LIMIT 1)");
        q.bind(1, parent.driveMap);
        return q.step();
    }
    Query q(*m_impl->db, R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? AND "Parent folders" = ? LIMIT 1)");
    q.bind(1, parent.driveMap).bind(2, parent.path());
    return q.step();
}

std::vector<FolderRecord> Catalogue::foldersBelow(const FolderKey& parent) const
{
    // The condition varies with parent, so the text is built on each call, and bindBelow must be
    // given the same parent.
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Folders" WHERE {} {})", folderColumnList(),
                                     belowCondition(parent), kFolderKeyOrder));
    bindBelow(q, parent);
    return readFolders(q);
}

// Includes the root record, as nothing is asked of Folder.
std::vector<FolderRecord> Catalogue::foldersOfDriveMap(const std::string& driveMap) const
{
    Query q(*m_impl->db,
            fmt::format(R"(SELECT {} FROM "Folders" WHERE "DriveMap" = ? {})", folderColumnList(), kFolderKeyOrder));
    q.bind(1, driveMap);
    return readFolders(q);
}

// A root record alone is enough for true.
bool Catalogue::driveMapHasFolders(const std::string& driveMap) const
{
    Query q(*m_impl->db, R"(SELECT 1 FROM "Folders" WHERE "DriveMap" = ? LIMIT 1)");
    q.bind(1, driveMap);
    return q.step();
}

// Names come from the Folders rows, not from the drive map records: a drive map without folders is
// missing here, and a name that only folders use is included.
std::vector<std::string> Catalogue::folderDriveMaps() const
{
    std::vector<std::string> out;
    Query q(*m_impl->db, R"(SELECT DISTINCT "DriveMap" FROM "Folders" ORDER BY "DriveMap")");
    while (q.step()) {
        out.push_back(q.text(0));
    }
    return out;
}

int64_t Catalogue::deleteFoldersOfDriveMap(const std::string& driveMap)
{
    // Done before the DELETE, since the condition finds the index entries through rows that are
    // about to go. The Documents rows of the drive map aren't touched.
    wordsRemoveWhere(*m_impl->db, folderWords(), R"("DriveMap" = ?)", [&driveMap](Query& q) { q.bind(1, driveMap); });
    Query q(*m_impl->db, R"(DELETE FROM "Folders" WHERE "DriveMap" = ?)");
    q.bind(1, driveMap).run();
    return q.changes();
}

} // namespace kiv::catalogue
