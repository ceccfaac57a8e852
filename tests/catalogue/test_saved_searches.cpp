// Saved searches in the catalogue: the table's keys (names ignore letter case), replacing only
// when asked, renaming and deleting, and who may change another user's saved search.

#include "catalogue/catalogue.h"
#include "catalogue/saved_searches.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kiv::catalogue;
using testing::HasSubstr;

namespace {

// Two different times let a test tell a first save from a later one.
const kiv::DateTime kMonday{2026, 3, 2, 9, 30, 0, 0};
const kiv::DateTime kTuesday{2026, 3, 3, 14, 0, 5, 0};

// The security level defaults to User, so a test has to ask for an Admin by name. These records
// are handed to the rule functions as the acting user and are not stored in the catalogue.
UserRecord user(const std::string& id, const std::string& security = "User")
{
    UserRecord u;
    u.userId = id;
    u.userName = id;
    u.security = security;
    return u;
}

// User and date stay unset: storeSavedSearch fills them in, while tests of the bare table set them
// by hand when they matter.
SavedSearchRecord saved(const std::string& name, const std::string& definition = "def")
{
    SavedSearchRecord r;
    r.name = name;
    r.kind = "documents";
    r.definition = definition;
    return r;
}

// The names keep the order in which the store lists them, so comparing with a vector checks the
// order as well as the content.
std::vector<std::string> names(const Store& store)
{
    std::vector<std::string> out;
    for (const auto& r : store.savedSearches()) {
        out.push_back(r.name);
    }
    return out;
}

// --- The table ---------------------------------------------------------------------------

class SavedSearchTable : public StoreTest
{
};
KIV_STORE_TEST_SUITE(SavedSearchTable);

TEST_P(SavedSearchTable, KeepsEveryFieldAndFindsNamesIgnoringCase)
{
    auto cat = newStore();
    // The definition must come back unaltered, so it holds a bare line feed, a carriage return
    // with line feed, quotes and a backslash.
    SavedSearchRecord r = saved("Annual reports", "line one\nline \"two\"\r\n\\");
    r.kind = "folders";
    r.userId = "ANNA";
    r.date = kTuesday;
    cat->putSavedSearchRecord(r, false);
    auto back = cat->findSavedSearch("ANNUAL REPORTS");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "Annual reports");
    EXPECT_EQ(back->kind, "folders");
    EXPECT_EQ(back->definition, r.definition);
    EXPECT_EQ(back->userId, "ANNA");
    EXPECT_EQ(back->date, kTuesday);
    // The lookup takes the whole name; the beginning of one does not match.
    EXPECT_FALSE(cat->findSavedSearch("Annual"));
}

TEST_P(SavedSearchTable, ListsInNameOrderIgnoringCase)
{
    auto cat = newStore();
    // Plain byte order would put capitals first and give Beta2, Gamma, alpha, beta. Ignoring
    // letter case, beta comes before Beta2 because it is the shorter of two names that start
    // alike.
    for (const char* n : {"beta", "Gamma", "alpha", "Beta2"}) {
        cat->putSavedSearchRecord(saved(n), false);
    }
    EXPECT_EQ(names(*cat), (std::vector<std::string>{"alpha", "beta", "Beta2", "Gamma"}));
}

TEST_P(SavedSearchTable, ReplacesASameNamedOneOnlyWhenAsked)
{
    auto cat = newStore();
    cat->putSavedSearchRecord(saved("Reports", "old"), false);
    EXPECT_THAT(threwMessage([&] { cat->putSavedSearchRecord(saved("REPORTS", "new"), false); }),
                HasSubstr("A saved search named REPORTS already exists"));
    // The refused call must leave the old definition untouched.
    EXPECT_EQ(cat->findSavedSearch("reports")->definition, "old");

    cat->putSavedSearchRecord(saved("REPORTS", "new"), true);
    // Replacing takes over the new spelling of the name too, and leaves one record, not two.
    EXPECT_EQ(names(*cat), std::vector<std::string>{"REPORTS"});
    EXPECT_EQ(cat->findSavedSearch("reports")->definition, "new");
}

TEST_P(SavedSearchTable, RenameKeepsTheRestAndRefusesClashesAndUnknownNames)
{
    auto cat = newStore();
    cat->putSavedSearchRecord(saved("a", "first"), false);
    cat->putSavedSearchRecord(saved("b", "second"), false);

    // The new name "B" meets the existing "b", since clashes ignore letter case just as lookups
    // do.
    EXPECT_THAT(threwMessage([&] { cat->renameSavedSearchRecord("a", "B"); }),
                HasSubstr("A saved search named B already exists"));
    EXPECT_THAT(threwMessage([&] { cat->renameSavedSearchRecord("zzz", "c"); }),
                HasSubstr("Saved search zzz not found"));

    // The record being renamed must not count as a clash with itself, or its letter case could
    // never be corrected.
    cat->renameSavedSearchRecord("A", "A"); // a change of letter case only
    cat->renameSavedSearchRecord("b", "c");
    EXPECT_EQ(names(*cat), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(cat->findSavedSearch("c")->definition, "second");

    // The first call finds "c" despite the capital and returns true. The second finds nothing and
    // returns false instead of throwing.
    EXPECT_TRUE(cat->deleteSavedSearchRecord("C"));
    EXPECT_FALSE(cat->deleteSavedSearchRecord("c"));
    EXPECT_EQ(names(*cat), std::vector<std::string>{"A"});
}

// --- The rules ---------------------------------------------------------------------------

class SavedSearchRules : public StoreTest
{
};
KIV_STORE_TEST_SUITE(SavedSearchRules);

TEST_P(SavedSearchRules, SavingStampsWhoAndWhenAndTrimsTheName)
{
    auto cat = newStore();
    SavedSearchRecord r = saved("  Q1 invoices ");
    // A user id already in the record must not survive: the one stored is that of the user passed
    // to storeSavedSearch.
    r.userId = "SOMEONE ELSE";
    storeSavedSearch(*cat, r, false, user("ANNA"), kMonday);
    // requireSavedSearch returns the record itself and throws when the name is unknown, where
    // findSavedSearch returns an empty optional.
    auto back = requireSavedSearch(*cat, "q1 invoices");
    EXPECT_EQ(back.name, "Q1 invoices");
    EXPECT_EQ(back.userId, "ANNA");
    EXPECT_EQ(back.date, kMonday);
    EXPECT_THAT(threwMessage([&] { requireSavedSearch(*cat, "Q2"); }), HasSubstr("Saved search Q2 not found"));
}

TEST_P(SavedSearchRules, RefusesNamesThatCannotBeShownOrTyped)
{
    auto cat = newStore();
    // The name of only spaces is refused like the empty one because the check looks at the trimmed
    // name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "A saved search needs a name"},
        {"   ", "A saved search needs a name"},
        {"a\tb", "cannot hold tabs or line breaks"},
        {"two\nlines", "cannot hold tabs or line breaks"},
    };
    for (const auto& [name, message] : cases) {
        EXPECT_THAT(threwMessage([&] { storeSavedSearch(*cat, saved(name), false, user("ANNA"), kMonday); }),
                    HasSubstr(message))
            << name;
    }
    storeSavedSearch(*cat, saved("ok"), false, user("ANNA"), kMonday);
    // Renaming applies the same check to the new name, so a stored search cannot end up without
    // one.
    EXPECT_THAT(threwMessage([&] { renameSavedSearch(*cat, "ok", " ", user("ANNA")); }),
                HasSubstr("A saved search needs a name"));
    // Only the valid name is there: no refused save left a record, and the refused rename changed
    // nothing.
    EXPECT_EQ(names(*cat), std::vector<std::string>{"ok"});
}

// Each change of a search that ANNA saved, tried by ANNA, by another user and by an Admin.
TEST_P(SavedSearchRules, OnlyTheOwnerOrAnAdminChangesASavedSearch)
{
    struct Change
    {
        // The word serves twice: it labels failures and it is the verb in the expected refusal, as
        // in "only an Admin can rename it".
        const char* what;
        std::function<void(Store&, const UserRecord&)> apply;
        // Tells from the catalogue alone whether the change took effect.
        std::function<bool(const Store&)> done;
    };
    // Rename and delete pass the name in another letter case than the stored "Mine", so the owner
    // check has to find the record the way lookups do.
    const std::vector<Change> changes = {
        {"replace", [](Store& s, const UserRecord& u) { storeSavedSearch(s, saved("Mine", "new"), true, u, kTuesday); },
         [](const Store& s) { return s.findSavedSearch("Mine")->definition == "new"; }},
        {"rename", [](Store& s, const UserRecord& u) { renameSavedSearch(s, "mine", "Renamed", u); },
         [](const Store& s) { return s.findSavedSearch("Renamed").has_value(); }},
        {"delete", [](Store& s, const UserRecord& u) { forgetSavedSearch(s, "MINE", u); },
         [](const Store& s) { return s.savedSearches().empty(); }},
    };
    // The owner is given as "anna" though the search was saved by ANNA: user ids are compared
    // ignoring letter case too.
    const std::vector<std::pair<UserRecord, bool>> users = {
        {user("anna"), true}, {user("BOB"), false}, {user("BOSS", "Admin"), true}};
    for (const auto& change : changes) {
        for (const auto& [who, allowed] : users) {
            // Each pair of change and user starts with a new store, because a successful rename or
            // delete would leave no "Mine" for the next user.
            auto cat = newStore();
            storeSavedSearch(*cat, saved("Mine", "old"), false, user("ANNA"), kMonday);
            const std::string message = threwMessage([&] { change.apply(*cat, who); });
            if (allowed) {
                EXPECT_EQ(message, "(no error)") << change.what << " by " << who.userId;
                EXPECT_TRUE(change.done(*cat)) << change.what << " by " << who.userId;
            } else {
                // The message gives the stored spelling of the name, Mine, even where the call
                // said "mine" or "MINE".
                EXPECT_EQ(message, std::string("The saved search Mine belongs to ANNA; only an Admin can ") +
                                       change.what + " it");
                // After a refusal the name and definition are as before, and no transaction stays
                // open.
                EXPECT_EQ(names(*cat), std::vector<std::string>{"Mine"}) << change.what;
                EXPECT_EQ(cat->findSavedSearch("Mine")->definition, "old") << change.what;
                EXPECT_FALSE(cat->inTransaction());
            }
        }
    }
}

TEST_P(SavedSearchRules, AnyUserMaySaveANewNameAndReplacingAnAbsentOneSavesIt)
{
    auto cat = newStore();
    storeSavedSearch(*cat, saved("Mine"), false, user("ANNA"), kMonday);
    // With replace set and no search of that name, the call simply saves a new one, so a caller
    // need not check first.
    storeSavedSearch(*cat, saved("Bobs"), true, user("BOB"), kMonday);
    EXPECT_EQ(names(*cat), (std::vector<std::string>{"Bobs", "Mine"}));
    // The Admin level lifts the owner rule, not the replace flag: without it even an Admin is
    // refused a taken name.
    EXPECT_THAT(threwMessage([&] { storeSavedSearch(*cat, saved("mine"), false, user("BOSS", "Admin"), kMonday); }),
                HasSubstr("already exists"));
    // forgetSavedSearch throws for an unknown name, unlike deleteSavedSearchRecord, which returns
    // false.
    EXPECT_THAT(threwMessage([&] { forgetSavedSearch(*cat, "nothing", user("BOSS", "Admin")); }),
                HasSubstr("Saved search nothing not found"));
}

// The name a saver would meet is found as storing compares names (trimmed, letter case ignored),
// so the question before replacing comes exactly when storing without replace would refuse.
TEST(SavedSearchRules, TheSearchInTheWayIsTheOneStoringWouldMeet)
{
    auto cat = Catalogue::openInMemory();
    storeSavedSearch(*cat, saved("Q1 invoices"), false, user("ANNA"), kMonday);
    // An empty or blank name meets no search. Storing it would still be refused, but for lacking a
    // name, which is no reason to ask about replacing.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Q1 invoices", true}, {"  q1 INVOICES ", true}, {"Q1", false}, {"", false}, {"   ", false}};
    for (const auto& [typed, taken] : cases) {
        const auto found = savedSearchInTheWay(*cat, typed);
        EXPECT_EQ(found.has_value(), taken) << typed;
        if (found) {
            // The result carries the stored spelling, not the typed one, so "  q1 INVOICES "
            // yields "Q1 invoices".
            EXPECT_EQ(found->name, "Q1 invoices") << typed;
            // Storing the same typed text without replace must fail, which ties the lookup to the
            // rule that storing really applies.
            EXPECT_THAT(
                threwMessage([&] { storeSavedSearch(*cat, saved(typed, "new"), false, user("ANNA"), kTuesday); }),
                HasSubstr("already exists"))
                << typed;
        }
    }
}

} // namespace
