// Users: upper-cased ids, dates, unique names, own record, last Admin, the user check, and the
// sealing of records in the file.

#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "catalogue_fixture.h"
#include "store_backends.h"
#include "util/error.h"
#include "util/strings.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

// Leaves the date and the disabled flag at their defaults; tests that need other values set them
// on the returned copy before adding it.
UserRecord user(const std::string& id, const std::string& name, const std::string& security = "User")
{
    UserRecord u;
    u.userId = id;
    u.userName = name;
    u.security = security;
    return u;
}

class Users : public StoreTest
{
};
KIV_STORE_TEST_SUITE(Users);

TEST_P(Users, EmptyTableRefusesEveryoneWithAHint)
{
    auto cat = newStore();
    // The hint naming the command belongs to the empty table. Once users exist, an unknown id gets
    // the first sentence alone, which the next test compares exactly.
    EXPECT_THAT(threwMessage([&] { checkUser(*cat, "anyone"); }),
                ::testing::AllOf(HasSubstr("You have no rights to use the application"), HasSubstr("kiv users add")));
    // The first user is always an Admin.
    addUser(*cat, user("first", "First", "User"));
    // The record was passed in as User, so the promotion happens inside addUser.
    EXPECT_TRUE(cat->findUser("FIRST")->isAdmin());
}

TEST_P(Users, IdsAreUpperCasedAndMatchIgnoringCase)
{
    auto cat = newStore();
    // Added first, so that the first-user promotion falls on this record and jsmith keeps the User
    // level checked below.
    addUser(*cat, user("admin", "Admin person", "Admin"));
    addUser(*cat, user("jsmith", "John Smith"));
    auto u = cat->findUser("JSmith");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->userId, "JSMITH");
    // No date was given, so addUser filled in the current day. The dated record further down shows
    // that a given date is kept.
    EXPECT_EQ(u->date, kiv::DateTime::now().dateOnly());
    EXPECT_EQ(u->security, "User");
    EXPECT_TRUE(hasUser(*cat, "jSmItH"));
    EXPECT_EQ(checkUser(*cat, "JSmith").userName, "John Smith");
    EXPECT_FALSE(hasUser(*cat, "nobody"));
    EXPECT_EQ(threwMessage([&] { checkUser(*cat, "nobody"); }), "You have no rights to use the application");

    UserRecord dated = user("old", "Old timer");
    dated.date = kiv::DateTime::date(2005, 1, 31);
    addUser(*cat, dated);
    EXPECT_EQ(cat->findUser("old")->date, kiv::DateTime::date(2005, 1, 31));

    // This id clashes only after upper-casing, while the next call has a new id but repeats a user
    // name exactly.
    EXPECT_THAT(threwMessage([&] { addUser(*cat, user("JSMITH", "Another")); }), HasSubstr("already exists"));
    EXPECT_THAT(threwMessage([&] { addUser(*cat, user("other", "John Smith")); }), HasSubstr("already used"));
    addUser(*cat, user("other", "john smith")); // the name index is case-sensitive
    EXPECT_THAT(threwMessage([&] { addUser(*cat, user("", "Nobody")); }), HasSubstr("UserID"));
    EXPECT_THAT(threwMessage([&] { addUser(*cat, user("x", " ")); }), HasSubstr("UserName"));
    EXPECT_THAT(threwMessage([&] { addUser(*cat, user("y", "Y", "Root")); }), HasSubstr("Admin or User"));

    std::vector<std::string> ids;
    for (const auto& r : cat->users()) {
        ids.push_back(r.userId);
    }
    // The five refused adds left nothing behind: X and Y are absent, and OTHER comes from the add
    // with the lower-case name.
    EXPECT_EQ(ids, (std::vector<std::string>{"ADMIN", "JSMITH", "OLD", "OTHER"}));
}

TEST_P(Users, OwnRecordAndLastAdminAreProtected)
{
    auto cat = newStore();
    addUser(*cat, user("boss", "Boss", "Admin"));
    addUser(*cat, user("clerk", "Clerk"));
    // The last argument is the id of the signed-in user, and it is matched to the record ignoring
    // case.
    EXPECT_EQ(threwMessage([&] { deleteUser(*cat, "CLERK", "clerk"); }), "You cannot delete your own record");
    EXPECT_THAT(threwMessage([&] { deleteUser(*cat, "boss", "clerk"); }), HasSubstr("last Admin"));

    // An edit can remove the last Admin in two ways, and both are tried: lowering the level, then
    // disabling the record with its level restored. A disabled Admin therefore does not count as
    // one.
    auto boss = *cat->findUser("boss");
    boss.security = "User";
    EXPECT_THAT(threwMessage([&] { editUser(*cat, boss); }), HasSubstr("last Admin"));
    boss.security = "Admin";
    boss.disabled = true;
    EXPECT_THAT(threwMessage([&] { editUser(*cat, boss); }), HasSubstr("last Admin"));

    auto clerk = *cat->findUser("clerk");
    // The level is accepted in lower case and stored as Admin. This also creates the second Admin
    // that the following steps need.
    clerk.security = "admin";
    editUser(*cat, clerk);
    EXPECT_EQ(cat->findUser("clerk")->security, "Admin");
    // With two Admins, one may disable the other but never the record it is signed in as.
    clerk.disabled = true;
    // The spaces and mixed case show that the signed-in id is normalised before the comparison.
    // Since boss is still an enabled Admin, the last-Admin rule cannot be what refuses here.
    EXPECT_EQ(threwMessage([&] { editUser(*cat, clerk, " Clerk "); }), "You cannot disable your own record");
    EXPECT_FALSE(cat->findUser("clerk")->disabled);
    editUser(*cat, clerk, "boss");
    EXPECT_TRUE(cat->findUser("clerk")->disabled);
    // Enabling clerk again must come before deleting boss, who would otherwise be the only enabled
    // Admin.
    clerk.disabled = false;
    editUser(*cat, clerk, "clerk"); // enabling is always allowed
    deleteUser(*cat, "boss", "clerk");
    EXPECT_FALSE(cat->findUser("boss"));
    EXPECT_THROW(deleteUser(*cat, "boss", "clerk"), kiv::Error);
}

TEST_P(Users, DisabledUsersAreRefused)
{
    auto cat = newStore();
    addUser(*cat, user("boss", "Boss", "Admin"));
    auto u = user("gone", "Gone");
    u.disabled = true;
    addUser(*cat, u);
    // The record exists, yet hasUser returns false and checkUser answers exactly as for an unknown
    // id, so callers cannot tell the two apart.
    EXPECT_FALSE(hasUser(*cat, "gone"));
    EXPECT_EQ(threwMessage([&] { checkUser(*cat, "GONE"); }), "You have no rights to use the application");
}

class UserFiles : public TempDirTest
{
};

TEST_F(UserFiles, RecordsAreSealedAndNeedTheTablePassword)
{
    {
        // The enclosing braces destroy this catalogue object before the next block reads the bytes
        // of the database file.
        auto cat = Catalogue::create(m_dir, "creator", "Distinctive Creator Name");
        addUser(*cat, user("second", "Second Person"));
    }
    {
        std::ifstream in(path("kiv.db"), std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        // The search covers the display name and, below, the id in its stored upper-case form.
        EXPECT_EQ(ss.str().find("Distinctive Creator Name"), std::string::npos);
        EXPECT_EQ(ss.str().find("CREATOR"), std::string::npos);
    }
    {
        auto cat = Catalogue::open(m_dir);
        EXPECT_EQ(checkUser(*cat, "Creator").userName, "Distinctive Creator Name");
        // The two are the creator, entered by Catalogue::create, and the user added afterwards.
        EXPECT_EQ(cat->users().size(), 2u);
    }
    // A wrong table password is reported, not taken for an empty table.
    SettingsFile f(path("wynkiv.ini"));
    f.load();
    // Has the form of a generated key, 64 hex digits, but is not the key that sealed the records.
    f.setValue("General", "TablePassword", std::string(64, 'f'));
    f.save();
    // Opening succeeds even with the wrong key; the error appears only when the users are read.
    auto cat = Catalogue::open(m_dir);
    EXPECT_THAT(threwMessage([&] { checkUser(*cat, "creator"); }), HasSubstr("TablePassword"));
}

} // namespace
