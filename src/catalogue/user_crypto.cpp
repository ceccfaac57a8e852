/*
 * Turns user records into sealed bytes and back, and derives the keys and look-up hashes this
 * takes. A master key passes through subKeys to give one key for sealing and one for hashing. On
 * writing, serialize flattens a record and seal encrypts it; on reading, openBox authenticates and
 * decrypts before deserialize parses. The only state kept here is the result of starting
 * libsodium, which callers trigger through initSodium before using the keys.
 */
#include "catalogue/user_crypto.h"

#include "util/error.h"

#include <algorithm>
#include <cstdint>
#include <sodium.h>

namespace kiv::catalogue::detail {

void initSodium()
{
    // The static runs sodium_init once, even when threads race here. A result of 1 means already
    // initialised, so only negative values fail, and a failure is remembered: later calls throw
    // again.
    static const int rc = sodium_init();
    if (rc < 0) {
        throw Error("The cryptography library cannot be initialised");
    }
}

std::string toHex(const unsigned char* p, size_t n)
{
    // sodium_bin2hex also writes a closing zero byte, hence the extra place that the resize drops.
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.resize(n * 2);
    return out;
}

std::vector<unsigned char> fromHex(const std::string& hex)
{
    std::vector<unsigned char> out(hex.size() / 2);
    size_t len = 0;
    // With no ignored characters and no end pointer, libsodium fails unless it consumes the whole
    // text. An odd length therefore throws too: "abc" leaves room for one byte and the c is left
    // over.
    if (sodium_hex2bin(out.data(), out.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0) {
        throw Error("The users table's key data in the catalogue is damaged");
    }
    out.resize(len);
    return out;
}

std::vector<unsigned char> keyedHash(const UserKey& key, const std::string& text)
{
    std::vector<unsigned char> out(crypto_generichash_BYTES);
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       key.data(), key.size());
    return out;
}

Sealed seal(const UserKey& key, const std::vector<unsigned char>& plain)
{
    Sealed s;
    s.nonce.resize(crypto_secretbox_NONCEBYTES);
    randombytes_buf(s.nonce.data(), s.nonce.size());
    s.box.resize(plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(s.box.data(), plain.data(), plain.size(), s.nonce.data(), key.data());
    return s;
}

std::optional<std::vector<unsigned char>> openBox(const UserKey& key, const std::vector<unsigned char>& nonce,
                                                  const std::vector<unsigned char>& box)
{
    // The library reads a nonce of fixed length, and a box shorter than its MAC would make the
    // unsigned subtraction below wrap to a huge size.
    if (nonce.size() != crypto_secretbox_NONCEBYTES || box.size() < crypto_secretbox_MACBYTES) {
        return std::nullopt;
    }
    std::vector<unsigned char> plain(box.size() - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(plain.data(), box.data(), box.size(), nonce.data(), key.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

// Record layout: version byte 1, then each field as a 4-byte little-endian length and bytes.
UserKeys subKeys(const unsigned char* master)
{
    UserKeys k;
    // The subkey number and the eight-character context both enter the derivation; changing either
    // yields other keys, and existing tables would no longer open.
    crypto_kdf_derive_from_key(k.seal.data(), k.seal.size(), 1, "kivusers", master);
    crypto_kdf_derive_from_key(k.hash.data(), k.hash.size(), 2, "kivusers", master);
    return k;
}

bool isGeneratedKey(const std::string& password)
{
    return password.size() == 64 && std::all_of(password.begin(), password.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

namespace {

constexpr const char* kCheckText = "WynKiv users table";

} // namespace

std::string makeCheckValue(const UserKeys& keys)
{
    const std::string text = kCheckText;
    // The 18 characters become a 34-byte box with the 16-byte MAC, so the result is 48 nonce
    // digits, a colon and 68 box digits. The fresh nonce makes it differ on each call.
    Sealed s = seal(keys.seal, std::vector<unsigned char>(text.begin(), text.end()));
    return toHex(s.nonce.data(), s.nonce.size()) + ":" + toHex(s.box.data(), s.box.size());
}

bool opensCheckValue(const UserKeys& keys, const std::string& check)
{
    auto colon = check.find(':');
    // A missing colon counts as not opening, but bad hex on either side throws from fromHex.
    auto plain = colon == std::string::npos
                     ? std::nullopt
                     : openBox(keys.seal, fromHex(check.substr(0, colon)), fromHex(check.substr(colon + 1)));
    return plain && std::string(plain->begin(), plain->end()) == kCheckText;
}

std::vector<unsigned char> serialize(const UserRecord& u)
{
    std::vector<unsigned char> out{1};
    // For example, "AB" is written as 02 00 00 00 41 42. Fields carry no names, so the order of
    // the calls below is the format and must match deserialize.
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
    // A date that is empty or does not parse becomes a default DateTime instead of an error.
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

} // namespace kiv::catalogue::detail
