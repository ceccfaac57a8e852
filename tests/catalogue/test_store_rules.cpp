// The rules over Store: the transaction type, excluded extensions, users and purging a drive
// map. Users and extensions also run over FakeStore, a Store without SQL.

#include "catalogue/catalogue.h"
#include "catalogue/drive_maps.h"
#include "catalogue/file_extensions.h"
#include "catalogue/users.h"
#include "catalogue_fixture.h"
#include "fake_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kiv::catalogue;
using kiv::catalogue::test::FakeStore;

namespace {

// Runs the transaction helpers and the rules for users, extensions and drive maps, and checks both
// what they refuse and what is left in the store afterwards. Transaction tests mostly open an
// in-memory catalogue and count documents once a scope, a rollback or an error has ended the work.
// Rule tests for users and extensions use FakeStore, so they show what the rule functions do
// without help from SQL. Documents built here share one drive map and folder, so two with the same
// name have the same key, which is how the tests provoke a failing write.
DocumentRecord doc(const std::string& name)
{
    DocumentRecord d;
    d.driveMap = "D";
    d.folder = "F";
    d.fileName = name;
    return d;
}

int64_t documents(const Catalogue& cat)
{
    // Rows written but not yet committed on this catalogue are counted too, so inside a
    // transaction this shows the writes so far.
    return cat.recordCount(Table::Documents);
}

// --- Transaction -------------------------------------------------------------------------

TEST(TransactionType, RollsBackUnlessCommitted)
{
    auto cat = Catalogue::openInMemory();
    {
        // The constructor begins the transaction. At the end of the scope the destructor finds no
        // commit() and rolls back, which takes the document away.
        Transaction tx(*cat);
        EXPECT_FALSE(tx.joined());
        EXPECT_TRUE(cat->inTransaction());
        cat->insertDocument(doc("a"));
    }
    EXPECT_FALSE(cat->inTransaction());
    EXPECT_EQ(documents(*cat), 0);
    {
        Transaction tx(*cat);
        cat->insertDocument(doc("b"));
        tx.commit();
        // commit() ends the transaction at once, not at the end of the scope, and the destructor
        // must then undo nothing.
        EXPECT_FALSE(cat->inTransaction());
    }
    EXPECT_EQ(documents(*cat), 1);
}

TEST(TransactionType, AnExceptionRollsBack)
{
    auto cat = Catalogue::openInMemory();
    EXPECT_THROW(
        {
            Transaction tx(*cat);
            cat->insertDocument(doc("a"));
            cat->insertDocument(doc("a")); // the same key: throws
            tx.commit();
        },
        kiv::Error);
    EXPECT_FALSE(cat->inTransaction());
    // The exception destroys tx on its way out of the block, so the first document goes too
    // although its insert succeeded.
    EXPECT_EQ(documents(*cat), 0);
}

TEST(TransactionType, JoiningLeavesTheOuterTransactionToItsOwner)
{
    auto cat = Catalogue::openInMemory();
    // The outer transaction is begun by hand. A Transaction made while it is open joins it and
    // begins none of its own.
    cat->beginTransaction();
    {
        Transaction inner(*cat);
        EXPECT_TRUE(inner.joined());
        cat->insertDocument(doc("a"));
        inner.commit();
    }
    EXPECT_TRUE(cat->inTransaction()); // the inner commit did not commit
    {
        Transaction inner(*cat);
        cat->insertDocument(doc("b"));
    }
    EXPECT_TRUE(cat->inTransaction()); // nor did the uncommitted inner one roll back
    EXPECT_EQ(documents(*cat), 2);
    cat->rollback();
    EXPECT_EQ(documents(*cat), 0); // both writes belonged to the outer transaction
}

// Commands whose files are already copied or deleted keep the records of that work when a later
// write fails: the error still reaches the caller.
TEST(TransactionType, WriteKeepingWorkDoneCommitsWhatWasWrittenBeforeAnError)
{
    auto cat = Catalogue::openInMemory();
    EXPECT_THROW(writeKeepingWorkDone(*cat,
                                      [&] {
                                          cat->insertDocument(doc("a"));
                                          cat->insertDocument(doc("a")); // the same key: refused
                                      }),
                 kiv::Error);
    EXPECT_FALSE(cat->inTransaction());
    // One document, not none: a plain Transaction would have undone the first insert along with
    // the failed second one.
    EXPECT_EQ(documents(*cat), 1);

    // Inside the caller's transaction nothing is committed: the caller decides.
    cat->beginTransaction();
    writeKeepingWorkDone(*cat, [&] { cat->insertDocument(doc("b")); });
    EXPECT_TRUE(cat->inTransaction());
    cat->rollback();
    // Still 1: the document a was committed above and stays, while b went with the caller's
    // rollback.
    EXPECT_EQ(documents(*cat), 1);
}

// A trial shows what the writes would do and keeps nothing; inside another transaction it is
// refused, since its writes could not be taken back.
TEST(TransactionType, TryWritesKeepsNothing)
{
    auto cat = Catalogue::openInMemory();
    // Starts at -1, so a trial that never ran its function cannot be mistaken for one that saw no
    // documents.
    int seen = -1;
    tryWrites(*cat, [&] {
        cat->insertDocument(doc("a"));
        seen = static_cast<int>(documents(*cat));
    });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(documents(*cat), 0);
    EXPECT_FALSE(cat->inTransaction());
    EXPECT_THROW(tryWrites(*cat,
                           [&] {
                               cat->insertDocument(doc("a"));
                               cat->insertDocument(doc("a"));
                           }),
                 kiv::Error);
    EXPECT_EQ(documents(*cat), 0);
    cat->beginTransaction();
    // The function writes nothing, so the refusal comes from the open transaction alone.
    EXPECT_THROW(tryWrites(*cat, [] {}), kiv::Error);
    cat->rollback();
}

TEST(TransactionType, WorksOverAnyStore)
{
    FakeStore store;
    {
        Transaction tx(store);
        UserRecord boss;
        boss.userId = "boss";
        boss.userName = "Boss";
        boss.security = "Admin";
        addUser(store, boss);
    }
    // addUser wrote inside tx, so its user is undone with it, by exactly one rollback from the
    // destructor.
    EXPECT_EQ(store.rollbacks, 1);
    EXPECT_EQ(store.recordCount(Table::Users), 0);
    store.beginTransaction();
    {
        Transaction inner(store);
        inner.commit();
    }
    // A joined commit() must not reach the store, or the outer owner could no longer roll back.
    EXPECT_EQ(store.commits, 0);
    EXPECT_TRUE(store.inTransaction());
}

TEST(PurgeDriveMap, RunsInTheCallersTransaction)
{
    auto cat = Catalogue::openInMemory();
    // doc() uses the same drive map and folder, so the purge has a map, a folder and a document to
    // remove.
    cat->insertDriveMap({"D", "/data", ""});
    FolderRecord folder;
    folder.driveMap = "D";
    folder.folder = "F";
    cat->insertFolder(folder);
    cat->insertDocument(doc("a"));
    cat->beginTransaction();
    // The purge joins the open transaction, so the rollback below brings back the map and its
    // document together.
    purgeDriveMap(*cat, "D");
    EXPECT_TRUE(cat->inTransaction());
    EXPECT_EQ(documents(*cat), 0);
    cat->rollback();
    EXPECT_EQ(documents(*cat), 1);
    EXPECT_TRUE(cat->findDriveMap("D"));

    // With no transaction open the purge completes its own, and none is left open after it.
    purgeDriveMap(*cat, "D");
    EXPECT_FALSE(cat->inTransaction());
    EXPECT_FALSE(cat->findDriveMap("D"));
    EXPECT_EQ(cat->recordCount(Table::Folders), 0);
    EXPECT_EQ(documents(*cat), 0);
    cat->verifyWordIndex();
}

// --- Keys --------------------------------------------------------------------------------

TEST(Keys, SplitAtLastSeparator)
{
    struct Case
    {
        const char* key;
        const char* before;
        const char* after;
    };
    // The split drops the separator itself. Both c.pdf and \c give an empty first part, so a
    // leading separator cannot be recovered from the two parts.
    for (const Case& c : {Case{"A\\B\\c.pdf", "A\\B", "c.pdf"}, Case{"c.pdf", "", "c.pdf"}, Case{"\\c", "", "c"},
                          Case{"A\\", "A", ""}, Case{"", "", ""}}) {
        auto [before, after] = splitAtLastSeparator(c.key);
        EXPECT_EQ(before, c.before) << c.key;
        EXPECT_EQ(after, c.after) << c.key;
    }
}

// --- Excluded extensions -----------------------------------------------------------------

TEST(FileExtensions, Normalise)
{
    // Outer blanks, tabs and line ends go and a missing dot is added, but the case stays as typed.
    // Blank input stays empty instead of becoming a lone dot, and a lone dot gets no second one.
    const std::pair<const char*, const char*> cases[] = {
        {"tmp", ".tmp"},       {" .TMP ", ".TMP"},     {"", ""}, {"   ", ""}, {".", "."},
        {"tar.gz", ".tar.gz"}, {"\t~lock\n", ".~lock"}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(normaliseExtension(in), out) << '"' << in << '"';
    }
}

TEST(FileExtensions, ListIsSortedWithoutDuplicatesIgnoringCase)
{
    // Of spellings that differ only in case the first one stays: .tmp comes before .TMP, and .BAK
    // before .bak. The empty entry is dropped, and .~lock ends the list because ~ (0x7E) lies
    // after the letters.
    EXPECT_EQ(excludedExtensionList({".tmp", "", ".BAK", ".TMP", ".bak", ".~lock", ".Doc"}),
              (std::vector<std::string>{".BAK", ".Doc", ".tmp", ".~lock"}));
    EXPECT_EQ(excludedExtensionList({}), std::vector<std::string>{});
}

TEST(FileExtensions, ExcludeAndRemoveOverAnyStore)
{
    FakeStore store;
    // The extension is normalised before it is stored, so ' tmp ' is kept as .tmp.
    excludeExtension(store, {" tmp ", "Scratch"});
    excludeExtension(store, {".BAK", ""});
    // .BAK was added second but is listed first: the order is by name, not by time of adding.
    EXPECT_EQ(store.fileExtensions().front().fileExtension, ".BAK");
    EXPECT_EQ(excludedExtensions(store), (std::vector<std::string>{".BAK", ".tmp"}));
    // normaliseExtension keeps a lone dot, so excludeExtension has to refuse it as having no
    // value, just like blank input.
    for (const char* empty : {"", " ", "."}) {
        EXPECT_EQ(threwMessage([&] {
                      excludeExtension(store, {empty, ""});
                  }),
                  "Field 'File extension' must have a value");
    }
    // TMP is normalised to .TMP and then clashes with the stored .tmp. The message names the new
    // spelling, not the stored one.
    EXPECT_EQ(threwMessage([&] { excludeExtension(store, {"TMP", ""}); }), "File extension .TMP is already excluded");
    EXPECT_TRUE(removeExcludedExtension(store, " TMP"));
    // Removing what is no longer there returns false and does not throw.
    EXPECT_FALSE(removeExcludedExtension(store, "tmp"));
    EXPECT_EQ(excludedExtensions(store), std::vector<std::string>{".BAK"});
}

// --- Users -------------------------------------------------------------------------------

UserRecord user(const std::string& id, const std::string& name, const std::string& security = "User")
{
    UserRecord u;
    u.userId = id;
    u.userName = name;
    u.security = security;
    return u;
}

TEST(UserRules, TheFirstUserBecomesAnActiveAdmin)
{
    FakeStore store;
    // A store without users gets its own message, which tells how to add the first one.
    EXPECT_THAT(threwMessage([&] { checkUser(store, "first"); }), ::testing::HasSubstr("kiv users add ID NAME"));
    // The id is trimmed and kept in upper case as FIRST. The record asks for an ordinary, disabled
    // user and is overruled on both points, or the store would start without an active Admin.
    UserRecord first = user(" first ", "First");
    first.disabled = true;
    addUser(store, first);
    auto u = store.findUser("FIRST");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->userId, "FIRST");
    EXPECT_TRUE(u->isAdmin());
    EXPECT_FALSE(u->disabled);
    EXPECT_EQ(u->date, kiv::DateTime::now().dateOnly());
    // checkUser returns the record it accepted, whatever the case of the id.
    EXPECT_EQ(checkUser(store, "First").userName, "First");
    // Later users keep what they are given.
    addUser(store, user("second", "Second"));
    EXPECT_FALSE(store.findUser("second")->isAdmin());
}

TEST(UserRules, TheLastActiveAdminStays)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeStore&)> change;
        const char* message;
    };
    auto demote = [](FakeStore& s) {
        // This is a copy of the record: the store changes only if editUser accepts it.
        auto u = *s.findUser("BOSS");
        u.security = "User";
        editUser(s, u);
    };
    auto disable = [](FakeStore& s) {
        auto u = *s.findUser("BOSS");
        u.disabled = true;
        editUser(s, u);
    };
    // The third argument is the acting user. With boss there, the rule against deleting one's own
    // record could refuse first and hide the one tested here.
    auto remove = [](FakeStore& s) { deleteUser(s, "boss", "clerk"); };
    const Case cases[] = {{"demote", demote, "The last Admin cannot be demoted or disabled"},
                          {"disable", disable, "The last Admin cannot be demoted or disabled"},
                          {"remove", remove, "The last Admin cannot be removed"}};
    for (const Case& c : cases) {
        // Each case needs a fresh store, since its change goes through in the end and would spoil
        // the next case.
        FakeStore store;
        addUser(store, user("boss", "Boss", "Admin"));
        addUser(store, user("clerk", "Clerk"));
        // A disabled Admin does not count.
        UserRecord gone = user("gone", "Gone", "Admin");
        gone.disabled = true;
        // Added after boss, because the first user is made active whatever its record says.
        addUser(store, gone);
        EXPECT_EQ(threwMessage([&] { c.change(store); }), c.message) << c.what;
        // A refused change must leave the stored record as it was.
        EXPECT_TRUE(store.findUser("boss")->isAdmin()) << c.what;
        EXPECT_FALSE(store.findUser("boss")->disabled) << c.what;
        // With a second active Admin the change is allowed.
        auto clerk = *store.findUser("clerk");
        // Lower-case admin counts as well: the security level is matched ignoring case.
        clerk.security = "admin";
        editUser(store, clerk);
        // threwMessage gives '(no error)' when nothing is thrown, so the very change refused above
        // must now pass.
        EXPECT_EQ(threwMessage([&] { c.change(store); }), "(no error)") << c.what;
    }
}

TEST(UserRules, OwnRecordAndUnknownUsers)
{
    FakeStore store;
    addUser(store, user("boss", "Boss", "Admin"));
    addUser(store, user("clerk", "Clerk"));
    // Blanks and case do not hide that both ids name the same user.
    EXPECT_EQ(threwMessage([&] { deleteUser(store, "clerk", " CLERK "); }), "You cannot delete your own record");
    // Messages name the id in its upper-case form, not as it was typed.
    EXPECT_EQ(threwMessage([&] { deleteUser(store, "nobody", "boss"); }), "User NOBODY not found");
    EXPECT_EQ(threwMessage([&] { editUser(store, user("nobody", "N")); }), "User NOBODY not found");
    deleteUser(store, "Clerk", "boss");
    EXPECT_FALSE(hasUser(store, "clerk"));
}

TEST(UserRules, NamesAndIdsAreUnique)
{
    // The fake store has no name index: only the rules can refuse these.
    FakeStore store;
    addUser(store, user("boss", "Boss", "Admin"));
    addUser(store, user("clerk", "Clerk"));
    // Ids that differ only in case are the same user, even with another name.
    EXPECT_EQ(threwMessage([&] { addUser(store, user("BOSS", "Another")); }), "User BOSS already exists");
    EXPECT_EQ(threwMessage([&] { addUser(store, user("other", "Clerk")); }),
              "The user name 'Clerk' is already used by another user");
    auto clerk = *store.findUser("clerk");
    clerk.userName = "Boss";
    EXPECT_EQ(threwMessage([&] { editUser(store, clerk); }), "The user name 'Boss' is already used by another user");
    // The refused edit changed just this local record, so the name is put back here before the
    // next try.
    clerk.userName = "Clerk";
    clerk.email = "clerk@example.org";
    editUser(store, clerk); // keeping one's own name is no clash
    EXPECT_EQ(store.findUser("clerk")->email, "clerk@example.org");
    // Still two users: neither refused add left a record behind.
    EXPECT_EQ(store.users().size(), 2u);
}

TEST(UserRules, DisabledUsersAreRefused)
{
    FakeStore store;
    // boss has to come first: a first user is activated even when marked disabled, so gone would
    // not stay disabled in that place.
    addUser(store, user("boss", "Boss", "Admin"));
    UserRecord gone = user("gone", "Gone");
    gone.disabled = true;
    addUser(store, gone);
    // The record was added, but hasUser answers no for a disabled user.
    EXPECT_FALSE(hasUser(store, "gone"));
    EXPECT_TRUE(hasUser(store, "Boss"));
    EXPECT_EQ(threwMessage([&] { checkUser(store, "gone"); }), "You have no rights to use the application");
    // A blank id gets the same refusal as a disabled user. The hint on adding a user is not given
    // here, since the store has users.
    EXPECT_EQ(threwMessage([&] { checkUser(store, " "); }), "You have no rights to use the application");
}

} // namespace
