#pragma once

// The rules of saved searches, over any Store: names, and who may change which. Any known user
// may save a search and run every saved search; replacing, renaming or deleting a search that
// another user saved needs Security "Admin". Each throws kiv::Error with a message for the user.

#include "catalogue/store.h"
#include "util/datetime.h"

#include <optional>
#include <string>

namespace kiv::catalogue {

// The saved search named name (letter case ignored). Throws "Saved search %s not found".
SavedSearchRecord requireSavedSearch(const Store& store, const std::string& name);

// The saved search that storing under name would meet (blanks trimmed, letter case ignored, as
// storeSavedSearch compares names): saving there needs replace, so a caller asks first. Nothing for
// a free name, also for one storeSavedSearch would refuse (empty, or holding a tab or line break).
std::optional<SavedSearchRecord> savedSearchInTheWay(const Store& store, const std::string& name);

// Stores rec under its name (blanks trimmed) as saved by user at now. Without replace, a saved
// search of the same name throws "A saved search named %s already exists"; with replace it gives
// way, when user saved it or is an Admin. Throws for an empty name or one holding a tab or a line
// break. Checks and write are one transaction.
void storeSavedSearch(Store& store, SavedSearchRecord rec, bool replace, const UserRecord& user, const DateTime& now);

// Renames a saved search (the new name checked as storeSavedSearch checks it); only its owner or
// an Admin may. Throws "Saved search %s not found" and for a name clash.
void renameSavedSearch(Store& store, const std::string& oldName, const std::string& newName, const UserRecord& user);

// Deletes a saved search; only its owner or an Admin may. Throws "Saved search %s not found".
void forgetSavedSearch(Store& store, const std::string& name, const UserRecord& user);

} // namespace kiv::catalogue
