// The keys of the users table, derived from the table password kept as TablePassword in
// wynkiv.ini. A generated table password is a 256-bit random key: the sealing and look-up keys
// are derived from it with libsodium's key derivation (BLAKE2b), which costs nothing. A password
// of any other form (one typed in by an administrator) is stretched with argon2id and a salt kept
// in meta. Catalogues made when generated passwords were short words are sealed again under a new
// generated key the first time they are opened for writing.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/schema.h"
#include "catalogue/settings.h"
#include "catalogue/settings_update.h"
#include "catalogue/user_crypto.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <sodium.h>
#include <unistd.h>

namespace kiv::catalogue {

using detail::fromHex;
using detail::initSodium;
using detail::isGeneratedKey;
using detail::subKeys;
using detail::Query;
using detail::toHex;

namespace {

constexpr const char* kArgonPrefix = "argon2id13:";
// The key scheme of generated table passwords: the password's 32 bytes are the master key.
constexpr const char* kKeyScheme = "key256-kdf1";
constexpr const char* kGeneral = "General";
constexpr const char* kPrevious = "PreviousTablePassword";

std::string settingsPathOf(const std::string& dir)
{
    return (std::filesystem::path(dir) / kSettingsFile).string();
}

// A table password made by earlier versions: nine lower-case letters and digits.
bool isShortGeneratedPassword(const std::string& password)
{
    return password.size() == 9 && std::all_of(password.begin(), password.end(),
                                               [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// The keys of password under the scheme kdf (the meta value "users_kdf"); nothing when the
// password cannot be a key of that scheme. Throws kiv::Error when the key data is damaged.
std::optional<Catalogue::Impl::UserKeys> deriveKeys(detail::Db& db, const std::string& kdf, const std::string& password)
{
    if (kdf == kKeyScheme) {
        if (!isGeneratedKey(password)) {
            return std::nullopt;
        }
        const auto master = fromHex(password);
        return subKeys(master.data());
    }
    auto salt = fromHex(detail::metaValue(db, "users_salt").value_or(""));
    unsigned long long ops = 0;
    size_t mem = 0;
    if (salt.size() != crypto_pwhash_SALTBYTES || std::sscanf(kdf.c_str(), "argon2id13:%llu:%zu", &ops, &mem) != 2) {
        throw Error("The users table's key data in the catalogue is damaged");
    }
    unsigned char master[32];
    if (crypto_pwhash(master, sizeof master, password.data(), password.size(), salt.data(), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw Error("Not enough memory to open the users table");
    }
    auto keys = subKeys(master);
    sodium_memzero(master, sizeof master);
    return keys;
}

// True when keys open the check value of the table (a table without one opens with any key).
bool opensCheck(detail::Db& db, const Catalogue::Impl::UserKeys& keys)
{
    auto check = detail::metaValue(db, "users_check");
    return !check || detail::opensCheckValue(keys, *check);
}

void writeCheck(detail::Db& db, const Catalogue::Impl::UserKeys& keys)
{
    detail::setMetaValue(db, "users_check", detail::makeCheckValue(keys));
}

// The table passwords to try, in order: the current one, then the one a sealing under a new key
// left behind (when it stopped between the settings file and the catalogue).
std::vector<std::string> storedPasswords(const std::string& dir)
{
    SettingsFile f(settingsPathOf(dir));
    f.load();
    std::vector<std::string> out;
    for (const char* key : {"TablePassword", kPrevious}) {
        if (auto v = f.value(kGeneral, key); v && !str::trimBlanks(*v).empty()) {
            out.push_back(str::trimBlanks(*v));
        }
    }
    return out;
}

} // namespace

void Catalogue::Impl::initUserCrypto(bool fastKdf)
{
    initSodium();
    if (isGeneratedKey(tablePassword)) {
        detail::setMetaValue(*db, "users_salt", "");
        detail::setMetaValue(*db, "users_kdf", kKeyScheme);
    } else {
        unsigned char salt[crypto_pwhash_SALTBYTES];
        randombytes_buf(salt, sizeof salt);
        unsigned long long ops = fastKdf ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
        size_t mem = fastKdf ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
        detail::setMetaValue(*db, "users_salt", toHex(salt, sizeof salt));
        detail::setMetaValue(*db, "users_kdf", fmt::format("{}{}:{}", kArgonPrefix, ops, mem));
    }
    userKeys.reset();
    writeCheck(*db, keys());
}

const Catalogue::Impl::UserKeys& Catalogue::Impl::keys()
{
    if (userKeys) {
        return *userKeys;
    }
    initSodium();
    const std::vector<std::string> passwords =
        !tablePassword.empty() || dir.empty() ? std::vector<std::string>{tablePassword} : storedPasswords(dir);
    if (passwords.empty() || passwords.front().empty()) {
        throw Error(fmt::format("The setting TablePassword is missing from {0}: the users table cannot be read. "
                                "Copy the TablePassword line from a backup of {0} made with this kiv.db",
                                settingsPathOf(dir)));
    }
    const std::string kdf = detail::metaValue(*db, "users_kdf").value_or("");
    for (const auto& password : passwords) {
        if (auto k = deriveKeys(*db, kdf, password); k && opensCheck(*db, *k)) {
            tablePassword = password;
            userKeys = *k;
            return *userKeys;
        }
    }
    throw Error(fmt::format("The setting TablePassword in {0} does not open the users table of this "
                            "catalogue. Copy the TablePassword line from a backup of {0} made with this kiv.db",
                            settingsPathOf(dir)));
}

void Catalogue::Impl::resealShortPassword()
{
    if (dir.empty() || !detail::metaValue(*db, "users_kdf").value_or("").starts_with(kArgonPrefix)) {
        return;
    }
    const std::string path = settingsPathOf(dir);
    try {
        const auto passwords = storedPasswords(dir);
        if (std::none_of(passwords.begin(), passwords.end(), isShortGeneratedPassword) ||
            ::access(dir.c_str(), W_OK) != 0) {
            return;
        }
        withSettingsLock(path, [this, &path] { resealUnderLock(path); });
    } catch (const Error&) {
        // The table stays sealed as it was and is tried again at the next opening; the keys are
        // derived again from the settings file when they are needed.
        userKeys.reset();
        tablePassword.clear();
    }
}

void Catalogue::Impl::resealUnderLock(const std::string& path)
{
    db->exec("BEGIN IMMEDIATE");
    SettingsFile file(path);
    bool settingsChanged = false;
    std::string old;
    try {
        // Another process may have sealed the table again since this one looked.
        file.load();
        if (!detail::metaValue(*db, "users_kdf").value_or("").starts_with(kArgonPrefix)) {
            db->exec("ROLLBACK");
            return;
        }
        tablePassword.clear();
        userKeys.reset();
        const UserKeys oldKeys = keys();
        old = tablePassword;
        if (!isShortGeneratedPassword(old)) {
            db->exec("ROLLBACK");
            return;
        }
        std::vector<UserRecord> users;
        {
            Query q(*db, R"(SELECT "Nonce", "Record" FROM "users")");
            while (q.step()) {
                auto plain = detail::openBox(oldKeys.seal, q.blob(0), q.blob(1));
                if (!plain) {
                    throw Error("A record of the users table cannot be opened with the table password");
                }
                users.push_back(detail::deserialize(*plain));
            }
        }
        const std::string fresh = generateTablePassword();
        const UserKeys newKeys = subKeys(fromHex(fresh).data());
        // Until the catalogue commits, the settings file keeps the old password beside the new
        // one: whichever side a failure stops on, one of them opens the table.
        file.setValue(kGeneral, "TablePassword", fresh);
        file.setValue(kGeneral, kPrevious, old);
        file.save();
        settingsChanged = true;
        db->exec(R"(DELETE FROM "users")");
        for (const UserRecord& u : users) {
            const auto userKey = detail::keyedHash(newKeys.hash, u.userId);
            const auto nameKey = detail::keyedHash(newKeys.hash, "name:" + u.userName);
            const detail::Sealed s = detail::seal(newKeys.seal, detail::serialize(u));
            Query ins(*db, R"(INSERT INTO "users" ("UserKey", "NameKey", "Nonce", "Record") VALUES (?, ?, ?, ?))");
            ins.bindBlob(1, userKey.data(), userKey.size())
                .bindBlob(2, nameKey.data(), nameKey.size())
                .bindBlob(3, s.nonce.data(), s.nonce.size())
                .bindBlob(4, s.box.data(), s.box.size())
                .run();
        }
        detail::setMetaValue(*db, "users_salt", "");
        detail::setMetaValue(*db, "users_kdf", kKeyScheme);
        writeCheck(*db, newKeys);
        db->exec("COMMIT");
        tablePassword = fresh;
        userKeys = newKeys;
    } catch (...) {
        try {
            db->exec("ROLLBACK");
        } catch (const Error&) {
            // A failed COMMIT has already rolled back.
        }
        if (settingsChanged) {
            file.setValue(kGeneral, "TablePassword", old);
            file.setValue(kGeneral, kPrevious, "");
            file.save();
        }
        throw;
    }
    // The old password is no longer needed; should this write fail, it stays as a second
    // password that no longer opens anything.
    try {
        file.setValue(kGeneral, kPrevious, "");
        file.save();
    } catch (const Error&) {
    }
}

} // namespace kiv::catalogue
