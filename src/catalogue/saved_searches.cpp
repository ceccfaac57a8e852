/*
 * Puts the naming and ownership rules in front of the Store's plain saved-search writes. Each
 * change opens a transaction, looks up the present record, checks the user against its owner,
 * writes and commits last, so a failed check throws before anything is written.
 */
#include "catalogue/saved_searches.h"

#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::catalogue {

namespace {

std::string checkedName(const std::string& typed)
{
    std::string name = str::trimBlanks(typed);
    if (name.empty()) {
        throw Error("A saved search needs a name");
    }
    // Only the trimmed name is tested and returned, so callers have to store this result and not
    // the typed text.
    if (name.find_first_of("\t\r\n") != std::string::npos) {
        throw Error("The name of a saved search cannot hold tabs or line breaks");
    }
    return name;
}

// Changing a search that another user saved needs Admin; what says which change it is.
void requireOwnerOrAdmin(const SavedSearchRecord& rec, const UserRecord& user, const char* what)
{
    if (!str::sameTextStr(rec.userId, user.userId) && !user.isAdmin()) {
        throw Error(
            fmt::format("The saved search {} belongs to {}; only an Admin can {} it", rec.name, rec.userId, what));
    }
}

} // namespace

SavedSearchRecord requireSavedSearch(const Store& store, const std::string& name)
{
    auto rec = store.findSavedSearch(name);
    if (!rec) {
        throw Error(fmt::format("Saved search {} not found", name));
    }
    return *rec;
}

std::optional<SavedSearchRecord> savedSearchInTheWay(const Store& store, const std::string& name)
{
    const std::string trimmed = str::trimBlanks(name);
    // An empty name is answered here without asking the store.
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return store.findSavedSearch(trimmed);
}

void storeSavedSearch(Store& store, SavedSearchRecord rec, bool replace, const UserRecord& user, const DateTime& now)
{
    rec.name = checkedName(rec.name);
    // Owner and date are overwritten whatever the caller filled in, so an Admin who replaces a
    // search becomes its owner.
    rec.userId = user.userId;
    rec.date = now;
    Transaction tx(store);
    // Without replace no owner check is needed: putSavedSearchRecord itself refuses a name already
    // in use.
    if (replace) {
        if (auto old = store.findSavedSearch(rec.name)) {
            requireOwnerOrAdmin(*old, user, "replace");
        }
    }
    store.putSavedSearchRecord(rec, replace);
    tx.commit();
}

void renameSavedSearch(Store& store, const std::string& oldName, const std::string& newName, const UserRecord& user)
{
    const std::string name = checkedName(newName);
    Transaction tx(store);
    // The lookup comes first, so an unknown name is reported as not found and not as a matter of
    // rights.
    requireOwnerOrAdmin(requireSavedSearch(store, oldName), user, "rename");
    store.renameSavedSearchRecord(oldName, name);
    tx.commit();
}

void forgetSavedSearch(Store& store, const std::string& name, const UserRecord& user)
{
    Transaction tx(store);
    requireOwnerOrAdmin(requireSavedSearch(store, name), user, "delete");
    // The result can be ignored because the lookup above found the record within the same
    // transaction.
    store.deleteSavedSearchRecord(name);
    tx.commit();
}

} // namespace kiv::catalogue
