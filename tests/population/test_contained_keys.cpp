// Folder keys that become paths: only plain names, and a directory below the drive map's root
// even when a symbolic link on the way points elsewhere.

#include "population/file_names.h"
#include "tree_fixture.h"
#include "util/error.h"

using namespace kiv;
using namespace kiv::population;
namespace fs = std::filesystem;

namespace {

class ContainedKeyTest : public kivtest::TreeTest
{
};

TEST_F(ContainedKeyTest, PlainNamesBelowTheRootResolve)
{
    dir("A/B");
    const std::string top = root();
    EXPECT_EQ(containedFolderPath(top, {"D", "", ""}), top);
    EXPECT_EQ(containedFolderPath(top, {"D", "", "A"}), top + "/A");
    EXPECT_EQ(containedFolderPath(top, {"D", "A", "B"}), top + "/A/B");
    // A folder that does not exist yet (an import target) is fine while it stays below the root.
    EXPECT_EQ(containedFolderPath(top, {"D", "A\\B", "New"}), top + "/A/B/New");
}

TEST_F(ContainedKeyTest, KeysThatLeaveTheRootAreRefused)
{
    dir("A");
    fs::create_directories(tmp() / "outside");
    fs::create_directory_symlink(tmp() / "outside", fs::path(root()) / "A" / "link");
    const std::string top = root();
    const struct
    {
        catalogue::FolderKey key;
        std::string shown;
    } cases[] = {
        {{"D", "", ".."}, ".."},   {{"D", "..", "newdir"}, "../newdir"}, {{"D", "A\\..\\..", "x"}, "A/../../x"},
        {{"D", "", "."}, "."},     {{"D", "A\\\\B", "C"}, "A//B/C"},     {{"D", "A", ""}, "A"},
        {{"D", "", "a/b"}, "a/b"}, {{"D", "A", "link"}, "A/link"},       {{"D", "A\\link", "x"}, "A/link/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        try {
            containedFolderPath(top, c.key);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), "Folder " + c.shown + " is not below the root of drive map D");
        }
    }
}

TEST_F(ContainedKeyTest, FolderDirectoryChecksTheKey)
{
    EXPECT_THROW(folderDirectory(*cat, {"D", "", ".."}, false), Error);
    EXPECT_EQ(folderDirectory(*cat, {"D", "", "In"}, false), root() + "/In");
}

} // namespace
