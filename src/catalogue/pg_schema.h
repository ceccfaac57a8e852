#pragma once

// The catalogue schema on a PostgreSQL server (src/catalogue only): the nine tables with the
// columns of the SQLite catalogue and their words, and the roles that carry the security levels.
//
// Roles (created once per server, granted per table in each catalogue schema):
//   kiv_admin  reads and writes every table (Security "Admin");
//   kiv_user   reads every table and writes only Folders, Documents, Thumbnails and
//              SavedSearches (Security "User"): drive maps, users, types and excluded
//              extensions cannot be changed through it, whatever client connects.
// The server's administrator makes each login role a member of one of them
// (GRANT kiv_user TO alice).

#include "catalogue/pg_db.h"
#include "catalogue/records.h"

namespace kiv::catalogue::detail {

inline constexpr const char* kPgAdminRole = "kiv_admin";
inline constexpr const char* kPgUserRole = "kiv_user";

// True when the table exists in the connection's current schema (name as SQL knows it).
bool pgTableExists(PgConnection& db, const char* name);
// Creates, in one transaction, whatever of the nine tables and the meta table is missing from the
// current schema (and moves the words of an older catalogue's word tables into the records), then
// the two roles (when missing) and their grants.
// A complete schema is left alone, so that roles without rights to change it open it. Throws
// kiv::Error naming the table that cannot be created.
void pgInstallSchema(PgConnection& db);

} // namespace kiv::catalogue::detail
