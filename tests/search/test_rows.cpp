// Result rows of the lists: colour groups, cells, the status query and the criteria choices.

#include "catalogue/catalogue.h"
#include "catalogue/type_records.h"
#include "search/catalogue_fixture.h"
#include "search/criteria_lists.h"
#include "search/document_search.h"
#include "search/folder_search.h"
#include "search/row_groups.h"
#include "search/status_query.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;

namespace {

// Groups number runs of neighbours, not distinct keys: when "a" returns after "b" it gets 2, not 0
// again. Plain rows show -1 but their run still uses up a number, which is why "x" starts at 1 in
// the last check.
TEST(ColourGroups, ConsecutiveEqualKeysShareAGroup)
{
    EXPECT_EQ(colourGroups({"a", "a", "b", "a", "a"}), (std::vector<int>{0, 0, 1, 2, 2}));
    EXPECT_EQ(colourGroups({}), std::vector<int>{});
    // Plain rows keep the default colours but still separate the groups around them.
    EXPECT_EQ(colourGroups({"", "", "x", "x", "y"}, {true, true, false, false, false}),
              (std::vector<int>{-1, -1, 1, 1, 2}));
}

TEST(ColourGroups, DocumentResultsGroupByFolderAndRowsWithoutDriveKeepDefaults)
{
    std::vector<catalogue::DocumentRecord> rows = {
        fixture::documentAt("D1\\A\\B", "1"), fixture::documentAt("D1\\A\\B", "2"),
        fixture::documentAt("D2\\A\\B", "3"), // another drive map, the same folder path: same group
        fixture::documentAt("D1\\A\\C", "4")};
    // The copy has the same folder path as the row before it and differs just in its empty drive
    // map, so its -1 comes from the missing drive map alone.
    rows.push_back(rows.back());
    rows.back().driveMap.clear();
    EXPECT_EQ(documentResultColourGroups(rows), (std::vector<int>{0, 0, 0, 1, -1}));
    // The status list compares the whole folder text, drive map included.
    rows.pop_back();
    // With the drive map compared as well, the D2 row no longer joins the first two and opens
    // group 1, which moves the last row to 2.
    EXPECT_EQ(statusColourGroups(rows), (std::vector<int>{0, 0, 1, 2}));
}

TEST(ResultCells, FoldersAndDocumentsAsTheListsShowThem)
{
    auto f = fixture::folderAt("D1\\Projects\\2005\\Alpha");
    f.folderTitle = "Alpha project";
    f.date = DateTime{2005, 3, 4, 15, 6, 7, 0};
    // One DateTime fills two cells, the date and a twelve-hour time, so 15:06:07 reads "03:06:07
    // pm". The path is split into drive map, parent folders and folder, with slashes between
    // names.
    EXPECT_EQ(folderResultCells(f, Locale::iso()),
              (std::vector<std::string>{"D1", "Projects/2005", "Alpha", "Alpha project", "2005-03-04", "03:06:07 pm"}));

    auto d = fixture::documentAt("D1\\Projects\\2005", "plan.pdf");
    d.title = "Plan";
    // Larger than 32 bits can hold (4294967296 is the first value beyond them), so a size narrowed
    // on its way to the cell would show here.
    d.fileSize = 5368709120;
    EXPECT_EQ(documentResultCells(d, Locale::iso()),
              (std::vector<std::string>{"D1", "Projects/2005", "plan.pdf", "Plan", "", "", "5368709120"}));
    auto root = fixture::documentAt("D1", "top.txt");
    // A document directly under the drive map has no folder path, and its cell stays empty.
    EXPECT_EQ(documentResultCells(root, Locale::iso())[1], "");
}

TEST(StatusQuery, KindsSelectTheirStoredValue)
{
    auto cat = catalogue::Catalogue::openInMemory();
    // Stored out of order on purpose of the sorting check, with two empty statuses and one that
    // holds the literal word "Unchecked".
    const std::pair<const char*, const char*> docs[] = {{"D2\\B", "Checked"}, {"D1\\A", "Rescan"},
                                                        {"D1\\A", ""},        {"D1", "Checked"},
                                                        {"D1\\A\\C", ""},     {"D1\\A", "Unchecked"}};
    int n = 0;
    for (const auto& [path, status] : docs) {
        // The number follows the order of insertion, so doc1 is the D2 document and doc6 the one
        // with the literal "Unchecked".
        auto d = fixture::documentAt(path, "doc" + std::to_string(++n) + ".txt");
        d.status = status;
        cat->insertDocument(d);
    }
    auto names = [&](StatusKind k) {
        std::string s;
        for (const auto& r : statusDocuments(*cat, k)) {
            s += (s.empty() ? "" : " ") + r.fileName;
        }
        return s;
    };
    // Ordered by drive map, parent folders and folder.
    EXPECT_EQ(names(StatusKind::Checked), "doc4.txt doc1.txt");
    // Unchecked is stored as an empty status, so doc3 and doc5 are found and doc6, which holds the
    // word itself, is not.
    EXPECT_EQ(names(StatusKind::Unchecked), "doc3.txt doc5.txt");
    EXPECT_EQ(names(StatusKind::Rescan), "doc2.txt");
    EXPECT_EQ(storedStatus(StatusKind::Unchecked), "");
    // Names are read in any letter case, and an unknown one raises an error instead of falling
    // back to a default kind.
    EXPECT_EQ(parseStatusKind("unchecked"), StatusKind::Unchecked);
    EXPECT_EQ(parseStatusKind("RESCAN"), StatusKind::Rescan);
    EXPECT_THROW(parseStatusKind("reviewed"), Error);
}

} // namespace

namespace {

TEST(CriteriaLists, ChoicesFromTheCatalogue)
{
    auto cat = catalogue::Catalogue::openInMemory();
    cat->insertDriveMap({"D1", "/srv/d1", ""});
    cat->insertDriveMap({"D2", "/srv/d2", ""});
    // This drive map gets no folders. It is absent from the drive choices below, which come from
    // the folders present and not from the list of drive maps.
    cat->insertDriveMap({"Empty", "/srv/empty", ""});
    // Archive is used by a folder but not added as a type further down, which tells the two
    // sources of type choices apart.
    const std::tuple<const char*, const char*, const char*> folders[] = {
        {"D1", "", ""}, {"D1\\A", "Project", "anna"}, {"D1\\A\\B", "", "bob"}, {"D2\\X", "Archive", "anna"}};
    for (const auto& [path, type, owner] : folders) {
        auto f = fixture::folderAt(path);
        f.folderType = type;
        f.owner = owner;
        cat->insertFolder(f);
    }
    catalogue::TypeConfigRecord t;
    t.typeName = "Project";
    kiv::catalogue::addType(*cat, catalogue::TypeKind::Folder, t);
    t.typeName = "Invoice";
    kiv::catalogue::addType(*cat, catalogue::TypeKind::Document, t);

    using V = std::vector<std::string>;
    EXPECT_EQ(driveChoices(*cat), (V{"", "D1", "D2"}));
    // These choices come from the added folder types, so Archive is missing. For a given drive the
    // types its folders use are offered instead, and an empty drive falls back to the added types.
    EXPECT_EQ(folderTypeChoices(*cat), (V{"", "Project"}));
    // Owners are listed once each although anna has two folders, after a blank entry for no
    // choice.
    EXPECT_EQ(ownerChoices(*cat), (V{"", "anna", "bob"}));
    EXPECT_EQ(parentFolderChoices(*cat, "D1"), (V{"", "A"}));
    // Without a drive the list is entirely empty, lacking even the blank entry.
    EXPECT_EQ(parentFolderChoices(*cat, ""), V{});
    EXPECT_EQ(folderTypeChoicesOfDrive(*cat, "D2"), (V{"", "Archive"}));
    EXPECT_EQ(folderTypeChoicesOfDrive(*cat, ""), (V{"", "Project"}));
    EXPECT_EQ(documentTypeChoices(*cat), (V{"", "Invoice"}));
}

} // namespace
