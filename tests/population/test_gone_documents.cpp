/*
 * Checks findGoneDocuments, which compares catalogue records with the disk and returns those whose
 * file is not there. SetUp mixes present and gone files over two drive maps, and the expected
 * counts follow from it: four records in D, two of them gone, and one in E, gone as well. The
 * tests search one drive map, then both, and cancel a search part-way.
 */
#include "population/gone_documents.h"
#include "tree_fixture.h"

#include <set>

using namespace kiv;
using namespace kiv::population;
using kivtest::bareDoc;
namespace fs = std::filesystem;

namespace {

class GoneDocumentsTest : public kivtest::TreeTest
{
  protected:
    // Drive map D: present and gone files in the root folder and below; drive map E (another
    // root) with one gone file.
    void SetUp() override
    {
        kivtest::TreeTest::SetUp();
        file("here.txt");
        file("Sub/Deep/kept.txt");
        cat->insertDocument(bareDoc("D", "", "", "here.txt"));
        cat->insertDocument(bareDoc("D", "", "", "gone.txt"));
        // Keyed in other letter case than on disk: the file is there.
        cat->insertDocument(bareDoc("D", "sub", "deep", "KEPT.txt"));
        cat->insertDocument(bareDoc("D", "Sub", "Deep", "lost.pdf"));
        fs::create_directories(tmp() / "other");
        std::ofstream(tmp() / "other" / "present.txt") << "x";
        cat->insertDriveMap({"E", (tmp() / "other").string(), {}});
        cat->insertDocument(bareDoc("E", "", "F", "missing.txt"));
    }

    // Collects the paths in a set, so the tests do not depend on the order in which gone records
    // are found.
    static std::set<std::string> paths(const GoneDocuments& g)
    {
        std::set<std::string> out;
        for (const auto& d : g.gone) {
            out.insert(d.path);
        }
        return out;
    }
};

TEST_F(GoneDocumentsTest, OneDriveMapChecksItsRootFolderAndEverythingBelow)
{
    GoneDocuments g = findGoneDocuments(*cat, false, "D");
    EXPECT_EQ(g.checked, 4);
    EXPECT_EQ(paths(g), (std::set<std::string>{path("gone.txt"), path("Sub/Deep/lost.pdf")}));
    EXPECT_TRUE(g.skippedDriveMaps.empty());
    EXPECT_FALSE(g.cancelled);
}

TEST_F(GoneDocumentsTest, NoDriveMapChecksEveryDriveMap)
{
    GoneDocuments g = findGoneDocuments(*cat, false);
    EXPECT_EQ(g.checked, 5);
    EXPECT_EQ(paths(g), (std::set<std::string>{path("gone.txt"), path("Sub/Deep/lost.pdf"),
                                               (tmp() / "other" / "F" / "missing.txt").string()}));
}

TEST_F(GoneDocumentsTest, KeysOfGoneRecordsAreTheStoredOnes)
{
    // Asks for "d" while the drive map is stored as "D": the name matches in either case, and the
    // keys come back with the stored spelling.
    GoneDocuments g = findGoneDocuments(*cat, false, "d");
    std::set<std::string> keys;
    for (const auto& d : g.gone) {
        keys.insert(catalogue::keyPath(d.key));
    }
    EXPECT_EQ(keys, (std::set<std::string>{"D\\gone.txt", "D\\Sub\\Deep\\lost.pdf"}));
}

TEST_F(GoneDocumentsTest, CancelEndsTheWalk)
{
    int asked = 0;
    WorkHooks hooks;
    // The first call gives false and the second true, so one of D's four records is checked before
    // the walk ends.
    hooks.cancelled = [&] { return ++asked > 1; };
    GoneDocuments g = findGoneDocuments(*cat, false, "D", hooks);
    EXPECT_TRUE(g.cancelled);
    EXPECT_EQ(g.checked, 1);
}

} // namespace
