#include "catalogue/schema.h"

#include "util/error.h"

#include <fmt/format.h>

namespace kiv::catalogue::detail {

namespace {

// The word index tables are external-content FTS5 tables over a view that renames the columns.
// They keep column numbers but no positions or column sizes (searches need neither) and collect
// up to 8 MB of new words in memory before writing a segment, which makes bulk inserts cheaper.
// Segments are merged once eight of a size have piled up (the default is four): a population
// run writes many segments in one transaction, and merging in larger steps rewrites each word
// fewer times; searches stay as fast.
// The catalogue keeps them in step itself (see catalogue.cpp), not through triggers: an FTS5
// table written from a trigger flushes its pending words at every statement, which makes bulk
// inserts several times slower.
//
// Key columns compare ignoring case; empty key parts are stored as '' (never NULL) so that
// the unique indexes hold.
constexpr const char* kDriveMapSql = R"(
CREATE TABLE "DriveMap" (
  "DriveMap" TEXT NOT NULL COLLATE NOCASE PRIMARY KEY CHECK ("DriveMap" <> ''),
  "Path" TEXT NOT NULL CHECK ("Path" <> ''),
  "Network Path" TEXT NOT NULL DEFAULT ''
);
)";

constexpr const char* kFoldersSql = R"(
CREATE TABLE "Folders" (
  "DriveMap" TEXT NOT NULL COLLATE NOCASE CHECK ("DriveMap" <> ''),
  "Parent folders" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Folder" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Folder Title" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Description" TEXT NOT NULL DEFAULT '',
  "Keywords" TEXT NOT NULL DEFAULT '',
  "Date" TEXT,
  "Folder type" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "XMP data" TEXT NOT NULL DEFAULT '',
  "Owner" TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX "Folders_Primary" ON "Folders" ("DriveMap", "Parent folders", "Folder");
CREATE INDEX "FolderTitle" ON "Folders" ("Folder Title");
CREATE INDEX "FolderType" ON "Folders" ("Folder type");
CREATE INDEX "ParentFolders" ON "Folders" ("Parent folders");
CREATE VIEW "Folders_words_content" AS SELECT rowid AS "rid",
  "Parent folders" AS parentfolders, "Folder" AS folder, "Folder Title" AS foldertitle,
  "Description" AS description, "Keywords" AS keywords, "XMP data" AS xmpdata, "Owner" AS owner
  FROM "Folders";
CREATE VIRTUAL TABLE "Folders_words" USING fts5(
  parentfolders, folder, foldertitle, description, keywords, xmpdata, owner,
  content='Folders_words_content', content_rowid='rid', tokenize='kiv', detail='column', columnsize=0);
INSERT INTO "Folders_words" ("Folders_words", rank) VALUES ('hashsize', 8388608);
INSERT INTO "Folders_words" ("Folders_words", rank) VALUES ('automerge', 8);
)";

constexpr const char* kDocumentsSql = R"(
CREATE TABLE "Documents" (
  "DriveMap" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Parent folders" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Folder" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "File name" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Document Type" TEXT NOT NULL DEFAULT '',
  "Title" TEXT NOT NULL DEFAULT '',
  "Author" TEXT NOT NULL DEFAULT '',
  "Subject" TEXT NOT NULL DEFAULT '',
  "Category" TEXT NOT NULL DEFAULT '',
  "Description" TEXT NOT NULL DEFAULT '',
  "Annotation" TEXT NOT NULL DEFAULT '',
  "Description writer" TEXT NOT NULL DEFAULT '',
  "Keywords" TEXT NOT NULL DEFAULT '',
  "Filedate" TEXT,
  "Publisher" TEXT NOT NULL DEFAULT '',
  "XMP data" TEXT NOT NULL DEFAULT '',
  "File size" INTEGER NOT NULL DEFAULT 0,
  "NoOfPages" INTEGER NOT NULL DEFAULT 0,
  "Checked by" TEXT NOT NULL DEFAULT '',
  "Date checked" TEXT,
  "Status" TEXT NOT NULL DEFAULT ''
);
CREATE UNIQUE INDEX "Documents_Primary" ON "Documents" ("DriveMap", "Parent folders", "Folder", "File name");
CREATE INDEX "DocumentStatus" ON "Documents" ("Status" COLLATE NOCASE) WHERE "Status" <> '';
CREATE VIEW "Documents_words_content" AS SELECT rowid AS "rid",
  "File name" AS filename, "Title" AS title, "Subject" AS subject, "Category" AS category, "Author" AS author,
  "Description" AS description, "Keywords" AS keywords, "Annotation" AS annotation, "XMP data" AS xmpdata
  FROM "Documents";
CREATE VIRTUAL TABLE "Documents_words" USING fts5(
  filename, title, subject, category, author, description, keywords, annotation, xmpdata,
  content='Documents_words_content', content_rowid='rid', tokenize='kiv', detail='column', columnsize=0);
INSERT INTO "Documents_words" ("Documents_words", rank) VALUES ('hashsize', 8388608);
INSERT INTO "Documents_words" ("Documents_words", rank) VALUES ('automerge', 8);
)";

constexpr const char* kThumbnailsSql = R"(
CREATE TABLE "Thumbnails" (
  "DriveMap" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Parent folders" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Folder" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "File name" TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  "Size" INTEGER NOT NULL DEFAULT 0,
  "Date" TEXT,
  "Blob" BLOB
);
CREATE UNIQUE INDEX "Thumbnails_Primary" ON "Thumbnails" ("DriveMap", "Parent folders", "Folder", "File name");
)";

// Users are sealed record by record: UserKey and NameKey are keyed hashes of the upper-cased
// UserID and of the UserName; Record is the sealed record.
constexpr const char* kUsersSql = R"(
CREATE TABLE "users" (
  "UserKey" BLOB NOT NULL PRIMARY KEY,
  "NameKey" BLOB NOT NULL,
  "Nonce" BLOB NOT NULL,
  "Record" BLOB NOT NULL
);
CREATE UNIQUE INDEX "User_Name" ON "users" ("NameKey");
)";

constexpr const char* kFolderCfgSql = R"(
CREATE TABLE "FolderCfg" (
  "FolderType" TEXT NOT NULL COLLATE NOCASE PRIMARY KEY CHECK ("FolderType" <> ''),
  "Description" TEXT NOT NULL DEFAULT '',
  "XMP Definition" TEXT NOT NULL DEFAULT '',
  "HTMLForm" TEXT NOT NULL DEFAULT '',
  "XSL Doc" TEXT NOT NULL DEFAULT '',
  "Date" TEXT,
  "UserID" TEXT NOT NULL DEFAULT ''
);
)";

constexpr const char* kDocCfgSql = R"(
CREATE TABLE "DocCfg" (
  "DocumentType" TEXT NOT NULL COLLATE NOCASE PRIMARY KEY CHECK ("DocumentType" <> ''),
  "Description" TEXT NOT NULL DEFAULT '',
  "XMP Definition" TEXT NOT NULL DEFAULT '',
  "HTMLForm" TEXT NOT NULL DEFAULT '',
  "XSL Doc" TEXT NOT NULL DEFAULT '',
  "Date" TEXT,
  "UserID" TEXT NOT NULL DEFAULT ''
);
)";

constexpr const char* kFileExtSql = R"(
CREATE TABLE "FileExt" (
  "File extension" TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
  "Description" TEXT NOT NULL DEFAULT ''
);
)";

// Saved searches: Name is the key (letter case ignored); Kind lets a list show what each one
// searches without reading its Definition.
constexpr const char* kSavedSearchesSql = R"(
CREATE TABLE "SavedSearches" (
  "Name" TEXT NOT NULL COLLATE NOCASE PRIMARY KEY CHECK ("Name" <> ''),
  "Kind" TEXT NOT NULL,
  "Definition" TEXT NOT NULL,
  "UserID" TEXT NOT NULL DEFAULT '',
  "Date" TEXT
);
)";

const char* tableSql(Table t)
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
        return kFolderCfgSql;
    case Table::DocCfg:
        return kDocCfgSql;
    case Table::FileExt:
        return kFileExtSql;
    case Table::SavedSearches:
        return kSavedSearchesSql;
    }
    return "";
}

} // namespace

const std::vector<ColumnInfo>& folderColumns()
{
    static const std::vector<ColumnInfo> cols = {{"DriveMap", ""},
                                                 {"Parent folders", "parentfolders"},
                                                 {"Folder", "folder"},
                                                 {"Folder Title", "foldertitle"},
                                                 {"Description", "description"},
                                                 {"Keywords", "keywords"},
                                                 {"Date", ""},
                                                 {"Folder type", ""},
                                                 {"XMP data", "xmpdata"},
                                                 {"Owner", "owner"}};
    return cols;
}

const std::vector<ColumnInfo>& documentColumns()
{
    static const std::vector<ColumnInfo> cols = {{"DriveMap", ""},
                                                 {"Parent folders", ""},
                                                 {"Folder", ""},
                                                 {"File name", "filename"},
                                                 {"Document Type", ""},
                                                 {"Title", "title"},
                                                 {"Author", "author"},
                                                 {"Subject", "subject"},
                                                 {"Category", "category"},
                                                 {"Description", "description"},
                                                 {"Annotation", "annotation"},
                                                 {"Description writer", ""},
                                                 {"Keywords", "keywords"},
                                                 {"Filedate", ""},
                                                 {"Publisher", ""},
                                                 {"XMP data", "xmpdata"},
                                                 {"File size", ""},
                                                 {"NoOfPages", ""},
                                                 {"Checked by", ""},
                                                 {"Date checked", ""},
                                                 {"Status", ""}};
    return cols;
}

bool tableExists(Db& db, const char* name)
{
    Query q(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ? COLLATE NOCASE");
    q.bind(1, name);
    return q.step();
}

void createTable(Db& db, Table table)
{
    if (tableExists(db, tableName(table))) {
        return;
    }
    try {
        db.exec(tableSql(table));
    } catch (const Error& e) {
        throw Error(fmt::format("Cannot create table {}: {}", tableName(table), e.what()));
    }
}

void createMeta(Db& db)
{
    db.exec(R"(CREATE TABLE IF NOT EXISTS "meta" ("Key" TEXT NOT NULL PRIMARY KEY, "Value" TEXT NOT NULL))");
    setMetaValue(db, "schema_version", std::to_string(kSchemaVersion));
}

std::optional<std::string> metaValue(Db& db, const std::string& key)
{
    Query q(db, R"(SELECT "Value" FROM "meta" WHERE "Key" = ?)");
    q.bind(1, key);
    if (!q.step()) {
        return std::nullopt;
    }
    return q.text(0);
}

void setMetaValue(Db& db, const std::string& key, const std::string& value)
{
    Query q(
        db,
        R"(INSERT INTO "meta" ("Key", "Value") VALUES (?, ?) ON CONFLICT ("Key") DO UPDATE SET "Value" = excluded."Value")");
    q.bind(1, key).bind(2, value).run();
}

int readSchemaVersion(Db& db)
{
    if (!tableExists(db, "meta")) {
        return 0;
    }
    auto v = metaValue(db, "schema_version");
    return v ? std::atoi(v->c_str()) : 0;
}

void migrate(Db& db, int fromVersion)
{
    // steps[i] takes a file of version i + 1 to version i + 2, inside one transaction. Version 1
    // is the first; each later version adds its step here.
    using Step = void (*)(Db&);
    static const std::vector<Step> steps = {
        // 1 -> 2: word index segments merge eight at a time; the status index leaves out the
        // documents without a status.
        [](Db& d) {
            for (const char* fts : {kFolderWords, kDocumentWords}) {
                if (tableExists(d, fts)) {
                    d.exec(fmt::format(R"(INSERT INTO "{0}" ("{0}", rank) VALUES ('automerge', 8))", fts));
                }
            }
            if (tableExists(d, "Documents")) {
                d.exec(R"(DROP INDEX IF EXISTS "DocumentStatus";
CREATE INDEX "DocumentStatus" ON "Documents" ("Status" COLLATE NOCASE) WHERE "Status" <> '';)");
            }
        },
        // 2 -> 3: searches saved under a name.
        [](Db& d) { createTable(d, Table::SavedSearches); },
    };
    for (int v = fromVersion; v < kSchemaVersion; ++v) {
        size_t i = static_cast<size_t>(v - 1);
        if (v < 1 || i >= steps.size()) {
            throw Error(fmt::format("No migration from catalogue version {}", v));
        }
        db.exec("BEGIN IMMEDIATE");
        try {
            steps[i](db);
            setMetaValue(db, "schema_version", std::to_string(v + 1));
            db.exec("COMMIT");
        } catch (...) {
            db.exec("ROLLBACK");
            throw;
        }
    }
}

} // namespace kiv::catalogue::detail
