#pragma once

// The rules of the users table, over any Store: who may use the catalogue, and the checks that
// keep at least one active Admin. Each throws kiv::Error with a message for the user.

#include "catalogue/store.h"

#include <string>

namespace kiv::catalogue {

// Stores a new user: UserID trimmed and upper-cased, an empty Date becomes today, Security
// "Admin" or "User" (letter case ignored; empty stays empty). The first user of an empty table
// becomes an active Admin. Throws when UserID or UserName is empty, the UserID exists, or
// another user has the same UserName (compared exactly).
void addUser(Store& store, UserRecord rec);

// Replaces the record of rec.userId with the same preparation and checks; refuses to demote or
// disable the last active Admin, and refuses "You cannot disable your own record" when
// currentUserId (letter case ignored) disables itself: the next start would lock that user out.
// Throws "User %s not found" for an unknown UserID.
void editUser(Store& store, UserRecord rec, const std::string& currentUserId = {});

// Deletes userId's record. Throws "You cannot delete your own record" when userId equals
// currentUserId (letter case ignored), refuses to delete the last active Admin, and throws
// "User %s not found" for an unknown UserID.
void deleteUser(Store& store, const std::string& userId, const std::string& currentUserId);

// True when a record of userId (letter case ignored) exists and is not Disabled.
bool hasUser(const Store& store, const std::string& userId);

// The user check at start-up: returns the record of userId, or throws "You have no rights to use
// the application" (with a hint to run "kiv users add" when the table is empty) for an unknown or
// Disabled user.
UserRecord checkUser(const Store& store, const std::string& userId);

} // namespace kiv::catalogue
