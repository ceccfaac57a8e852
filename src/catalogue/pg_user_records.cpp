// The users table of the PostgreSQL catalogue: records sealed as the SQLite catalogue seals them
// (user_records.cpp), under the keys of the table password given to PgStore::open; look-ups by
// UserID and the unique UserName go through keyed hashes. The rules of users are in users.cpp.

#include "catalogue/pg_db.h"
#include "catalogue/pg_store.h"
#include "catalogue/user_crypto.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>

namespace kiv::catalogue {

using namespace detail;

namespace {

std::vector<unsigned char> unsignedBytes(std::vector<uint8_t> bytes)
{
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> byteParam(const std::vector<unsigned char>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Expects "Nonce" as column 0 and "Record" as column 1 of the result, so a SELECT whose rows come
// here must keep that order.
UserRecord readUser(const UserKeys& keys, const PgResult& r, int row)
{
    auto plain = openBox(keys.seal, unsignedBytes(r.bytes(row, 0)), unsignedBytes(r.bytes(row, 1)));
    // One record that does not open makes users() fail as a whole; it is not skipped.
    if (!plain) {
        throw Error("A record of the users table cannot be opened with the table password");
    }
    return deserialize(*plain);
}

// Upper-cases the ID before hashing, so "anna" and "ANNA" give the same key. writeUser hashes
// rec.userId as it stands, so a record is found through this key only if its ID was already in
// upper case when written.
std::vector<uint8_t> userKeyOf(const UserKeys& keys, const std::string& userId)
{
    return byteParam(keyedHash(keys.hash, str::upperStr(userId)));
}

} // namespace

std::vector<UserRecord> PgStore::users() const
{
    const UserKeys& keys = userKeys();
    PgResult r = m_db->query(R"(SELECT "Nonce", "Record" FROM "users")");
    std::vector<UserRecord> out;
    for (int row = 0; row < r.rows(); ++row) {
        out.push_back(readUser(keys, r, row));
    }
    // Sorted here because the server holds the IDs only as hashes and inside sealed records, so an
    // ORDER BY could not give this order.
    std::sort(out.begin(), out.end(), [](const UserRecord& a, const UserRecord& b) { return a.userId < b.userId; });
    return out;
}

std::optional<UserRecord> PgStore::findUser(const std::string& userId) const
{
    const UserKeys& keys = userKeys();
    PgParams p;
    PgResult r = m_db->query(R"(SELECT "Nonce", "Record" FROM "users" WHERE "UserKey" = $1)",
                             p.addBytes(userKeyOf(keys, userId)));
    if (r.rows() == 0) {
        return std::nullopt;
    }
    return readUser(keys, r, 0);
}

namespace {

// Writes rec sealed; a clash of UserID or UserName is found first, so that it does not spoil the
// transaction.
void writeUser(PgConnection& db, const UserKeys& keys, const UserRecord& rec, bool insert)
{
    const auto userKey = byteParam(keyedHash(keys.hash, rec.userId));
    // The prefix keeps the two kinds of hash apart under one key: the ID "ANNA" and the user name
    // "ANNA" give different values. The name is hashed with its case unchanged.
    const auto nameKey = byteParam(keyedHash(keys.hash, "name:" + rec.userName));
    PgParams clash;
    clash.addBytes(userKey).addBytes(nameKey);
    // Can return two rows: the record with this ID and another that holds the name. The selected
    // boolean tells them apart and arrives as the text "t" or "f".
    PgResult found = db.query(R"(SELECT "UserKey" = $1 FROM "users" WHERE "UserKey" = $1 OR "NameKey" = $2)", clash);
    for (int row = 0; row < found.rows(); ++row) {
        const bool sameUser = found.text(row, 0) == "t";
        if (sameUser && insert) {
            throw Error(fmt::format("User {} already exists", rec.userId));
        }
        // This row matched by its name alone. In an update the record's own row passes both tests,
        // so a user can keep the same name.
        if (!sameUser) {
            throw Error(fmt::format("The user name '{}' is already used by another user", rec.userName));
        }
    }
    Sealed s = seal(keys.seal, serialize(rec));
    PgParams p;
    // The order serves both statements: userKey comes last because $4 is a stored value in the
    // INSERT and the row selector in the UPDATE.
    p.addBytes(nameKey).addBytes(byteParam(s.nonce)).addBytes(byteParam(s.box)).addBytes(userKey);
    db.query(insert ? R"(INSERT INTO "users" ("NameKey", "Nonce", "Record", "UserKey") VALUES ($1, $2, $3, $4))"
                    : R"(UPDATE "users" SET "NameKey" = $1, "Nonce" = $2, "Record" = $3 WHERE "UserKey" = $4)",
             p);
}

} // namespace

void PgStore::insertUserRecord(const UserRecord& rec)
{
    writeUser(*m_db, userKeys(), rec, true);
}

void PgStore::updateUserRecord(const UserRecord& rec)
{
    writeUser(*m_db, userKeys(), rec, false);
}

bool PgStore::deleteUserRecord(const std::string& userId)
{
    // Deleting needs the table password too, since the row can only be found by its keyed hash. An
    // unknown ID gives false.
    PgParams p;
    return m_db->query(R"(DELETE FROM "users" WHERE "UserKey" = $1)", p.addBytes(userKeyOf(userKeys(), userId)))
               .affected() > 0;
}

} // namespace kiv::catalogue
