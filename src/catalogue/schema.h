#pragma once

// The catalogue schema (src/catalogue only): table definitions, word indexes and migrations.

#include "catalogue/records.h"
#include "catalogue/sqlite_db.h"

#include <string>
#include <vector>

namespace kiv::catalogue::detail {

inline constexpr int kSchemaVersion = 3;

// A searchable column of Folders or Documents: its SQL name and its word-index column (empty
// when it has none).
struct ColumnInfo
{
    const char* name;
    const char* fts;
};
// The columns of Folders and Documents in record order.
const std::vector<ColumnInfo>& folderColumns();
const std::vector<ColumnInfo>& documentColumns();
// The word index tables.
inline constexpr const char* kFolderWords = "Folders_words";
inline constexpr const char* kDocumentWords = "Documents_words";

// True when the table exists (name compared ignoring case).
bool tableExists(Db& db, const char* name);
// Creates a table with its indexes (and its word index and triggers) when it does not exist.
void createTable(Db& db, Table table);
// Creates the meta table and records the current schema version.
void createMeta(Db& db);
// The schema version recorded in meta.
int readSchemaVersion(Db& db);
// Brings a file of an older version up to kSchemaVersion, one step at a time.
void migrate(Db& db, int fromVersion);

std::optional<std::string> metaValue(Db& db, const std::string& key);
void setMetaValue(Db& db, const std::string& key, const std::string& value);

} // namespace kiv::catalogue::detail
