// The users table of the SQLite catalogue: records sealed with libsodium (crypto_secretbox) under a key derived from
// the table password (crypto_pwhash with a salt kept in meta); look-ups by UserID and the
// unique UserName go through keyed hashes. The rules of users are in users.cpp.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <sodium.h>
#include <sqlite3.h>

namespace kiv::catalogue {

using detail::Query;

namespace {

constexpr const char* kCheckText = "WynKiv users table";

void initSodium()
{
    static const int rc = sodium_init();
    if (rc < 0) {
        throw Error("The cryptography library cannot be initialised");
    }
}

std::string toHex(const unsigned char* p, size_t n)
{
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.resize(n * 2);
    return out;
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> out(hex.size() / 2);
    size_t len = 0;
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0) {
        throw Error("The users table's key data in the catalogue is damaged");
    }
    out.resize(len);
    return out;
}

// Record layout: version byte 1, then each field as a 4-byte little-endian length and bytes.
std::vector<unsigned char> serialize(const UserRecord& u)
{
    std::vector<unsigned char> out{1};
    auto put = [&](const std::string& s) {
        uint32_t n = static_cast<uint32_t>(s.size());
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<unsigned char>((n >> (8 * i)) & 0xFF));
        }
        out.insert(out.end(), s.begin(), s.end());
    };
    put(u.userId);
    put(u.userName);
    put(u.date.isZero() ? std::string() : u.date.toIso());
    put(u.security);
    put(u.defaultModel);
    put(u.settings);
    put(u.email);
    put(u.emailFormat);
    put(u.password);
    put(u.affiliation);
    put(u.disabled ? "1" : "0");
    return out;
}

UserRecord deserialize(const std::vector<unsigned char>& in)
{
    size_t pos = 1;
    auto get = [&]() {
        if (pos + 4 > in.size()) {
            throw Error("A record of the users table is damaged");
        }
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) {
            n |= static_cast<uint32_t>(in[pos + i]) << (8 * i);
        }
        pos += 4;
        if (pos + n > in.size()) {
            throw Error("A record of the users table is damaged");
        }
        std::string s(reinterpret_cast<const char*>(in.data() + pos), n);
        pos += n;
        return s;
    };
    if (in.empty() || in[0] != 1) {
        throw Error("A record of the users table is damaged");
    }
    UserRecord u;
    u.userId = get();
    u.userName = get();
    u.date = DateTime::parseIso(get()).value_or(DateTime{});
    u.security = get();
    u.defaultModel = get();
    u.settings = get();
    u.email = get();
    u.emailFormat = get();
    u.password = get();
    u.affiliation = get();
    u.disabled = get() == "1";
    return u;
}

std::vector<unsigned char> keyedHash(const std::array<unsigned char, 32>& key, const std::string& text)
{
    std::vector<unsigned char> out(crypto_generichash_BYTES);
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       key.data(), key.size());
    return out;
}

struct Sealed
{
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> box;
};

Sealed seal(const std::array<unsigned char, 32>& key, const std::vector<unsigned char>& plain)
{
    Sealed s;
    s.nonce.resize(crypto_secretbox_NONCEBYTES);
    randombytes_buf(s.nonce.data(), s.nonce.size());
    s.box.resize(plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(s.box.data(), plain.data(), plain.size(), s.nonce.data(), key.data());
    return s;
}

std::optional<std::vector<unsigned char>> openBox(const std::array<unsigned char, 32>& key,
                                                  const std::vector<unsigned char>& nonce,
                                                  const std::vector<unsigned char>& box)
{
    if (nonce.size() != crypto_secretbox_NONCEBYTES || box.size() < crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    std::vector<unsigned char> plain(box.size() - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(plain.data(), box.data(), box.size(), nonce.data(), key.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

} // namespace

void Catalogue::Impl::initUserCrypto(bool fastKdf)
{
    initSodium();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    unsigned long long ops = fastKdf ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    size_t mem = fastKdf ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    detail::setMetaValue(*db, "users_salt", toHex(salt, sizeof salt));
    detail::setMetaValue(*db, "users_kdf", fmt::format("argon2id13:{}:{}", ops, mem));
    userKeys.reset();
    const UserKeys& k = keys();
    std::string text = kCheckText;
    Sealed s = seal(k.seal, std::vector<unsigned char>(text.begin(), text.end()));
    detail::setMetaValue(*db, "users_check",
                         toHex(s.nonce.data(), s.nonce.size()) + ":" + toHex(s.box.data(), s.box.size()));
}

const Catalogue::Impl::UserKeys& Catalogue::Impl::keys()
{
    if (userKeys) {
        return *userKeys;
    }
    initSodium();
    if (tablePassword.empty() && !dir.empty()) {
        tablePassword = loadUserSettings(dir).tablePassword;
    }
    if (tablePassword.empty()) {
        throw Error(fmt::format("The setting TablePassword is missing from {0}: the users table cannot be read. "
                                "Copy the TablePassword line from a backup of {0} made with this kiv.db",
                                (std::filesystem::path(dir) / kSettingsFile).string()));
    }
    auto salt = fromHex(detail::metaValue(*db, "users_salt").value_or(""));
    std::string kdf = detail::metaValue(*db, "users_kdf").value_or("");
    unsigned long long ops = 0;
    size_t mem = 0;
    if (salt.size() != crypto_pwhash_SALTBYTES || std::sscanf(kdf.c_str(), "argon2id13:%llu:%zu", &ops, &mem) != 2) {
        throw Error("The users table's key data in the catalogue is damaged");
    }
    unsigned char master[32];
    if (crypto_pwhash(master, sizeof master, tablePassword.data(), tablePassword.size(), salt.data(), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw Error("Not enough memory to open the users table");
    }
    UserKeys k;
    crypto_kdf_derive_from_key(k.seal.data(), k.seal.size(), 1, "kivusers", master);
    crypto_kdf_derive_from_key(k.hash.data(), k.hash.size(), 2, "kivusers", master);
    sodium_memzero(master, sizeof master);

    if (auto check = detail::metaValue(*db, "users_check")) {
        auto colon = check->find(':');
        auto plain = colon == std::string::npos
                         ? std::nullopt
                         : openBox(k.seal, fromHex(check->substr(0, colon)), fromHex(check->substr(colon + 1)));
        if (!plain || std::string(plain->begin(), plain->end()) != kCheckText) {
            throw Error(fmt::format("The setting TablePassword in {0} does not open the users table of this "
                                    "catalogue. Copy the TablePassword line from a backup of {0} made with this kiv.db",
                                    (std::filesystem::path(dir) / kSettingsFile).string()));
        }
    }
    userKeys = k;
    return *userKeys;
}

namespace {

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
    std::sort(out.begin(), out.end(), [](const UserRecord& a, const UserRecord& b) { return a.userId < b.userId; });
    return out;
}

std::optional<UserRecord> Catalogue::findUser(const std::string& userId) const
{
    Query q(*m_impl->db, R"(SELECT "Nonce", "Record" FROM "users" WHERE "UserKey" = ?)");
    auto key = keyedHash(m_impl->keys().hash, str::upperStr(userId));
    q.bindBlob(1, key.data(), key.size());
    if (!q.step()) {
        return std::nullopt;
    }
    return readUser(*m_impl, q);
}

namespace {

void writeUser(Catalogue::Impl& impl, const UserRecord& rec, bool insert)
{
    const auto& k = impl.keys();
    auto userKey = keyedHash(k.hash, rec.userId);
    auto nameKey = keyedHash(k.hash, "name:" + rec.userName);
    Sealed s = seal(k.seal, serialize(rec));
    Query q(*impl.db, insert ? R"(INSERT INTO "users" ("NameKey", "Nonce", "Record", "UserKey") VALUES (?, ?, ?, ?))"
                             : R"(UPDATE "users" SET "NameKey" = ?, "Nonce" = ?, "Record" = ? WHERE "UserKey" = ?)");
    q.bindBlob(1, nameKey.data(), nameKey.size())
        .bindBlob(2, s.nonce.data(), s.nonce.size())
        .bindBlob(3, s.box.data(), s.box.size())
        .bindBlob(4, userKey.data(), userKey.size());
    try {
        q.run();
    } catch (const Error&) {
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
    return q.changes() > 0;
}

} // namespace kiv::catalogue
