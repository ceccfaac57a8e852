// Drive maps: path services, key paths, resolution and the list rules.

#include "catalogue/catalogue.h"
#include "catalogue/drive_maps.h"
#include "catalogue_fixture.h"
#include "store_backends.h"
#include "util/error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

// Empty parts are left out of the join, so they never add a second slash: "/docs/" with only
// folder "B" gives "/docs/B". Backslashes in the parent become slashes, so "/docs" with "A\B", "C"
// and "r.pdf" gives "/docs/A/B/C/r.pdf".
TEST(DriveMapPaths, BuildPath)
{
    struct Case
    {
        const char *root, *parent, *folder, *file, *expected;
    };
    const Case cases[] = {
        {"/docs", "A", "B", "r.pdf", "/docs/A/B/r.pdf"},
        {"/docs", "A\\B", "C", "r.pdf", "/docs/A/B/C/r.pdf"},
        {"/docs/", "", "B", "", "/docs/B"},
        {"/docs", "", "", "", "/docs"},
        {"", "", "X", "", "X"}, // an empty root gives a relative path
        {"", "A", "B", "f", "A/B/f"},
        {"//server/share", "", "X", "", "//server/share/X"}, // a network root keeps both slashes
        {"/", "", "X", "", "/X"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildPath(c.root, c.parent, c.folder, c.file), c.expected) << c.root << " " << c.parent;
    }
}

// The typed text is read relative to the folder of the given key. Under "A\B", typing "X\Y" leads
// to A\B\X\Y; its last part, Y, becomes the folder and the rest, "A\B\X", the parent.
TEST(DriveMapPaths, SplitFolderKey)
{
    EXPECT_EQ(splitFolderKey("X\\Y", {"D", "A", "B"}), (FolderKey{"D", "A\\B\\X", "Y"}));
    EXPECT_EQ(splitFolderKey("X/Y", {"D", "A", "B"}), (FolderKey{"D", "A\\B\\X", "Y"}));
    // Empty text stays at the base folder and returns its key unchanged.
    EXPECT_EQ(splitFolderKey("", {"D", "A", "B"}), (FolderKey{"D", "A", "B"}));
    // From the root of a drive map both parent and folder are empty, and the new parent must stay
    // empty rather than start with a separator.
    EXPECT_EQ(splitFolderKey("X", {"D", "", ""}), (FolderKey{"D", "", "X"}));
    EXPECT_EQ(splitFolderKey("X", {"D", "", "B"}), (FolderKey{"D", "B", "X"}));
}

TEST(DriveMapPaths, RelativePath)
{
    // The root matches whatever its letter case, while the part returned keeps the spelling of the
    // full path.
    EXPECT_EQ(relativePath("/Data/Docs", "/data/docs/A/B"), "A/B");
    EXPECT_EQ(relativePath("/data/docs/", "/data/docs/A"), "A");
    EXPECT_EQ(relativePath("/data/docs", "/data/docs"), "");
    EXPECT_EQ(relativePath("/data/docs", "/data/docs2/A"), "/data/docs2/A"); // a sibling is not below
    // A path outside the root comes back whole, so the result is relative only when the path lies
    // below the root.
    EXPECT_EQ(relativePath("/data/docs", "/other/A"), "/other/A");
}

TEST(DriveMapPaths, KeyPathsRoundTrip)
{
    // The three keys differ in depth. Empty parts leave no gap in the text, so the parser must
    // assign parts by position: the first is the drive map, the last the file, the one before it
    // the folder, and what remains the parent.
    const DocumentKey keys[] = {
        {"D", "A\\B", "C", "r.pdf"},
        {"D", "", "C", "r.pdf"},
        {"D", "", "", "r.pdf"},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(parseKeyPath(keyPath(k)), k) << keyPath(k);
    }
    EXPECT_EQ(keyPath({"D", "A\\B", "C", "r.pdf"}), "D\\A\\B\\C\\r.pdf");
    EXPECT_EQ(parseKeyPath("D/A/B/C/r.pdf"), (DocumentKey{"D", "A\\B", "C", "r.pdf"}));
    // A trailing slash must not produce an empty folder below C.
    EXPECT_EQ(parseFolderKey("D/A/B/C/"), (FolderKey{"D", "A\\B", "C"}));
    // A single part after the drive map is the folder, not the parent.
    EXPECT_EQ(parseFolderKey("D\\A"), (FolderKey{"D", "", "A"}));
    EXPECT_EQ(parseFolderKey("D"), (FolderKey{"D", "", ""}));
    EXPECT_EQ(displayPath("A\\B\\C"), "A/B/C");
}

class DriveMapResolution : public StoreTest
{
};
KIV_STORE_TEST_SUITE(DriveMapResolution);

TEST_P(DriveMapResolution, LocalNetworkAndUnknown)
{
    auto cat = newStore();
    addDriveMap(*cat, {"Docs", "/srv/docs", "/mnt/server/docs"});
    addDriveMap(*cat, {"Local", "/srv/local", ""});
    EXPECT_EQ(buildPath(driveMapPath(*cat, "docs", false), "A", "B", "r.pdf"), "/srv/docs/A/B/r.pdf");
    EXPECT_EQ(driveMapPath(*cat, "Docs", true), "/mnt/server/docs");
    EXPECT_EQ(driveMapPath(*cat, "Local", true), "/srv/local"); // no network path: the path
    // An unknown drive map gives the text "Error" instead of an exception, so a caller has to
    // compare the result before building a path from it.
    EXPECT_EQ(driveMapPath(*cat, "Nope", false), "Error");
    EXPECT_EQ(driveMapPaths(*cat, "Nope").path, "Error");
    EXPECT_EQ(driveMapPaths(*cat, "docs").networkPath, "/mnt/server/docs");
    // A relative root stored by older data resolves like an unknown drive map.
    cat->insertDriveMap({"Rel", "relative/dir", ""});
    // addDriveMap refuses a relative root, so this record went in through insertDriveMap, which
    // accepts it.
    EXPECT_EQ(driveMapPath(*cat, "Rel", false), "Error");
}

class DriveMapRules : public StoreTest
{
};
KIV_STORE_TEST_SUITE(DriveMapRules);

TEST_P(DriveMapRules, AddEditDeleteAndRemove)
{
    auto cat = newStore();
    addDriveMap(*cat, {"Docs", "/srv/docs", ""});
    // The clash is found ignoring letter case, and the message quotes the name as typed, not as
    // stored.
    EXPECT_EQ(threwMessage([&] { addDriveMap(*cat, {"DOCS", "/x", ""}); }), "Drive map: DOCS already defined");
    EXPECT_THAT(threwMessage([&] {
                    // Thirteen letters, one over the limit.
                    addDriveMap(*cat, {"ABCDEFGHIJKLM", "/x", ""});
                }),
                HasSubstr("longer than 12 characters"));
    // The limit counts characters, not bytes; a byte count would refuse this name.
    addDriveMap(*cat, {"\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3\x89\xc3"
                       "\x89",
                       "/x", ""}); // 12 characters in 24 bytes
    // Key paths are split at backslashes and slashes alike, so a drive map named "A\B" would be
    // read back as drive map A with folder B.
    EXPECT_THAT(threwMessage([&] { addDriveMap(*cat, {"A\\B", "/x", ""}); }), HasSubstr("must not hold"));
    EXPECT_THAT(threwMessage([&] { addDriveMap(*cat, {"A/B", "/x", ""}); }), HasSubstr("must not hold"));
    EXPECT_THAT(threwMessage([&] { addDriveMap(*cat, {"Rel", "docs", ""}); }), HasSubstr("absolute path"));
    // The network path may be empty, but if given it must be absolute too.
    EXPECT_THAT(threwMessage([&] { addDriveMap(*cat, {"Rel", "/docs", "share"}); }), HasSubstr("absolute path"));
    EXPECT_THAT(threwMessage([&] { addDriveMap(*cat, {"", "/docs", ""}); }), HasSubstr("needs a name"));

    // A nullopt argument leaves that field as it is: only the network path changes here.
    editDriveMap(*cat, "docs", std::nullopt, std::string("/mnt/docs"));
    EXPECT_EQ(cat->findDriveMap("Docs")->path, "/srv/docs");
    EXPECT_EQ(cat->findDriveMap("Docs")->networkPath, "/mnt/docs");
    EXPECT_THROW(editDriveMap(*cat, "Nope", std::string("/x"), std::nullopt), kiv::Error);

    // One folder, one document and one thumbnail under Docs make the drive map count as used and
    // give removeDriveMap something to clear in each of those tables.
    FolderRecord f;
    f.driveMap = "Docs";
    f.folder = "A";
    f.folderTitle = "alpha";
    cat->insertFolder(f);
    DocumentRecord d;
    d.driveMap = "Docs";
    d.folder = "A";
    d.fileName = "a.jpg";
    d.title = "alpha";
    cat->insertDocument(d);
    ThumbnailRecord t;
    t.driveMap = "Docs";
    t.folder = "A";
    t.fileName = "a.jpg";
    cat->putThumbnail(t);

    // deleteDriveMap refuses a drive map in use; removeDriveMap below takes its records along with
    // it.
    EXPECT_EQ(threwMessage([&] { deleteDriveMap(*cat, "Docs"); }),
              "Drive mapping is in use and cannot be deleted here.");
    EXPECT_TRUE(cat->findDriveMap("Docs"));

    removeDriveMap(*cat, "docs");
    EXPECT_FALSE(cat->findDriveMap("Docs"));
    EXPECT_EQ(cat->recordCount(Table::Folders), 0);
    EXPECT_EQ(cat->recordCount(Table::Documents), 0);
    EXPECT_EQ(cat->recordCount(Table::Thumbnails), 0);
    // The document's words must leave the index with it, or a text search could still meet a
    // record that is gone.
    EXPECT_TRUE(cat->searchDocuments(SearchQuery().where(Condition::textSearch("Title", "alpha"))).empty());
    cat->verifyWordIndex();

    addDriveMap(*cat, {"Empty", "/e", ""});
    deleteDriveMap(*cat, "empty");
    EXPECT_FALSE(cat->findDriveMap("Empty"));
}

} // namespace
