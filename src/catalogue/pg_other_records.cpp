// The Thumbnails, FolderCfg, DocCfg, FileExt and SavedSearches tables of the PostgreSQL catalogue.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_store.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

// Stores thumbnails, the folder and document type definitions, the list of file extensions and the
// saved searches. Each group turns result rows into records by column position, so a SELECT list
// and the code reading it must change together. The methods for all tables but Thumbnails call
// requireTable before their own query. Thumbnails are replaced when they exist already, types and
// extensions refuse a duplicate, and a saved search does either as the caller asks.
std::vector<ThumbnailRecord> readThumbnails(const PgResult& r)
{
    std::vector<ThumbnailRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        ThumbnailRecord t;
        t.driveMap = r.text(row, 0);
        t.parentFolders = r.text(row, 1);
        t.folder = r.text(row, 2);
        t.fileName = r.text(row, 3);
        t.size = r.integer(row, 4);
        t.date = r.dateTime(row, 5);
        t.blob = r.bytes(row, 6);
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

// --- Thumbnails --------------------------------------------------------------------------

std::optional<ThumbnailRecord> PgStore::findThumbnail(const DocumentKey& key) const
{
    PgParams p;
    auto found = readThumbnails(m_db->query(
        fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {})", kThumbCols, kPgDocKeyWhere), addDocKey(p, key)));
    if (found.empty()) {
        return std::nullopt;
    }
    // Moving the only record out spares a copy of the picture's bytes; the vector is dropped right
    // after.
    return std::move(found.front());
}

// Inserts the thumbnail or, if the document has one, overwrites its size, date and picture. The
// key columns are not in the update, so the spelling first stored remains.
void PgStore::putThumbnail(const ThumbnailRecord& rec)
{
    PgParams p;
    // The key gives four parameters, $1 to $4, then size is $5, date $6 and the picture $7, in the
    // column order of kThumbCols.
    addDocKey(p, rec.key()).add(rec.size).add(rec.date).addBytes(rec.blob);
    // PostgreSQL accepts this conflict target only if a unique index exists on the same four
    // lowered expressions, so the index and this list must stay alike.
    m_db->query(fmt::format(R"(INSERT INTO "Thumbnails" ({}) VALUES ($1, $2, $3, $4, $5, $6, $7)
 ON CONFLICT (lower("DriveMap"), lower("Parent folders"), lower("Folder"), lower("File name"))
 DO UPDATE SET "Size" = excluded."Size", "Date" = excluded."Date", "Blob" = excluded."Blob")",
                            kThumbCols),
                p);
}

bool PgStore::deleteThumbnail(const DocumentKey& key)
{
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "Thumbnails" WHERE {})", kPgDocKeyWhere), addDocKey(p, key))
               .affected() > 0;
}

// Only thumbnails directly in the folder are read, pictures included; thumbnailEntries gives the
// same rows without loading the pictures.
std::vector<ThumbnailRecord> PgStore::folderThumbnails(const FolderKey& folder) const
{
    PgParams p;
    return readThumbnails(m_db->query(
        fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kThumbCols, kPgFolderKeyWhere, kPgDocKeyOrder),
        addFolderKey(p, folder)));
}

std::vector<ThumbnailRecord> PgStore::thumbnailsBelow(const FolderKey& folder) const
{
    PgParams p;
    return readThumbnails(m_db->query(
        fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kThumbCols, pgBelowCondition(folder), kPgDocKeyOrder),
        addBelow(p, folder)));
}

// Gives keys, sizes and dates without fetching the pictures. The records come back with an empty
// blob, so passing one to putThumbnail would replace the stored picture with nothing.
std::vector<ThumbnailRecord> PgStore::thumbnailEntries(const FolderKey& folder, bool below) const
{
    // The columns of kThumbCols with an empty picture in the place of "Blob", so readThumbnails applies.
    constexpr const char* kEntryCols =
        R"("DriveMap", "Parent folders", "Folder", "File name", "Size", "Date", ''::bytea)";
    PgParams p;
    // The flag chooses between the rows below the folder and those directly in it, and each
    // condition needs its own function to fill in the parameters.
    if (below) {
        return readThumbnails(m_db->query(fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kEntryCols,
                                                      pgBelowCondition(folder), kPgDocKeyOrder),
                                          addBelow(p, folder)));
    }
    return readThumbnails(m_db->query(
        fmt::format(R"(SELECT {} FROM "Thumbnails" WHERE {} {})", kEntryCols, kPgFolderKeyWhere, kPgDocKeyOrder),
        addFolderKey(p, folder)));
}

int64_t PgStore::deleteThumbnailsOfDriveMap(const std::string& driveMap)
{
    PgParams p;
    return m_db->query(R"(DELETE FROM "Thumbnails" WHERE lower("DriveMap") = lower($1 COLLATE "C"))", p.add(driveMap))
        .affected();
}

// --- FolderCfg, DocCfg -------------------------------------------------------------------

namespace {

// Column 0 is the name, whatever that column is called in the table read; the rest follow the
// order in typeSelect.
std::vector<TypeConfigRecord> readTypes(const PgResult& r)
{
    std::vector<TypeConfigRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        TypeConfigRecord t;
        t.typeName = r.text(row, 0);
        t.description = r.text(row, 1);
        t.xmpDefinition = r.text(row, 2);
        t.htmlForm = r.text(row, 3);
        t.xslDoc = r.text(row, 4);
        t.date = r.dateTime(row, 5);
        t.userId = r.text(row, 6);
        out.push_back(std::move(t));
    }
    return out;
}

// The kinds differ in table name and key column. Identifiers cannot be bound as parameters, so
// they are formatted into the text, while values go through placeholders. Callers append their own
// WHERE or ORDER BY.
std::string typeSelect(const detail::TypeTable& t)
{
    return fmt::format(R"(SELECT "{}", "Description", "XMP Definition", "HTMLForm", "XSL Doc", "Date", "UserID"
 FROM "{}")",
                       t.key, t.name);
}

// Leaves out the type name because its place differs. The insert adds it first, so the name is $1
// and these fields $2 to $7; the update adds it last, so the fields are $1 to $6 and the name $7.
PgParams& addTypeFields(PgParams& p, const TypeConfigRecord& rec)
{
    return p.add(rec.description)
        .add(rec.xmpDefinition)
        .add(rec.htmlForm)
        .add(rec.xslDoc)
        .add(rec.date)
        .add(rec.userId);
}

} // namespace

std::optional<TypeConfigRecord> PgStore::findType(TypeKind kind, const std::string& name) const
{
    detail::TypeTable t = detail::typeTable(kind);
    requireTable(t.table);
    PgParams p;
    // The key column is named in the condition as well, so the lookup ignores letter case for
    // either kind.
    auto found = readTypes(
        m_db->query(typeSelect(t) + fmt::format(R"( WHERE lower("{}") = lower($1 COLLATE "C"))", t.key), p.add(name)));
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

std::vector<TypeConfigRecord> PgStore::types(TypeKind kind) const
{
    detail::TypeTable t = detail::typeTable(kind);
    requireTable(t.table);
    return readTypes(m_db->query(typeSelect(t) + fmt::format(R"( ORDER BY lower("{}"))", t.key)));
}

// Reads the full records through types, so the names come in the same order, sorted without regard
// to case. The temporary vector lives until the loop ends, which allows the names to be moved out
// of it.
std::vector<std::string> PgStore::typeNames(TypeKind kind) const
{
    std::vector<std::string> out;
    for (auto& t : types(kind)) {
        out.push_back(std::move(t.typeName));
    }
    return out;
}

void PgStore::insertTypeRecord(TypeKind kind, const TypeConfigRecord& rec)
{
    detail::TypeTable t = detail::typeTable(kind);
    requireTable(t.table);
    // Checked before the statement is built, and reported under the name of the key column for
    // this kind.
    if (rec.typeName.empty()) {
        throw Error(fmt::format("Field '{}' must have a value", t.key));
    }
    PgParams p;
    addTypeFields(p.add(rec.typeName), rec);
    PgResult r = m_db->query(fmt::format(R"(INSERT INTO "{}" ("{}", "Description", "XMP Definition", "HTMLForm",
 "XSL Doc", "Date", "UserID") VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING)",
                                         t.name, t.key),
                             p);
    // No row was added, so the name is taken, perhaps in another letter case.
    if (r.affected() == 0) {
        throw Error(fmt::format("{} {} already exists", t.what, rec.typeName));
    }
}

// Overwrites every field but the name, which serves only to find the row. A name that differs in
// case still matches, and the stored spelling is kept.
void PgStore::updateTypeRecord(TypeKind kind, const TypeConfigRecord& rec)
{
    detail::TypeTable t = detail::typeTable(kind);
    requireTable(t.table);
    PgParams p;
    addTypeFields(p, rec).add(rec.typeName);
    PgResult r = m_db->query(fmt::format(R"(UPDATE "{}" SET "Description" = $1, "XMP Definition" = $2, "HTMLForm" = $3,
 "XSL Doc" = $4, "Date" = $5, "UserID" = $6 WHERE lower("{}") = lower($7 COLLATE "C"))",
                                         t.name, t.key),
                             p);
    // Matched rows count even when nothing in them changes, so zero means that no type has this
    // name.
    if (r.affected() == 0) {
        throw Error(fmt::format("{} {} not found", t.what, rec.typeName));
    }
}

// Returns false when the name is unknown, where updateTypeRecord throws.
bool PgStore::deleteType(TypeKind kind, const std::string& name)
{
    detail::TypeTable t = detail::typeTable(kind);
    requireTable(t.table);
    PgParams p;
    return m_db->query(fmt::format(R"(DELETE FROM "{}" WHERE lower("{}") = lower($1 COLLATE "C"))", t.name, t.key),
                       p.add(name))
               .affected() > 0;
}

// --- FileExt -----------------------------------------------------------------------------

std::vector<FileExtRecord> PgStore::fileExtensions() const
{
    requireTable(Table::FileExt);
    PgResult r =
        m_db->query(R"(SELECT "File extension", "Description" FROM "FileExt" ORDER BY lower("File extension"))");
    std::vector<FileExtRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back({r.text(row, 0), r.text(row, 1)});
    }
    return out;
}

void PgStore::insertFileExtensionRecord(const FileExtRecord& rec)
{
    requireTable(Table::FileExt);
    PgParams p;
    p.add(rec.fileExtension).add(rec.description);
    PgResult r = m_db->query(
        R"(INSERT INTO "FileExt" ("File extension", "Description") VALUES ($1, $2) ON CONFLICT DO NOTHING)", p);
    // The extension is already listed, so the skipped insert is turned into an error for the
    // caller.
    if (r.affected() == 0) {
        throw Error(fmt::format("File extension {} is already excluded", rec.fileExtension));
    }
}

// Matches without regard to letter case and tells by the result whether the extension was listed.
bool PgStore::deleteFileExtensionRecord(const std::string& extension)
{
    requireTable(Table::FileExt);
    PgParams p;
    return m_db->query(R"(DELETE FROM "FileExt" WHERE lower("File extension") = lower($1 COLLATE "C"))",
                       p.add(extension))
               .affected() > 0;
}

// --- SavedSearches -----------------------------------------------------------------------

namespace {

// readSavedSearches takes these five columns by their position, so a new one has to be added in
// both places.
constexpr const char* kSavedSelect = R"(SELECT "Name", "Kind", "Definition", "UserID", "Date" FROM "SavedSearches")";

std::vector<SavedSearchRecord> readSavedSearches(const PgResult& r)
{
    std::vector<SavedSearchRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        SavedSearchRecord s;
        s.name = r.text(row, 0);
        s.kind = r.text(row, 1);
        s.definition = r.text(row, 2);
        s.userId = r.text(row, 3);
        s.date = r.dateTime(row, 4);
        out.push_back(std::move(s));
    }
    return out;
}

// Used for a refused insert and for a rename onto a taken name, so both read alike.
std::string clashMessage(const std::string& name)
{
    return fmt::format("A saved search named {} already exists", name);
}

} // namespace

std::vector<SavedSearchRecord> PgStore::savedSearches() const
{
    requireTable(Table::SavedSearches);
    return readSavedSearches(m_db->query(std::string(kSavedSelect) + R"( ORDER BY lower("Name"))"));
}

std::optional<SavedSearchRecord> PgStore::findSavedSearch(const std::string& name) const
{
    requireTable(Table::SavedSearches);
    PgParams p;
    auto found = readSavedSearches(
        m_db->query(std::string(kSavedSelect) + R"( WHERE lower("Name") = lower($1 COLLATE "C"))", p.add(name)));
    if (found.empty()) {
        return std::nullopt;
    }
    return std::move(found.front());
}

// With replace set, an existing search of the same name is overwritten; without it, the existing
// one stays and the call throws. Names that differ only in case count as the same.
void PgStore::putSavedSearchRecord(const SavedSearchRecord& rec, bool replace)
{
    requireTable(Table::SavedSearches);
    PgParams p;
    p.add(rec.name).add(rec.kind).add(rec.definition).add(rec.userId).add(rec.date);
    // Replacing takes the new record's every field, the spelling of its name included.
    PgResult r = m_db->query(fmt::format(R"(INSERT INTO "SavedSearches" ("Name", "Kind", "Definition", "UserID", "Date")
 VALUES ($1, $2, $3, $4, $5) ON CONFLICT (lower("Name")) {})",
                                         replace ? R"(DO UPDATE SET "Name" = excluded."Name", "Kind" = excluded."Kind",
 "Definition" = excluded."Definition", "UserID" = excluded."UserID", "Date" = excluded."Date")"
                                                 : "DO NOTHING"),
                             p);
    // Happens only without replace, because DO UPDATE counts the row it overwrites as affected.
    if (r.affected() == 0) {
        throw Error(clashMessage(rec.name));
    }
}

// Checks that the old name exists and the new one is free before updating, so that neither case
// reaches the server as a failing or empty update.
void PgStore::renameSavedSearchRecord(const std::string& oldName, const std::string& newName)
{
    requireTable(Table::SavedSearches);
    if (!findSavedSearch(oldName)) {
        throw Error(fmt::format("Saved search {} not found", oldName));
    }
    // The second condition leaves the search being renamed out of the clash test. Renaming Report
    // to report finds nothing and goes on, while renaming Report to Draft when draft exists finds
    // that row and throws.
    PgParams clash;
    clash.add(newName).add(oldName);
    if (m_db->query(
                R"(SELECT 1 FROM "SavedSearches" WHERE lower("Name") = lower($1 COLLATE "C") AND lower("Name") <> lower($2 COLLATE "C"))",
                clash)
            .rows() > 0) {
        throw Error(clashMessage(newName));
    }
    PgParams p;
    p.add(newName).add(oldName);
    // Only the name changes; the definition, user and date stay as they were, unlike a replacement
    // through putSavedSearchRecord.
    m_db->query(R"(UPDATE "SavedSearches" SET "Name" = $1 WHERE lower("Name") = lower($2 COLLATE "C"))", p);
}

// A missing name gives false and no error, unlike in renameSavedSearchRecord.
bool PgStore::deleteSavedSearchRecord(const std::string& name)
{
    requireTable(Table::SavedSearches);
    PgParams p;
    return m_db->query(R"(DELETE FROM "SavedSearches" WHERE lower("Name") = lower($1 COLLATE "C"))", p.add(name))
               .affected() > 0;
}

} // namespace kiv::catalogue
