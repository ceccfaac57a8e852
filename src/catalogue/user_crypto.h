#pragma once

// The cryptography of the users table: hex texts, keyed hashes for look-ups, and records sealed
// with crypto_secretbox. Shared by the records (user_records.cpp) and the key handling
// (user_keys.cpp).

#include "catalogue/records.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kiv::catalogue::detail {

using UserKey = std::array<unsigned char, 32>;

// The two keys of a users table: seal seals the records, hash makes the look-up hashes.
struct UserKeys
{
    UserKey seal{};
    UserKey hash{};
};

// The keys derived from a 32-byte master key (libsodium's BLAKE2b key derivation).
UserKeys subKeys(const unsigned char* master);
// True for a table password made by this program: 64 lower-case hex digits (256 random bits),
// used as the master key itself.
bool isGeneratedKey(const std::string& password);
// The check value kept beside a users table ("nonce hex:box hex"): a known text sealed under
// keys, so that a wrong table password is told apart from a damaged record.
std::string makeCheckValue(const UserKeys& keys);
// True when keys open the check value.
bool opensCheckValue(const UserKeys& keys, const std::string& check);

// Initialises libsodium once. Throws kiv::Error when it cannot be.
void initSodium();

// Lower-case hex text of n bytes at p.
std::string toHex(const unsigned char* p, size_t n);
// The bytes of a hex text. Throws kiv::Error "The users table's key data in the catalogue is
// damaged" when it is not hex.
std::vector<unsigned char> fromHex(const std::string& hex);

// The keyed BLAKE2b hash of text: how UserID and UserName are looked up without storing them.
std::vector<unsigned char> keyedHash(const UserKey& key, const std::string& text);

struct Sealed
{
    std::vector<unsigned char> nonce;
    std::vector<unsigned char> box;
};

// plain sealed under key with a fresh random nonce.
Sealed seal(const UserKey& key, const std::vector<unsigned char>& plain);
// The plain text of a sealed box; nothing when key does not open it or it is malformed.
std::optional<std::vector<unsigned char>> openBox(const UserKey& key, const std::vector<unsigned char>& nonce,
                                                  const std::vector<unsigned char>& box);

// A user record as the bytes that are sealed: version byte 1, then each field as a 4-byte
// little-endian length and its bytes.
std::vector<unsigned char> serialize(const UserRecord& u);
// The record of sealed bytes. Throws kiv::Error "A record of the users table is damaged".
UserRecord deserialize(const std::vector<unsigned char>& in);

} // namespace kiv::catalogue::detail
