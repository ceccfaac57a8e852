// Copying a whole catalogue between stores (each backend and back to SQLite), verified by counts
// and checksums.

#include "catalogue/catalogue.h"
#include "catalogue/migration.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

// A catalogue with records in every table, including what a copy most easily loses: the root
// folder's own thumbnail, documents of a drive map without a DriveMap record, empty and NULL
// dates, a blob with a zero byte, texts with quotes, backslashes and non-ASCII letters.
void fill(Store& s)
{
    // The record is reused for the second user, so each field that should differ has to be set
    // again.
    UserRecord u;
    u.userId = "ANNA";
    u.userName = "Anna Ölund";
    u.security = "Admin";
    u.date = kiv::DateTime::date(2024, 1, 2);
    s.insertUserRecord(u);
    u.userId = "BOB";
    u.userName = "Bob";
    u.security = "User";
    u.disabled = true;
    s.insertUserRecord(u);

    s.insertDriveMap({"Docs", "/srv/docs", "/mnt/docs"});
    // Only the drive map is set: empty parent and folder are the key of the root folder.
    FolderRecord root;
    root.driveMap = "Docs";
    s.insertFolder(root);
    FolderRecord f;
    f.driveMap = "Docs";
    f.parentFolders = "Annual";
    f.folder = "Reports \"2005\"";
    f.keywords = "steel; river";
    f.date = kiv::DateTime{2005, 1, 31, 10, 0, 0, 0};
    s.insertFolder(f);

    DocumentRecord d;
    d.driveMap = "Docs";
    d.parentFolders = "Annual\\Reports \"2005\"";
    d.folder = "Q1";
    d.fileName = "plan.pdf";
    d.title = "Plan für 2005";
    // Five GiB is 5368709120 bytes, more than 32 bits hold. The int64_t operand makes the
    // multiplication itself run in 64 bits; with plain int it would overflow.
    d.fileSize = int64_t{5} * 1024 * 1024 * 1024;
    d.filedate = kiv::DateTime{2005, 3, 1, 8, 30, 0, 0};
    d.status = "Checked";
    s.insertDocument(d);
    // Folder, title and status carry over from the first document. So this one lies in Q1 directly
    // below Orphan, and both titles hold the word "für" that the round trip searches for.
    d.driveMap = "Orphan"; // no DriveMap record
    d.parentFolders.clear();
    d.fileName = "lost.txt";
    d.filedate = {};
    s.insertDocument(d);

    ThumbnailRecord t;
    t.driveMap = "Docs";
    t.fileName = "root.jpg"; // the root folder's own
    // The zero byte in the middle shows up a copy that treats the blob as text and stops there.
    t.blob = {0xFF, 0x00, 0xD8};
    s.putThumbnail(t);
    // The second thumbnail keeps the same blob and adds the size and date that the root's
    // thumbnail leaves unset.
    t.parentFolders = "Annual";
    t.folder = "Pics";
    t.fileName = "a.jpg";
    t.size = 1234;
    t.date = kiv::DateTime{2005, 1, 31, 10, 0, 0, 0};
    s.putThumbnail(t);

    TypeConfigRecord type;
    type.typeName = "Project";
    type.htmlForm = "<form/>";
    s.insertTypeRecord(TypeKind::Folder, type);
    type.typeName = "Invoice";
    s.insertTypeRecord(TypeKind::Document, type);
    s.insertFileExtensionRecord({".tmp", "temporary"});
    s.putSavedSearchRecord({"Q1 plans", "documents", "<search/>", "ANNA", kiv::DateTime{2024, 5, 6, 7, 8, 9, 0}},
                           false);
}

} // namespace

class CatalogueCopy : public StoreTest
{
};
KIV_STORE_TEST_SUITE(CatalogueCopy);

// SQLite to the backend under test and back: every table arrives whole, with the same checksums.
TEST_P(CatalogueCopy, RoundTripKeepsEveryRecord)
{
    auto original = Catalogue::openInMemory();
    fill(*original);
    const auto sums = catalogueChecksums(*original);
    // Nine sums stand for users, drive maps, folders, documents, thumbnails, folder types,
    // document types, file extensions and saved searches. A new table needs a record in fill as
    // well, since an empty one fails the count check below.
    ASSERT_EQ(sums.size(), 9u);
    for (const auto& s : sums) {
        EXPECT_GT(s.count, 0) << tableName(s.table);
    }

    auto there = newStore();
    // The sums returned by the copy are compared with those taken from the source beforehand. The
    // second copy is held to the same sums, so a loss on either leg shows.
    EXPECT_EQ(copyCatalogue(*original, *there), sums);
    auto back = Catalogue::openInMemory();
    back->insertUserRecord([] {
        UserRecord creator;
        creator.userId = "CREATOR";
        creator.userName = "Creator";
        return creator;
    }()); // a new catalogue's creator gives way to the copied users
    EXPECT_EQ(copyCatalogue(*there, *back), sums);

    // Two users, not three: CREATOR is gone.
    EXPECT_EQ(back->users().size(), 2u);
    EXPECT_EQ(back->findUser("bob")->userName, "Bob");
    EXPECT_TRUE(back->findUser("bob")->disabled);
    EXPECT_EQ(back->findThumbnail({"Docs", "", "", "root.jpg"})->blob, (std::vector<uint8_t>{0xFF, 0x00, 0xD8}));
    EXPECT_TRUE(back->findDocument({"Orphan", "", "Q1", "lost.txt"}));
    // Both documents must be found through the index of the last copy, by a word with a non-ASCII
    // letter.
    EXPECT_EQ(back->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "für"))).size(), 2u);
    back->verifyWordIndex();
    there->verifyWordIndex();
}

TEST_P(CatalogueCopy, RefusesATargetHoldingRecordsAndLeavesItAsItWas)
{
    auto original = Catalogue::openInMemory();
    fill(*original);
    auto target = newStore();
    // One record in a table far from the documents is enough to make the target count as used.
    target->insertFileExtensionRecord({".bak", ""});
    EXPECT_THAT(threwMessage([&] { copyCatalogue(*original, *target); }),
                HasSubstr("already holds records of table FileExt"));
    // Nothing of the source may remain after the refusal, the target's own record must survive,
    // and no transaction may be left open to block the next one.
    EXPECT_EQ(target->recordCount(Table::Documents), 0);
    EXPECT_EQ(target->recordCount(Table::FileExt), 1);
    EXPECT_FALSE(target->inTransaction());
}

// Each change of one field shows in its table's checksum and in no other.
TEST(CatalogueChecksums, EveryFieldCounts)
{
    // Each entry pairs a table with a change to one record that fill wrote. The lambdas
    // dereference the lookups without a check, so a key changed in fill must be changed here too.
    const std::vector<std::pair<Table, std::function<void(Store&)>>> changes = {
        {Table::Documents,
         [](Store& s) {
             auto d = *s.findDocument({"Docs", "Annual\\Reports \"2005\"", "Q1", "plan.pdf"});
             d.status = "Rescan";
             s.updateDocument(d);
         }},
        {Table::Thumbnails,
         [](Store& s) {
             auto t = *s.findThumbnail({"Docs", "", "", "root.jpg"});
             // The last byte goes from 0xD8 to 0xD9 and the length stays the same, so the checksum
             // has to cover the content of the blob.
             t.blob.back() = 0xD9;
             s.putThumbnail(t);
         }},
        {Table::Folders,
         [](Store& s) {
             auto f = *s.findFolder({"Docs", "", ""});
             f.owner = "someone";
             s.updateFolder(f);
         }},
        {Table::Users,
         [](Store& s) {
             auto u = *s.findUser("ANNA");
             u.email = "anna@example.org";
             s.updateUserRecord(u);
         }},
        {Table::SavedSearches, [](Store& s) { s.renameSavedSearchRecord("Q1 plans", "q1 plans"); }},
    };
    auto base = Catalogue::openInMemory();
    fill(*base);
    const auto before = catalogueChecksums(*base);
    for (const auto& [table, change] : changes) {
        // A fresh catalogue for each change keeps earlier changes from showing in later
        // comparisons.
        auto changed = Catalogue::openInMemory();
        fill(*changed);
        change(*changed);
        const auto after = catalogueChecksums(*changed);
        for (size_t i = 0; i < before.size(); ++i) {
            // The two sides are truth values: the checksums must be equal exactly when the table
            // is not the changed one. After the change to Folders, equal sums for Folders fail,
            // and so do unequal sums for Documents. Entries are matched by index, which relies on
            // catalogueChecksums listing the tables in the same order both times.
            EXPECT_EQ(before[i].checksum == after[i].checksum, before[i].table != table)
                << tableName(before[i].table) << " after a change of " << tableName(table);
        }
    }
}

TEST(CatalogueLocation, ServerAddressesAreToldFromDirectories)
{
    EXPECT_TRUE(isServerLocation("postgresql://kiv@db.example.org/catalogue"));
    EXPECT_TRUE(isServerLocation("postgres://localhost"));
    EXPECT_FALSE(isServerLocation("/srv/catalogue"));
    // The scheme name alone is not an address.
    EXPECT_FALSE(isServerLocation("postgresql"));
    // The scheme counts only at the start of the text, not further inside a path.
    EXPECT_FALSE(isServerLocation("relative/postgresql://x"));
}
