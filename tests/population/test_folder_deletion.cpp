/*
 * Deletes a catalogued folder and checks that the directory on disk and its records go together or
 * stay together. Each test starts from the folder Letters, with two documents and a thumbnail,
 * beside a neighbour called Other. The directory has to go first, to the Trash or for good, and
 * only then the records, so a refusal or a failure on disk leaves the catalogue whole. Questions
 * are noted in a list, which lets tests prove that some paths ask nothing.
 */
#include "catalogue/catalogue.h"
#include "population/folder_deletion.h"
#include "tree_fixture.h"
#include "util/error.h"

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;
using kivtest::bareDoc;

namespace {

class FolderDeletionTest : public kivtest::TreeTest
{
  protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        addFolder(*cat, "", "");
        addFolder(*cat, "", "Letters");
        file("Letters/note.txt", "note");
        file("Letters/scan.jpg", "jpg");
        cat->insertDocument(bareDoc("D", "", "Letters", "note.txt"));
        cat->insertDocument(bareDoc("D", "", "Letters", "scan.jpg"));
        catalogue::ThumbnailRecord thumb;
        thumb.driveMap = "D";
        thumb.folder = "Letters";
        thumb.fileName = "scan.jpg";
        thumb.blob = {1, 2, 3};
        cat->putThumbnail(thumb);
        // A neighbour whose records must survive.
        addFolder(*cat, "", "Other");
        file("Other/keep.txt");
        cat->insertDocument(bareDoc("D", "", "Other", "keep.txt"));
    }

    // Static and given its catalogue, so that the test running as another user can fill a separate
    // one.
    static void addFolder(catalogue::Catalogue& c, const std::string& parent, const std::string& folder)
    {
        catalogue::FolderRecord f;
        f.driveMap = "D";
        f.parentFolders = parent;
        f.folder = folder;
        c.insertFolder(f);
    }

    // True while even one of the three kinds of record remains, so a false result means that
    // folder, document and thumbnail are gone.
    bool lettersRecordsLeft() const
    {
        return cat->findFolder({"D", "", "Letters"}) || cat->findDocument({"D", "", "Letters", "note.txt"}) ||
               cat->findThumbnail({"D", "", "Letters", "scan.jpg"});
    }

    // The stricter counterpart: it needs all three records, so a partial deletion makes both this
    // and the opposite of lettersRecordsLeft false.
    bool lettersRecordsWhole() const
    {
        return cat->findFolder({"D", "", "Letters"}) && cat->findDocument({"D", "", "Letters", "note.txt"}) &&
               cat->findThumbnail({"D", "", "Letters", "scan.jpg"});
    }

    std::vector<std::string> asked;
    // The callback keeps a pointer to the fixture and gives the same answer to every question.
    files::ConfirmFn answer(bool yes)
    {
        return [this, yes](const std::string& q) {
            asked.push_back(q);
            return yes;
        };
    }
};

TEST_F(FolderDeletionTest, DirectoryGoesToTheTrashThenTheRecords)
{
    FolderDeleteResult r = deleteFolder(*cat, {"D", "", "Letters"}, false, answer(true));
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.directoryDeleted);
    // These are note.txt and scan.jpg. The thumbnail of scan.jpg is counted separately below.
    EXPECT_EQ(r.documentsDeleted, 2);
    EXPECT_EQ(r.thumbnailsDeleted, 1);
    EXPECT_EQ(asked, std::vector<std::string>{"Delete the folder \"" + path("Letters") + "\" and everything in it?"});
    EXPECT_FALSE(fs::exists(path("Letters")));
    EXPECT_TRUE(fs::exists(tmp() / "xdg/Trash/files/Letters/note.txt"));
    EXPECT_FALSE(lettersRecordsLeft());
    EXPECT_TRUE(cat->findFolder({"D", "", "Other"}));
    EXPECT_TRUE(cat->findDocument({"D", "", "Other", "keep.txt"}));
}

TEST_F(FolderDeletionTest, DecliningKeepsDirectoryAndRecords)
{
    FolderDeleteResult r = deleteFolder(*cat, {"D", "", "Letters"}, false, answer(false));
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.directoryDeleted);
    EXPECT_TRUE(fs::exists(path("Letters/note.txt")));
    EXPECT_TRUE(lettersRecordsWhole());
}

TEST_F(FolderDeletionTest, WithoutTrashPermanentDeletionIsAskedAndCanBeDeclined)
{
    // A Trash that cannot be made: XDG_DATA_HOME/Trash is a file.
    std::ofstream(tmp() / "xdg/Trash") << "not a folder";
    // Yes to deleting the folder, No to the permanent deletion offered once the Trash has failed.
    deleteFolder(*cat, {"D", "", "Letters"}, false, [this](const std::string& q) {
        asked.push_back(q);
        return q != "Delete permanently?";
    });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], "Delete permanently?");
    EXPECT_TRUE(fs::exists(path("Letters/note.txt")));
    EXPECT_TRUE(lettersRecordsWhole());

    // The list is emptied so that the two questions of the second run can be counted by
    // themselves.
    asked.clear();
    FolderDeleteResult r = deleteFolder(*cat, {"D", "", "Letters"}, false, answer(true));
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(r.directoryDeleted);
    EXPECT_FALSE(fs::exists(path("Letters")));
    EXPECT_FALSE(lettersRecordsLeft());
}

TEST_F(FolderDeletionTest, MissingDirectoryDeletesOnlyTheRecordsWithoutAQuestion)
{
    fs::remove_all(path("Letters"));
    // The callback would refuse, so the records can disappear only if no question is asked. The
    // root still holds Other, which shows that it is reachable and that Letters alone is missing.
    FolderDeleteResult r = deleteFolder(*cat, {"D", "", "Letters"}, false, answer(false));
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.directoryDeleted);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(lettersRecordsLeft());
}

TEST_F(FolderDeletionTest, RefusalsChangeNothing)
{
    // The sub-folder exists both as a record and on disk, so the refusal applies to a folder that
    // is otherwise ready to be deleted.
    addFolder(*cat, "Letters", "2024");
    fs::create_directories(path("Letters/2024"));
    struct Case
    {
        catalogue::FolderKey key;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"D", "", "Letters"}, kHasSubFolders},
        {{"D", "", "Nowhere"}, "Folder D/Nowhere is not in the catalogue"},
    };
    for (const auto& c : cases) {
        try {
            deleteFolder(*cat, c.key, false, answer(true));
            ADD_FAILURE() << "no error for " << c.key.folder;
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Both refusals come before the first question, although the callback would have said Yes.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(fs::exists(path("Letters/note.txt")));
    EXPECT_TRUE(lettersRecordsWhole());
}

TEST_F(FolderDeletionTest, UnreachableRootKeepsTheRecords)
{
    cat->insertDriveMap({"Gone", (tmp() / "unmounted").string(), {}});
    fs::create_directories(tmp() / "unmounted"); // an empty mount point
    catalogue::FolderRecord f;
    f.driveMap = "Gone";
    f.folder = "A";
    cat->insertFolder(f);
    // The directory A is missing here too, but the root is empty, so it may simply not be mounted.
    // Deleting the records as for a missing directory would then lose data about files that still
    // exist.
    EXPECT_THROW(deleteFolder(*cat, {"Gone", "", "A"}, false, answer(true)), Error);
    EXPECT_TRUE(cat->findFolder({"Gone", "", "A"}));
    EXPECT_TRUE(asked.empty());
}

TEST_F(FolderDeletionTest, AFailedDirectoryDeletionKeepsTheRecords)
{
    // As an unprivileged user, the root-owned folder can go neither to the Trash nor away.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run the deletion as another user";
    }
    // Others may list and enter tmp() but not write to it. The other user can therefore reach the
    // folder, and the deletion fails for lack of rights rather than because the path is not found.
    fs::permissions(tmp(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    const std::string rootDir = root();
    std::string got = kivtest::runAsNobody([&] {
        // The deletion runs on a catalogue of its own that holds the same drive map and just the
        // records this test looks at.
        auto memory = catalogue::Catalogue::openInMemory();
        memory->insertDriveMap({"D", rootDir, {}});
        addFolder(*memory, "", "Letters");
        memory->insertDocument(bareDoc("D", "", "Letters", "note.txt"));
        std::string outcome;
        try {
            deleteFolder(*memory, {"D", "", "Letters"}, false, [](const std::string&) { return true; });
            outcome = "deleted";
        } catch (const Error&) {
            outcome = "error";
        }
        const bool kept =
            memory->findFolder({"D", "", "Letters"}) && memory->findDocument({"D", "", "Letters", "note.txt"});
        // Outcome and records are returned as one string, so a single comparison shows both that
        // the deletion threw and that the records were kept.
        return outcome + (kept ? "|kept" : "|gone");
    });
    if (got == "skipped") {
        GTEST_SKIP() << "no unprivileged user to run as";
    }
    EXPECT_EQ(got, "error|kept");
    EXPECT_TRUE(fs::exists(path("Letters/note.txt")));
}

} // namespace
