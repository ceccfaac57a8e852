#pragma once

// Copying a whole catalogue from one store to another (SQLite to PostgreSQL and back), verified
// by the number of records and a checksum of every table, and the look-up of a store by its
// location (a catalogue directory or a postgresql:// address).

#include "catalogue/catalogue_location.h"
#include "catalogue/store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kiv::catalogue {

// The records of one table: how many, and a BLAKE2b checksum of their fields in key order (the
// same records give the same checksum in every backend).
struct TableChecksum
{
    Table table;
    int64_t count = 0;
    std::string checksum; // hex

    bool operator==(const TableChecksum&) const = default;
};

// The checksums of the nine tables in a fixed order. Throws what the store's reads throw.
std::vector<TableChecksum> catalogueChecksums(const Store& store);

// Copies every record of from into to, in one transaction of to, then compares both stores'
// checksums. to must hold no records but users (a new catalogue holds its creator); its users
// are replaced by those of from. Throws kiv::Error, leaving to as it was, when to holds other
// records, when a write fails, or naming the first table whose count or checksum differs after
// the copy. Returns the checksums.
std::vector<TableChecksum> copyCatalogue(const Store& from, Store& to);

// What copyActivityLogs copied: the entries of the day logs and a BLAKE2b checksum of their days
// and entries in order, and the names of the logs it left (files of a logs folder that are no
// day's log, which a server cannot hold).
struct ActivityLogCopy
{
    int64_t entries = 0;
    std::string checksum; // hex
    std::vector<std::string> skipped;
};

// Copies the day logs of from's activity log into to's (after any entries of the same days there),
// then checks that to holds each copied log's entries as from does. Throws kiv::Error when a log
// cannot be read or written, or naming the first log that differs after the copy.
ActivityLogCopy copyActivityLogs(const Store& from, Store& to);

// What migrateCatalogue copied.
struct Migration
{
    std::vector<TableChecksum> tables;
    ActivityLogCopy logs;
};

// A whole catalogue from one store into another, as kiv migrate copies it: every table in one
// transaction (copyCatalogue), then the day logs of the activity log (copyActivityLogs). Throws
// what those throw.
Migration migrateCatalogue(const Store& from, Store& to);

// Opens the catalogue at location: a catalogue on a server (PgStore::open, its users sealed
// under tablePassword) or a catalogue directory (Catalogue::open, tablePassword unused: the
// directory's settings file holds its own). The caller owns the store. Throws what those throw.
std::unique_ptr<Store> openStore(const std::string& location, const std::string& tablePassword);

} // namespace kiv::catalogue
