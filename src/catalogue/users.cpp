/*
 * Applies the rules for adding, editing, deleting and admitting users on top of a Store, which
 * does the reading and writing. Adding and editing first bring the record into its normal form,
 * then compare it with the stored users, and write only after every check has passed, so a refusal
 * leaves the table unchanged. Nothing is cached between calls: each one reads the store again.
 */
#include "catalogue/users.h"

#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>

namespace kiv::catalogue {

namespace {

std::string normaliseSecurity(const std::string& s)
{
    // Any letter case is accepted but one spelling is stored, so " admin " becomes "Admin". The
    // error quotes the text as it was typed.
    std::string t = str::trimBlanks(s);
    if (t.empty()) {
        return t;
    }
    if (str::sameTextStr(t, "Admin")) {
        return "Admin";
    }
    if (str::sameTextStr(t, "User")) {
        return "User";
    }
    throw Error(fmt::format("Security must be Admin or User, not '{}'", s));
}

bool activeAdmin(const UserRecord& u)
{
    return u.isAdmin() && !u.disabled;
}

// Changes rec in place and must run before any look-up or comparison, since those rely on the
// upper-case UserID. UserName is trimmed only for the emptiness test and keeps its blanks.
void prepareUser(UserRecord& rec)
{
    rec.userId = str::upperStr(str::trimBlanks(rec.userId));
    if (rec.userId.empty()) {
        throw Error("Field 'UserID' must have a value");
    }
    if (str::trimBlanks(rec.userName).empty()) {
        throw Error("Field 'UserName' must have a value");
    }
    if (rec.date.isZero()) {
        rec.date = DateTime::now().dateOnly();
    }
    rec.security = normaliseSecurity(rec.security);
}

// Refuses a UserName that another user (another UserID) already has.
void requireFreeName(const std::vector<UserRecord>& all, const UserRecord& rec)
{
    for (const auto& u : all) {
        // Skipping the record's own UserID lets an edit keep its name.
        if (u.userName == rec.userName && u.userId != rec.userId) {
            throw Error(fmt::format("The user name '{}' is already used by another user", rec.userName));
        }
    }
}

// Whether two user ids name the same user (blanks around and letter case ignored).
bool sameUser(const std::string& a, const std::string& b)
{
    return str::sameTextStr(str::upperStr(str::trimBlanks(a)), str::upperStr(str::trimBlanks(b)));
}

// Throws message when old is the only active Admin among all.
void keepAnAdmin(const std::vector<UserRecord>& all, const UserRecord& old, const char* message)
{
    // The count includes old itself, so 1 means nobody else is left, while with two active Admins
    // either may go. A disabled Admin does not count and passes at once.
    if (activeAdmin(old) && std::count_if(all.begin(), all.end(), activeAdmin) <= 1) {
        throw Error(message);
    }
}

} // namespace

void addUser(Store& store, UserRecord rec)
{
    prepareUser(rec);
    if (store.findUser(rec.userId)) {
        throw Error(fmt::format("User {} already exists", rec.userId));
    }
    const auto all = store.users();
    requireFreeName(all, rec);
    // Overrides whatever the caller asked for; otherwise the table could start with no active
    // Admin.
    if (all.empty()) {
        rec.security = "Admin"; // the first user administers the catalogue
        rec.disabled = false;
    }
    store.insertUserRecord(rec);
}

void editUser(Store& store, UserRecord rec, const std::string& currentUserId)
{
    prepareUser(rec);
    auto old = store.findUser(rec.userId);
    if (!old) {
        throw Error(fmt::format("User {} not found", rec.userId));
    }
    // Only the step from enabled to disabled is refused, so a record that is already disabled can
    // still be saved.
    if (rec.disabled && !old->disabled && sameUser(rec.userId, currentUserId)) {
        throw Error("You cannot disable your own record");
    }
    const auto all = store.users();
    // A record that stays an active Admin cannot lower the count, so the check is needed only when
    // the new version is not one.
    if (!activeAdmin(rec)) {
        keepAnAdmin(all, *old, "The last Admin cannot be demoted or disabled");
    }
    requireFreeName(all, rec);
    store.updateUserRecord(rec);
}

void deleteUser(Store& store, const std::string& userId, const std::string& currentUserId)
{
    // Comes before the look-up, so naming yourself gives this message even if no such record
    // exists.
    if (sameUser(userId, currentUserId)) {
        throw Error("You cannot delete your own record");
    }
    auto old = store.findUser(userId);
    if (!old) {
        throw Error(fmt::format("User {} not found", str::upperStr(userId)));
    }
    keepAnAdmin(store.users(), *old, "The last Admin cannot be removed");
    store.deleteUserRecord(old->userId);
}

bool hasUser(const Store& store, const std::string& userId)
{
    auto u = store.findUser(userId);
    return u && !u->disabled;
}

UserRecord checkUser(const Store& store, const std::string& userId)
{
    // An empty table gets its own message, because no UserID could pass and the way out is to add
    // the first user.
    if (store.recordCount(Table::Users) == 0) {
        throw Error("You have no rights to use the application\n"
                    "(the catalogue has no users yet: add the first one with \"kiv users add ID NAME\")");
    }
    // A blank id is treated as unknown without asking the store. Unknown and disabled users get
    // the same message.
    auto u = str::trimBlanks(userId).empty() ? std::nullopt : store.findUser(userId);
    if (!u || u->disabled) {
        throw Error("You have no rights to use the application");
    }
    return *u;
}

} // namespace kiv::catalogue
