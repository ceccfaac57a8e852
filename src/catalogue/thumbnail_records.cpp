// The Thumbnails table of the SQLite catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

// The four key columns pick out a single row, so one step settles the answer: no row gives
// nullopt, and a row is read in the column order of kThumbCols.
std::optional<ThumbnailRecord> Catalogue::findThumbnail(const DocumentKey& key) const
{
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? AND "File name" = ?)",
                                     kThumbCols));
    bindDocKey(q, key);
    if (!q.step()) {
        return std::nullopt;
    }
    return readThumbnail(q);
}

// One upsert covers both insert and replace. On a clash of the four key columns only Size, Date
// and Blob are overwritten, so the stored row keeps the key spelling it already had. SQLite
// accepts the conflict target only while a primary key or unique index covers exactly these four
// columns.
void Catalogue::putThumbnail(const ThumbnailRecord& rec)
{
    Query q(*m_impl->db, fmt::format(R"(INSERT INTO "Thumbnails" ({}) VALUES (?, ?, ?, ?, ?, ?, ?)
 ON CONFLICT ("DriveMap", "Parent folders", "Folder", "File name")
 DO UPDATE SET "Size" = excluded."Size", "Date" = excluded."Date", "Blob" = excluded."Blob")",
                                     kThumbCols));
    // Values are bound by position, so this order must match that of the columns in kThumbCols.
    q.bind(1, rec.driveMap).bind(2, rec.parentFolders).bind(3, rec.folder).bind(4, rec.fileName);
    q.bind(5, rec.size).bind(6, rec.date).bindBlob(7, rec.blob.data(), rec.blob.size());
    q.run();
}

bool Catalogue::deleteThumbnail(const DocumentKey& key)
{
    Query q(*m_impl->db, R"(DELETE FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ? AND "Folder" = ?
 AND "File name" = ?)");
    bindDocKey(q, key);
    q.run();
    // The statement's row count tells the two outcomes apart: 0 means the document had no
    // thumbnail.
    return q.changes() > 0;
}

std::vector<ThumbnailRecord> Catalogue::folderThumbnails(const FolderKey& folder) const
{
    std::vector<ThumbnailRecord> out;
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE "DriveMap" = ? AND "Parent folders" = ?
 AND "Folder" = ? {})",
                                     kThumbCols, kDocKeyOrder));
    bindFolderKey(q, folder);
    while (q.step()) {
        out.push_back(readThumbnail(q));
    }
    return out;
}

std::vector<ThumbnailRecord> Catalogue::thumbnailsBelow(const FolderKey& folder) const
{
    std::vector<ThumbnailRecord> out;
    // The condition text and bindBelow must be given the same folder, so that the placeholders in
    // the text and the values bound to them agree.
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kThumbCols, belowCondition(folder),
                                     kDocKeyOrder));
    bindBelow(q, folder);
    while (q.step()) {
        out.push_back(readThumbnail(q));
    }
    return out;
}

// Lists thumbnails without loading their images: each returned record has its key, Size and Date
// but an empty blob. With below it takes the folders under folder, otherwise the folder's own.
std::vector<ThumbnailRecord> Catalogue::thumbnailEntries(const FolderKey& folder, bool below) const
{
    // The columns of kThumbCols with an empty blob in the place of "Blob", so readThumbnail applies.
    constexpr const char* kEntryCols = R"("DriveMap", "Parent folders", "Folder", "File name", "Size", "Date", X'')";
    const std::string where = below ? belowCondition(folder) : std::string(kFolderKeyWhere);
    Query q(*m_impl->db, fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kEntryCols, where, kDocKeyOrder));
    // This must branch as the choice of where did, since each binder fills the placeholders of its
    // own condition.
    if (below) {
        bindBelow(q, folder);
    } else {
        bindFolderKey(q, folder);
    }
    std::vector<ThumbnailRecord> out;
    while (q.step()) {
        out.push_back(readThumbnail(q));
    }
    return out;
}

int64_t Catalogue::deleteThumbnailsOfDriveMap(const std::string& driveMap)
{
    Query q(*m_impl->db, R"(DELETE FROM "Thumbnails" WHERE "DriveMap" = ?)");
    q.bind(1, driveMap).run();
    return q.changes();
}

} // namespace kiv::catalogue
