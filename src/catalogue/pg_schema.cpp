#include "catalogue/pg_schema.h"

#include "catalogue/pg_records.h"
#include "catalogue/schema.h"

#include <fmt/format.h>

namespace kiv::catalogue::detail {

namespace {

// Every text compares byte by byte (COLLATE "C"), so that lower() folds ASCII letters only: keys
// then compare and sort as the SQLite catalogue's NOCASE keys do. Key columns are unique through
// an index over their lower-cased parts; empty key parts are '' (never NULL). "rowid" numbers the
// records of Folders and Documents in the order they were added, as SQLite's rowid does.
//
// The words of a Folders or Documents record live in the record itself: every word of every
// column once (folded, cut, stop words included), each as a lexeme made of the column's letter and
// the word (see pg_records.h). "Words" holds those of the columns the SQLite catalogue indexes and
// "Other words" the rest, as blank-separated text. A GIN index over "Words" answers TEXTSEARCH in
// those columns, also by prefix; it gathers new entries in a pending list and merges them into the
// index in bulk, so that a population adding many words per document pays little for each.
//
// Every search reads the whole pending list: 512 kB keeps that under a millisecond (4 MB cost 3 ms
// a search). A population's merges, though, cost by their number more than by the entries merged
// (each rewrites the last page of every frequent word's list): at a million documents a population
// wrote half as fast again with 4 MB. So the limit is each session's own (gin_pending_list_limit,
// which the indexes leave unset): 512 kB, and while a session gathers the inserts of a population
// 16 MB, a second session of the population merging the lists meanwhile (PgStore::mergeBeside; 4 MB
// when there is none). What is left pending when the population ends is merged then. Both merge
// with kiv_merge_pending_words() (merging needs the owner's rights, which a workstation's role lacks).
constexpr const char* kDriveMapSql = R"(
CREATE TABLE "DriveMap" (
  "DriveMap" text COLLATE "C" NOT NULL CHECK ("DriveMap" <> ''),
  "Path" text COLLATE "C" NOT NULL CHECK ("Path" <> ''),
  "Network Path" text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX "DriveMap_Primary" ON "DriveMap" (lower("DriveMap"));
)";

constexpr const char* kFoldersSql = R"(
CREATE TABLE "Folders" (
  "rowid" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  "DriveMap" text COLLATE "C" NOT NULL CHECK ("DriveMap" <> ''),
  "Parent folders" text COLLATE "C" NOT NULL DEFAULT '',
  "Folder" text COLLATE "C" NOT NULL DEFAULT '',
  "Folder Title" text COLLATE "C" NOT NULL DEFAULT '',
  "Description" text COLLATE "C" NOT NULL DEFAULT '',
  "Keywords" text COLLATE "C" NOT NULL DEFAULT '',
  "Date" text COLLATE "C",
  "Folder type" text COLLATE "C" NOT NULL DEFAULT '',
  "XMP data" text COLLATE "C" NOT NULL DEFAULT '',
  "Owner" text COLLATE "C" NOT NULL DEFAULT '',
  "Words" tsvector NOT NULL DEFAULT '',
  "Other words" text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX "Folders_words" ON "Folders" USING gin ("Words");
CREATE UNIQUE INDEX "Folders_Primary" ON "Folders" (lower("DriveMap"), lower("Parent folders"), lower("Folder"));
CREATE INDEX "FolderTitle" ON "Folders" (lower("Folder Title"));
CREATE INDEX "FolderType" ON "Folders" (lower("Folder type"));
CREATE INDEX "ParentFolders" ON "Folders" (lower("Parent folders"));
)";

constexpr const char* kDocumentsSql = R"(
CREATE TABLE "Documents" (
  "rowid" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  "DriveMap" text COLLATE "C" NOT NULL DEFAULT '',
  "Parent folders" text COLLATE "C" NOT NULL DEFAULT '',
  "Folder" text COLLATE "C" NOT NULL DEFAULT '',
  "File name" text COLLATE "C" NOT NULL DEFAULT '',
  "Document Type" text COLLATE "C" NOT NULL DEFAULT '',
  "Title" text COLLATE "C" NOT NULL DEFAULT '',
  "Author" text COLLATE "C" NOT NULL DEFAULT '',
  "Subject" text COLLATE "C" NOT NULL DEFAULT '',
  "Category" text COLLATE "C" NOT NULL DEFAULT '',
  "Description" text COLLATE "C" NOT NULL DEFAULT '',
  "Annotation" text COLLATE "C" NOT NULL DEFAULT '',
  "Description writer" text COLLATE "C" NOT NULL DEFAULT '',
  "Keywords" text COLLATE "C" NOT NULL DEFAULT '',
  "Filedate" text COLLATE "C",
  "Publisher" text COLLATE "C" NOT NULL DEFAULT '',
  "XMP data" text COLLATE "C" NOT NULL DEFAULT '',
  "File size" bigint NOT NULL DEFAULT 0,
  "NoOfPages" bigint NOT NULL DEFAULT 0,
  "Checked by" text COLLATE "C" NOT NULL DEFAULT '',
  "Date checked" text COLLATE "C",
  "Status" text COLLATE "C" NOT NULL DEFAULT '',
  "Words" tsvector NOT NULL DEFAULT '',
  "Other words" text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE INDEX "Documents_words" ON "Documents" USING gin ("Words");
CREATE UNIQUE INDEX "Documents_Primary" ON "Documents"
  (lower("DriveMap"), lower("Parent folders"), lower("Folder"), lower("File name"));
CREATE INDEX "DocumentStatus" ON "Documents" (lower("Status")) WHERE "Status" <> '';
)";

constexpr const char* kThumbnailsSql = R"(
CREATE TABLE "Thumbnails" (
  "DriveMap" text COLLATE "C" NOT NULL DEFAULT '',
  "Parent folders" text COLLATE "C" NOT NULL DEFAULT '',
  "Folder" text COLLATE "C" NOT NULL DEFAULT '',
  "File name" text COLLATE "C" NOT NULL DEFAULT '',
  "Size" bigint NOT NULL DEFAULT 0,
  "Date" text COLLATE "C",
  "Blob" bytea
);
CREATE UNIQUE INDEX "Thumbnails_Primary" ON "Thumbnails"
  (lower("DriveMap"), lower("Parent folders"), lower("Folder"), lower("File name"));
)";

constexpr const char* kUsersSql = R"(
CREATE TABLE "users" (
  "UserKey" bytea NOT NULL PRIMARY KEY,
  "NameKey" bytea NOT NULL,
  "Nonce" bytea NOT NULL,
  "Record" bytea NOT NULL
);
CREATE UNIQUE INDEX "User_Name" ON "users" ("NameKey");
)";

// FolderCfg and DocCfg differ only in the name of their key column.
std::string typeTableSql(const char* table, const char* key)
{
    return fmt::format(R"(
CREATE TABLE "{0}" (
  "{1}" text COLLATE "C" NOT NULL CHECK ("{1}" <> ''),
  "Description" text COLLATE "C" NOT NULL DEFAULT '',
  "XMP Definition" text COLLATE "C" NOT NULL DEFAULT '',
  "HTMLForm" text COLLATE "C" NOT NULL DEFAULT '',
  "XSL Doc" text COLLATE "C" NOT NULL DEFAULT '',
  "Date" text COLLATE "C",
  "UserID" text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX "{0}_Primary" ON "{0}" (lower("{1}"));
)",
                       table, key);
}

constexpr const char* kFileExtSql = R"(
CREATE TABLE "FileExt" (
  "File extension" text COLLATE "C" NOT NULL,
  "Description" text COLLATE "C" NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX "FileExt_Primary" ON "FileExt" (lower("File extension"));
)";

constexpr const char* kSavedSearchesSql = R"(
CREATE TABLE "SavedSearches" (
  "Name" text COLLATE "C" NOT NULL CHECK ("Name" <> ''),
  "Kind" text COLLATE "C" NOT NULL,
  "Definition" text COLLATE "C" NOT NULL,
  "UserID" text COLLATE "C" NOT NULL DEFAULT '',
  "Date" text COLLATE "C"
);
CREATE UNIQUE INDEX "SavedSearches_Primary" ON "SavedSearches" (lower("Name"));
)";

std::string tableSql(Table t)
{
    switch (t) {
    case Table::DriveMap:
        return kDriveMapSql;
    case Table::Folders:
        return kFoldersSql;
    case Table::Documents:
        return kDocumentsSql;
    case Table::Thumbnails:
        return kThumbnailsSql;
    case Table::Users:
        return kUsersSql;
    case Table::FolderCfg:
        return typeTableSql("FolderCfg", "FolderType");
    case Table::DocCfg:
        return typeTableSql("DocCfg", "DocumentType");
    case Table::FileExt:
        return kFileExtSql;
    case Table::SavedSearches:
        return kSavedSearchesSql;
    }
    return {};
}

constexpr Table kAllTables[] = {Table::Users,     Table::DriveMap,   Table::Folders,
                                Table::Documents, Table::Thumbnails, Table::FolderCfg,
                                Table::DocCfg,    Table::FileExt,    Table::SavedSearches};

// The catalogue's activity log: one row per entry, in the order written ("Seq"), by day
// ("YYYYMMDD"), each entry as a line of a day file holds it ("YYYY-MM-DD HH:MM:SS: text").
constexpr const char* kActivityLogSql = R"(
CREATE TABLE IF NOT EXISTS "ActivityLog" (
  "Seq" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  "Day" text COLLATE "C" NOT NULL,
  "Entry" text COLLATE "C" NOT NULL
);
CREATE INDEX IF NOT EXISTS "ActivityLog_Day" ON "ActivityLog" ("Day", "Seq");
)";

// Two catalogues on one server may be installed at the same time: a role made by the other one
// in between is no failure.
constexpr const char* kRolesSql = R"(
DO $$
BEGIN
  CREATE ROLE kiv_admin NOLOGIN;
EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
END $$;
DO $$
BEGIN
  CREATE ROLE kiv_user NOLOGIN;
EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL;
END $$;
)";

// The rights of each role in the current schema (the schema's name is quoted by the server).
constexpr const char* kGrantsSql = R"(
DO $$
BEGIN
  EXECUTE format('GRANT USAGE ON SCHEMA %I TO kiv_admin, kiv_user', current_schema());
END $$;
GRANT SELECT, INSERT, UPDATE, DELETE ON "meta", "DriveMap", "Folders", "Documents", "Thumbnails", "users",
  "FolderCfg", "DocCfg", "FileExt", "SavedSearches", "ActivityLog" TO kiv_admin;
GRANT SELECT ON "meta", "DriveMap", "users", "FolderCfg", "DocCfg", "FileExt" TO kiv_user;
GRANT SELECT, INSERT, UPDATE, DELETE ON "Folders", "Documents", "Thumbnails", "SavedSearches" TO kiv_user;
GRANT SELECT, INSERT, DELETE ON "ActivityLog" TO kiv_user;
)";

// What a population runs when it ends: the pending entries of both word indexes merged into them,
// with the rights of the catalogue's owner. The function is the schema's own, and names its
// indexes with the schema; it takes nothing from its caller.
constexpr const char* kMergeFunctionSql = R"(
DO $do$
BEGIN
  EXECUTE format($f$CREATE OR REPLACE FUNCTION %1$I.kiv_merge_pending_words() RETURNS bigint
 LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, pg_temp
 AS $b$SELECT pg_catalog.gin_clean_pending_list(%2$L::pg_catalog.regclass)
 + pg_catalog.gin_clean_pending_list(%3$L::pg_catalog.regclass)$b$$f$,
    current_schema(), format('%I.%I', current_schema(), 'Folders_words'),
    format('%I.%I', current_schema(), 'Documents_words'));
END $do$;
REVOKE ALL ON FUNCTION kiv_merge_pending_words() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION kiv_merge_pending_words() TO kiv_admin, kiv_user;
)";

} // namespace

bool pgTableExists(PgConnection& db, const char* name)
{
    PgParams p;
    p.add(name);
    return db.query("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = $1", p)
               .rows() > 0;
}

namespace {

// True when table of the current schema has a column of that name.
bool columnExists(PgConnection& db, const char* table, const char* column)
{
    PgParams p;
    p.add(table).add(column);
    return db.query(R"(SELECT 1 FROM pg_catalog.pg_attribute a
 JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
 WHERE n.nspname = current_schema() AND c.relname = $1 AND a.attname = $2 AND NOT a.attisdropped)",
                    p)
               .rows() > 0;
}

// True when the current schema holds every table of a catalogue, with both word columns in Folders
// and Documents, no word table of an earlier version, the merge function and no reloption on the
// word indexes: opening it then needs no rights beyond those of its role. One statement, as every
// opening of the catalogue asks it: a statement apart for each check made `kiv docs` on a server
// half a millisecond slower (14.8 instead of 14.3 ms).
bool schemaComplete(PgConnection& db)
{
    PgParams p;
    p.add(R"({"meta","DriveMap","Folders","Documents","Thumbnails","users","FolderCfg","DocCfg","FileExt",)"
          R"("SavedSearches","ActivityLog"})");
    return db.query(R"(SELECT
 (SELECT count(*) FROM pg_catalog.pg_tables WHERE schemaname = current_schema() AND tablename = ANY ($1::text[])) = 11
 AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_schema()
   AND tablename IN ('Folders_words', 'Documents_words'))
 AND (SELECT count(*) FROM pg_catalog.pg_attribute a
   JOIN pg_catalog.pg_class c ON c.oid = a.attrelid JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE n.nspname = current_schema() AND c.relkind = 'r' AND c.relname IN ('Folders', 'Documents')
   AND a.attname = 'Other words' AND NOT a.attisdropped) = 2
 AND EXISTS (SELECT 1 FROM pg_catalog.pg_proc f JOIN pg_catalog.pg_namespace n ON n.oid = f.pronamespace
   WHERE n.nspname = current_schema() AND f.proname = 'kiv_merge_pending_words')
 AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace s ON s.oid = c.relnamespace
   WHERE s.nspname = current_schema() AND c.relname IN ('Folders_words', 'Documents_words')
   AND c.reloptions IS NOT NULL))",
                    p)
               .text(0, 0) == "t";
}

// A catalogue installed when the words of Folders and Documents lay in tables of their own
// ("Folders_words", "Documents_words", a row per word) gets the "Words" column and its index; one
// installed when "Words" held the words of every column gets "Other words". Either way the word
// columns are filled again from the records, and the old word table goes.
void addWordColumns(PgConnection& db, Table table)
{
    const char* name = tableName(table);
    const std::string oldWords = fmt::format("{}_words", name);
    bool refill = false;
    if (pgTableExists(db, oldWords.c_str())) {
        db.exec(fmt::format(R"(DROP TABLE "{1}";
ALTER TABLE "{0}" ADD COLUMN "Words" tsvector NOT NULL DEFAULT '';
CREATE INDEX "{1}" ON "{0}" USING gin ("Words");)",
                            name, oldWords));
        refill = true;
    }
    if (!columnExists(db, name, "Other words")) {
        db.exec(fmt::format(R"(ALTER TABLE "{}" ADD COLUMN "Other words" text COLLATE "C" NOT NULL DEFAULT '')", name));
        refill = true;
    }
    if (refill) {
        pgRebuildWords(db, table);
    }
}

} // namespace

void pgInstallSchema(PgConnection& db)
{
    if (schemaComplete(db)) {
        return;
    }
    db.exec("BEGIN");
    try {
        db.exec(R"(CREATE TABLE IF NOT EXISTS "meta" ("Key" text COLLATE "C" NOT NULL PRIMARY KEY,
 "Value" text COLLATE "C" NOT NULL))");
        PgParams version;
        version.add(std::to_string(kSchemaVersion));
        db.query(R"(INSERT INTO "meta" ("Key", "Value") VALUES ('schema_version', $1) ON CONFLICT DO NOTHING)",
                 version);
        for (Table t : kAllTables) {
            if (pgTableExists(db, tableName(t))) {
                continue;
            }
            try {
                db.exec(tableSql(t));
            } catch (const Error& e) {
                throw Error(fmt::format("Cannot create table {}: {}", tableName(t), e.what()));
            }
        }
        addWordColumns(db, Table::Folders);
        addWordColumns(db, Table::Documents);
        db.exec(kActivityLogSql);
        db.exec(kRolesSql);
        db.exec(kGrantsSql);
        // Indexes made when the pending-list limit was theirs leave it to the sessions.
        db.exec(R"(ALTER INDEX "Folders_words" RESET (gin_pending_list_limit);
ALTER INDEX "Documents_words" RESET (gin_pending_list_limit);)");
        db.exec(kMergeFunctionSql);
        db.exec("COMMIT");
    } catch (...) {
        db.exec("ROLLBACK");
        throw;
    }
}

} // namespace kiv::catalogue::detail
