// The users table of the PostgreSQL catalogue. Its records are to be sealed as the SQLite
// catalogue seals them (user_records.cpp), under the key of a table password that the server
// catalogue does not have yet: until it does, every users function refuses with a clear message
// rather than reading or writing records that it could not keep secret.

#include "catalogue/pg_store.h"
#include "util/error.h"

namespace kiv::catalogue {

namespace {

[[noreturn]] void refuseUsers()
{
    throw Error("The users of a catalogue on a PostgreSQL server cannot be read or changed yet");
}

} // namespace

std::vector<UserRecord> PgStore::users() const
{
    refuseUsers();
}

std::optional<UserRecord> PgStore::findUser(const std::string&) const
{
    refuseUsers();
}

void PgStore::insertUserRecord(const UserRecord&)
{
    refuseUsers();
}

void PgStore::updateUserRecord(const UserRecord&)
{
    refuseUsers();
}

bool PgStore::deleteUserRecord(const std::string&)
{
    refuseUsers();
}

} // namespace kiv::catalogue
