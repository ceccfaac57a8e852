#pragma once

// Where a catalogue is and how it is opened: the catalogue file kiv.db in a catalogue directory,
// or a catalogue on a PostgreSQL server that a workstation's catalogue directory names. The
// directory always holds wynkiv.ini (the settings, the TablePassword) and logs/; with a server it
// names the server in the key Catalogue of wynkiv.ini, which "kiv connect" writes.

#include "catalogue/store.h"

#include <memory>
#include <string>

namespace kiv::catalogue {

// The key of wynkiv.ini (section General) that names the server of a workstation's catalogue.
inline constexpr const char* kCatalogueServerKey = "Catalogue";

struct CatalogueLocation
{
    std::string directory; // the local catalogue directory (absolute, no trailing "/")
    std::string server;    // postgresql://... address; empty for the catalogue file in directory

    bool onServer() const { return !server.empty(); }
};

// True when text names a catalogue on a PostgreSQL server (postgresql:// or postgres://).
bool isServerLocation(const std::string& text);

// The location of option (the --catalogue value, or empty): a postgresql:// address is the
// server, with the local directory resolved as without an option; a directory (or none, in the
// order of resolveCatalogueDir) is that directory, on the server its wynkiv.ini names when it
// names one. Throws kiv::Error when wynkiv.ini names a server with a password in its address.
CatalogueLocation resolveCatalogueLocation(const std::string& option);

// A server address as shown in messages: its password, if any, replaced by "****".
std::string showServerAddress(const std::string& address);
// A server address in few words, for a status line: without its scheme, its parameters and any
// password ("kiv@db.example:5432/office"), with the schema it names when it names one (one
// database may hold several catalogues): "kiv@db.example:5432/office, schema sales".
std::string compactServerAddress(const std::string& address);
// True when a server address carries a password (user:password@ or a password= parameter).
bool serverAddressHasPassword(const std::string& address);

// The TablePassword of a catalogue on a server: KIV_TABLE_PASSWORD when set, else the
// TablePassword of the location's wynkiv.ini. Throws kiv::Error saying how to give it when
// neither has one.
std::string serverTablePassword(const CatalogueLocation& location);

// Opens the catalogue at location: Catalogue::open(directory), or PgStore::open(server, its
// TablePassword, directory). The caller owns the store. Throws what those throw ("No catalogue in
// DIR ..." for a directory without one).
std::unique_ptr<Store> openCatalogueStore(const CatalogueLocation& location);

// Makes directory the workstation's catalogue directory of the catalogue on server: checks that
// tablePassword opens it and that userId is a known, enabled user there, then writes Catalogue
// and TablePassword into directory's wynkiv.ini (made when missing). Refuses a directory that
// holds a catalogue file of its own (its TablePassword would be lost) and an address with a
// password in it (kept in ~/.pgpass instead: wynkiv.ini is no place for it). Throws kiv::Error,
// writing nothing, on any failure.
void connectToServer(const std::string& directory, const std::string& server, const std::string& tablePassword,
                     const std::string& userId);

} // namespace kiv::catalogue
