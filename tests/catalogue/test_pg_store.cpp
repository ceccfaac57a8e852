// What only the PostgreSQL catalogue has: the rights of the security levels checked by the
// server, the table password fixed by the first opening, and transactions spoiled by the server.

#include "catalogue/pg_db.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <atomic>
#include <chrono>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

// A login role of the test server that is a member of group, dropped at the end.
class LoginRole
{
  public:
    LoginRole(const std::string& serverUri, const std::string& group) : m_serverUri(serverUri)
    {
        static std::atomic<int> counter{0};
        m_name = fmt::format("kivtest_role_{}_{}", ::getpid(), ++counter);
        detail::PgConnection(m_serverUri).exec(fmt::format("CREATE ROLE {} LOGIN IN ROLE {}", m_name, group));
    }
    ~LoginRole()
    {
        try {
            detail::PgConnection(m_serverUri).exec(fmt::format("DROP ROLE {}", m_name));
        } catch (...) {
        }
    }
    const std::string& name() const { return m_name; }

  private:
    std::string m_serverUri;
    std::string m_name;
};

FolderRecord folder(const std::string& name)
{
    FolderRecord f;
    f.driveMap = "Docs";
    f.folder = name;
    return f;
}

UserRecord user(const std::string& id)
{
    UserRecord u;
    u.userId = id;
    u.userName = id;
    u.security = "User";
    return u;
}

// A new catalogue at uri with a folder Letters holding a.pdf, titled "Quarterly budget".
void fillLetters(const std::string& uri)
{
    auto store = PgStore::open(uri, generateTablePassword());
    store->insertFolder(folder("Letters"));
    DocumentRecord d;
    d.driveMap = "Docs";
    d.folder = "Letters";
    d.fileName = "a.pdf";
    d.title = "Quarterly budget";
    store->insertDocument(d);
}

} // namespace

class PgStoreServer : public StoreTest
{
};
INSTANTIATE_TEST_SUITE_P(Server, PgStoreServer, ::testing::Values(Backend::PostgreSQL), backendName);

// Each write a role may or may not make, tried through a store of a member of that role.
TEST_P(PgStoreServer, RolesHoldTheRightsOfTheSecurityLevels)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    {
        auto owner = PgStore::open(uri, password);
        owner->insertDriveMap({"Docs", "/srv/docs", ""});
    }
    struct Write
    {
        const char* what;
        std::function<void(Store&)> write;
        bool userMay;
    };
    const std::vector<Write> writes = {
        {"drive map",
         [](Store& s) {
             s.insertDriveMap({"Other", "/srv/other", ""});
         },
         false},
        {"drive map path",
         [](Store& s) {
             s.updateDriveMap({"Docs", "/srv/moved", ""});
         },
         false},
        {"user", [](Store& s) { s.insertUserRecord(user("EVE")); }, false},
        {"folder type",
         [](Store& s) {
             s.insertTypeRecord(TypeKind::Folder, {"Project", "", "", "", "", {}, ""});
         },
         false},
        {"excluded extension",
         [](Store& s) {
             s.insertFileExtensionRecord({".tmp", ""});
         },
         false},
        {"folder", [](Store& s) { s.insertFolder(folder("A")); }, true},
        {"document",
         [](Store& s) {
             DocumentRecord d;
             d.driveMap = "Docs";
             d.folder = "A";
             d.fileName = "a.pdf";
             d.title = "annual";
             s.insertDocument(d);
         },
         true},
        {"thumbnail",
         [](Store& s) {
             s.putThumbnail({"Docs", "", "A", "a.jpg", 1, {}, {1, 2}});
         },
         true},
        {"saved search",
         [](Store& s) {
             s.putSavedSearchRecord({"Mine", "documents", "<s/>", "EVE", {}}, false);
         },
         true},
        {"activity log entry", [](Store& s) { s.logActivity("Pass started: drive maps Docs"); }, true},
    };
    for (const char* group : {"kiv_user", "kiv_admin"}) {
        LoginRole role(serverUri(), group);
        auto store = PgStore::open(uriForUser(uri, role.name()), password);
        EXPECT_EQ(store->findDriveMap("docs")->path, "/srv/docs") << group;
        for (const auto& w : writes) {
            Transaction tx(*store);
            const std::string message = threwMessage([&] { w.write(*store); });
            const bool allowed = w.userMay || std::string(group) == "kiv_admin";
            if (allowed) {
                EXPECT_EQ(message, "(no error)") << w.what << " by " << group;
            } else {
                EXPECT_THAT(message, HasSubstr("permission denied")) << w.what << " by " << group;
                // The server has spoiled the transaction: it counts as ended.
                EXPECT_FALSE(store->inTransaction()) << w.what;
            }
        } // rolled back
        EXPECT_EQ(store->recordCount(Table::Folders), 0) << group;
        store->beginTransaction(); // a spoiled transaction does not block the next one
        store->rollback();
    }
}

TEST_P(PgStoreServer, TheFirstTablePasswordIsTheCatalogues)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    PgStore::open(uri, password)->insertUserRecord(user("ANNA"));

    EXPECT_EQ(PgStore::open(uri, password)->findUser("anna")->userName, "ANNA");
    EXPECT_THAT(threwMessage([&] { PgStore::open(uri, generateTablePassword()); }),
                HasSubstr("does not open the users table"));
    EXPECT_THAT(threwMessage([&] { PgStore::open(uri, "secret"); }), HasSubstr("generated key"));

    // Without the password everything but the users table is there.
    auto store = PgStore::open(uri);
    store->insertFolder(folder("A"));
    EXPECT_TRUE(store->findFolder(folder("A").key()));
    EXPECT_THAT(threwMessage([&] { store->users(); }), HasSubstr("without its table password"));
}

TEST_P(PgStoreServer, AnUnreachableServerIsNamedInTheMessage)
{
    EXPECT_THAT(threwMessage([] { PgStore::open("postgresql://kiv@127.0.0.1:1/none?connect_timeout=2"); }),
                HasSubstr("Cannot connect to the catalogue server"));
}

// Two workstations on one catalogue: what one commits the other sees; what one keeps in an open
// transaction the other does not.
TEST_P(PgStoreServer, TwoConnectionsShareOneCatalogue)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    auto first = PgStore::open(uri, password);
    auto second = PgStore::open(uri, password);
    first->beginTransaction();
    first->insertFolder(folder("A"));
    EXPECT_FALSE(second->findFolder(folder("A").key()));
    first->commit();
    EXPECT_TRUE(second->findFolder(folder("a").key()));
    EXPECT_THAT(threwMessage([&] { second->insertFolder(folder("A")); }), HasSubstr("already exists"));
    second->verifyWordIndex();
}

// A catalogue installed when the words lay in word tables of their own (a row per word) gets them
// into its records when it is opened: searches find them, also by prefix, and the index checks out.
TEST_P(PgStoreServer, WordTablesOfAnOlderCatalogueMoveIntoTheRecords)
{
    const std::string uri = newSchemaUri();
    fillLetters(uri);
    detail::PgConnection db(uri);
    db.exec(R"(ALTER TABLE "Documents" DROP COLUMN "Words"; ALTER TABLE "Folders" DROP COLUMN "Words";
CREATE TABLE "Documents_words" ("rowid" bigint, "col" smallint, "word" text);
CREATE TABLE "Folders_words" ("rowid" bigint, "col" smallint, "word" text);)");

    auto reopened = PgStore::open(uri);
    reopened->verifyWordIndex();
    SearchQuery byPrefix;
    byPrefix.where(Condition::textSearch("Title", "budg*"));
    EXPECT_EQ(reopened->searchDocuments(byPrefix).size(), 1u);
    SearchQuery byFolder;
    byFolder.where(Condition::textSearch("Folder", "letters"));
    EXPECT_EQ(reopened->searchFolders(byFolder).size(), 1u);
    EXPECT_FALSE(detail::pgTableExists(db, "Documents_words"));
    EXPECT_FALSE(detail::pgTableExists(db, "Folders_words"));
}

// A catalogue installed when "Words" held the words of every column gets "Other words" when it is
// opened, and each word moves to its column: the index checks out, and searches in a column under
// the GIN index and in one without it find the record.
TEST_P(PgStoreServer, WordsOfEveryColumnInOneColumnAreSplitOnOpen)
{
    const std::string uri = newSchemaUri();
    fillLetters(uri);
    detail::PgConnection db(uri);
    db.exec(R"(UPDATE "Documents" SET "Words" = "Words" || array_to_tsvector(string_to_array("Other words", ' '));
UPDATE "Folders" SET "Words" = "Words" || array_to_tsvector(string_to_array("Other words", ' '));
ALTER TABLE "Documents" DROP COLUMN "Other words"; ALTER TABLE "Folders" DROP COLUMN "Other words";
ALTER INDEX "Documents_words" SET (gin_pending_list_limit = 512); DROP FUNCTION kiv_merge_pending_words();)");

    auto reopened = PgStore::open(uri);
    reopened->verifyWordIndex();
    // The pending-list limit is the sessions' again, and populations have their merge.
    EXPECT_EQ(db.query(R"(SELECT count(*) FROM pg_catalog.pg_class WHERE oid = '"Documents_words"'::regclass
 AND reloptions IS NULL)")
                  .integer(0, 0),
              1);
    EXPECT_EQ(db.query("SELECT kiv_merge_pending_words()").rows(), 1);
    SearchQuery byPrefix;
    byPrefix.where(Condition::textSearch("Title", "budg*"));
    EXPECT_EQ(reopened->searchDocuments(byPrefix).size(), 1u);
    SearchQuery byFolder;
    byFolder.where(Condition::textSearch("Folder", "letters"));
    EXPECT_EQ(reopened->searchDocuments(byFolder).size(), 1u);
    SearchQuery byDriveMap;
    byDriveMap.where(Condition::textSearch("DriveMap", "docs"));
    EXPECT_EQ(reopened->searchFolders(byDriveMap).size(), 1u);
}

namespace {

// The statistics of a GIN index come from an extension, kept in a schema of its own. Tests that
// run at once install it one after the other: CREATE ... IF NOT EXISTS of two sessions can clash.
void installGinStatistics(detail::PgConnection& owner)
{
    owner.exec(R"(BEGIN;
SELECT pg_advisory_xact_lock(731100);
CREATE SCHEMA IF NOT EXISTS kivtest_ext;
CREATE EXTENSION IF NOT EXISTS pgstattuple SCHEMA kivtest_ext;
DO $$ BEGIN
  IF (SELECT extnamespace::regnamespace::text FROM pg_extension WHERE extname = 'pgstattuple') <> 'kivtest_ext' THEN
    ALTER EXTENSION pgstattuple SET SCHEMA kivtest_ext;
  END IF;
END $$;
COMMIT;)");
}

// The records whose words wait in the pending list of the documents' word index.
int64_t pendingWords(detail::PgConnection& owner)
{
    return owner.query(R"(SELECT pending_tuples FROM kivtest_ext.pgstatginindex('"Documents_words"'::regclass))")
        .integer(0, 0);
}

} // namespace

// A population by a workstation's role lets the word index's pending list grow, and merges it
// into the index when it ends (with the owner's rights, through the catalogue's own function):
// searches after it read no pending entries, and find the records.
TEST_P(PgStoreServer, APopulationMergesThePendingWordsWhenItEnds)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    PgStore::open(uri, password)->insertDriveMap({"Docs", "/srv/docs", ""});
    detail::PgConnection owner(uri);
    installGinStatistics(owner);
    LoginRole role(serverUri(), "kiv_user");
    auto store = PgStore::open(uriForUser(uri, role.name()), password);
    store->gatherInserts(true);
    store->beginTransaction();
    for (int i = 0; i < 300; ++i) {
        DocumentRecord d;
        d.driveMap = "Docs";
        d.folder = "Letters";
        d.fileName = fmt::format("letter{}.pdf", i);
        d.title = fmt::format("Quarterly budget w{}", i);
        store->insertDocument(d);
    }
    store->commit();
    EXPECT_EQ(pendingWords(owner), 300); // every record's words; a session that only edits merges past 512 kB
    store->gatherInserts(false);
    // The merge runs on the server while the session goes on; its next statement waits for it.
    SearchQuery byWords;
    byWords.where(Condition::textSearch("Title", "budget w29*"));
    EXPECT_EQ(store->searchDocuments(byWords).size(), 11u);
    EXPECT_EQ(pendingWords(owner), 0);
    store->verifyWordIndex();
}

// A large population's pending words are merged by a second session while it still inserts,
// inside its open transaction; what is left is merged when it ends, and every record is found.
TEST_P(PgStoreServer, ASecondSessionMergesALargePopulationsPendingWords)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    PgStore::open(uri, password)->insertDriveMap({"Docs", "/srv/docs", ""});
    detail::PgConnection owner(uri);
    installGinStatistics(owner);
    auto store = PgStore::open(uri, password);
    store->gatherInserts(true);
    store->beginTransaction();
    constexpr int kDocuments = 6000; // six gathered statements: the merging starts at the fourth
    for (int i = 0; i < kDocuments; ++i) {
        DocumentRecord d;
        d.driveMap = "Docs";
        d.folder = fmt::format("F{}", i / 100);
        d.fileName = fmt::format("report{}.pdf", i);
        d.title = fmt::format("Annual accounts n{}", i);
        store->insertDocument(d);
    }
    // The inserting session merges nothing itself (its lists may grow to 16 MB): what is merged
    // by now, the other session merged.
    int64_t left = pendingWords(owner);
    for (int wait = 0; wait < 200 && left > 3000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        left = pendingWords(owner);
    }
    EXPECT_LE(left, 3000) << "the first three statements' words were not merged beside the inserts";
    store->commit();
    store->gatherInserts(false);
    SearchQuery byWords;
    byWords.where(Condition::textSearch("Title", "annual n59*"));
    EXPECT_EQ(store->searchDocuments(byWords).size(), 111u); // n59, n590-n599, n5900-n5999
    EXPECT_EQ(pendingWords(owner), 0);
    store->verifyWordIndex();
}

// A statement of upkeep goes outside transactions, and its failure fails nothing after it.
TEST_P(PgStoreServer, AFailedUpkeepStatementFailsNothingAfterIt)
{
    detail::PgConnection db(newSchemaUri());
    db.sendUpkeep("SELECT 1 / 0");
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.query("SELECT 2").integer(0, 0), 2);
    db.exec("BEGIN");
    EXPECT_THAT(threwMessage([&] { db.sendUpkeep("SELECT 1"); }), HasSubstr("outside transactions"));
    db.exec("ROLLBACK");
}

// A write that waits for rows another session is writing fails as busy once its time is up, and
// the session that waited can go on once the other has committed.
TEST_P(PgStoreServer, AWriteWaitingTooLongForAnotherSessionIsBusy)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    auto first = PgStore::open(uri, password);
    auto second = PgStore::open(uri, password);
    first->insertDriveMap({"Docs", "/srv/docs", ""});
    first->beginTransaction();
    first->updateDriveMap({"Docs", "/srv/new", ""});
    second->setBusyTimeout(std::chrono::milliseconds(200));
    EXPECT_EQ(threwMessage([&] {
                  second->updateDriveMap({"Docs", "/srv/other", ""});
              }),
              "The catalogue is busy; try again");
    EXPECT_FALSE(second->inTransaction());
    first->commit();
    second->updateDriveMap({"Docs", "/srv/other", ""});
    EXPECT_EQ(first->findDriveMap("Docs")->path, "/srv/other");
}

// A record whose distinct words pass what the server's word index holds for one record is stored
// all the same, with its first words found by words.
TEST_P(PgStoreServer, ARecordWithMoreWordsThanTheIndexHoldsIsStored)
{
    auto store = PgStore::open(newSchemaUri());
    DocumentRecord d;
    d.driveMap = "Docs";
    d.folder = "A";
    d.fileName = "huge.xml";
    d.title = "census";
    for (int i = 0; i < 90000; ++i) {
        d.xmpData += fmt::format("w{:010d} ", i); // 90,000 distinct words of 11 letters
    }
    store->insertDocument(d);
    EXPECT_EQ(store->findDocument(d.key())->xmpData.size(), d.xmpData.size());
    SearchQuery q;
    q.where(Condition::textSearch("XMP data", "w0000000001"));
    EXPECT_EQ(store->searchDocuments(q).size(), 1u);
    SearchQuery byTitle;
    byTitle.where(Condition::textSearch("Title", "census"));
    EXPECT_EQ(store->searchDocuments(byTitle).size(), 1u);
    store->verifyWordIndex();
}
