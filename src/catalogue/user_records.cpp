// The users table of the SQLite catalogue: records sealed with libsodium (crypto_secretbox) under
// the key of the table password (user_keys.cpp); look-ups by UserID and the unique UserName go
// through keyed hashes. The rules of users are in users.cpp.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/schema.h"
#include "catalogue/user_crypto.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <sodium.h>
#include <sqlite3.h>

namespace kiv::catalogue {

using detail::deserialize;
using detail::keyedHash;
using detail::openBox;
using detail::Query;
using detail::seal;
using detail::Sealed;
using detail::serialize;

namespace {

// Expects q to stand on a row with the nonce in column 0 and the sealed record in column 1. The
// keys are derived on first use, so a missing or wrong table password also surfaces here as an
// Error.
UserRecord readUser(Catalogue::Impl& impl, const Query& q)
{
    auto plain = openBox(impl.keys().seal, q.blob(0), q.blob(1));
    if (!plain) {
        throw Error("A record of the users table cannot be opened with the table password");
    }
    return deserialize(*plain);
}

} // namespace

std::vector<UserRecord> Catalogue::users() const
{
    std::vector<UserRecord> out;
    Query q(*m_impl->db, R"(SELECT "Nonce", "Record" FROM "users")");
    while (q.step()) {
        out.push_back(readUser(*m_impl, q));
    }
    // User ids exist only inside the sealed records, so SQL cannot order by them and the sort has
    // to wait until all are opened.
    std::sort(out.begin(), out.end(), [](const UserRecord& a, const UserRecord& b) { return a.userId < b.userId; });
    return out;
}

std::optional<UserRecord> Catalogue::findUser(const std::string& userId) const
{
    Query q(*m_impl->db, R"(SELECT "Nonce", "Record" FROM "users" WHERE "UserKey" = ?)");
    // The stored hash was made from an upper-case UserID, so "anna" must become "ANNA" before
    // hashing or no row would match.
    auto key = keyedHash(m_impl->keys().hash, str::upperStr(userId));
    q.bindBlob(1, key.data(), key.size());
    if (!q.step()) {
        return std::nullopt;
    }
    return readUser(*m_impl, q);
}

namespace {

// Hashes rec.userId exactly as given, so callers pass it already upper-cased, as prepareUser
// leaves it. An update finds its row by that hash and so cannot change a UserID; if no row
// matches, SQLite reports no error, which is why editUser looks the user up first.
void writeUser(Catalogue::Impl& impl, const UserRecord& rec, bool insert)
{
    const auto& k = impl.keys();
    auto userKey = keyedHash(k.hash, rec.userId);
    // The prefix keeps a name's hash apart from the hash of an equal UserID. Resealing in
    // user_keys.cpp builds the same texts, so both places must change together.
    auto nameKey = keyedHash(k.hash, "name:" + rec.userName);
    Sealed s = seal(k.seal, serialize(rec));
    // Both statements take their values in the same order, with UserKey last because the UPDATE
    // needs it in its WHERE clause; one chain of binds serves both.
    Query q(*impl.db, insert ? R"(INSERT INTO "users" ("NameKey", "Nonce", "Record", "UserKey") VALUES (?, ?, ?, ?))"
                             : R"(UPDATE "users" SET "NameKey" = ?, "Nonce" = ?, "Record" = ? WHERE "UserKey" = ?)");
    q.bindBlob(1, nameKey.data(), nameKey.size())
        .bindBlob(2, s.nonce.data(), s.nonce.size())
        .bindBlob(3, s.box.data(), s.box.size())
        .bindBlob(4, userKey.data(), userKey.size());
    try {
        q.run();
    } catch (const Error&) {
        // SQLite's extended codes tell a repeated UserKey from a repeated NameKey, which lets the
        // message name the field at fault.
        if (q.errorCode() == SQLITE_CONSTRAINT_PRIMARYKEY) {
            throw Error(fmt::format("User {} already exists", rec.userId));
        }
        if (q.errorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            throw Error(fmt::format("The user name '{}' is already used by another user", rec.userName));
        }
        throw;
    }
}

} // namespace

void Catalogue::insertUserRecord(const UserRecord& rec)
{
    writeUser(*m_impl, rec, true);
}

void Catalogue::updateUserRecord(const UserRecord& rec)
{
    writeUser(*m_impl, rec, false);
}

bool Catalogue::deleteUserRecord(const std::string& userId)
{
    Query q(*m_impl->db, R"(DELETE FROM "users" WHERE "UserKey" = ?)");
    auto key = keyedHash(m_impl->keys().hash, str::upperStr(userId));
    q.bindBlob(1, key.data(), key.size()).run();
    // False means that no row had this UserID.
    return q.changes() > 0;
}

} // namespace kiv::catalogue
