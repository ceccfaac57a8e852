// The thumbnail list of a folder with its sub-folders: thumbnails are found by their Parent
// folders, so those of folders without a folder record (documents added by update) are listed.

#include "catalogue/catalogue.h"
#include "reports/thumbnail_report.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::reports;

namespace {

catalogue::ThumbnailRecord thumb(const std::string& parentFolders, const std::string& folder, const std::string& name)
{
    catalogue::ThumbnailRecord t;
    t.driveMap = "D1";
    t.parentFolders = parentFolders;
    t.folder = folder;
    t.fileName = name;
    t.size = 10;
    t.blob = {1, 2, 3};
    return t;
}

std::vector<std::string> shown(const std::vector<ThumbnailListRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows) {
        out.push_back(r.caption + "|" + r.record.fileName);
    }
    return out;
}

TEST(ThumbnailList, SubFoldersWithoutFolderRecordsAreListedGroupedByFolder)
{
    auto cat = catalogue::Catalogue::openInMemory();
    catalogue::FolderRecord pics;
    pics.driveMap = "D1";
    pics.folder = "Pics";
    cat->insertFolder(pics);
    // Only "Pics" has a folder record; the folders below it were never populated.
    cat->putThumbnail(thumb("", "Pics", "own.jpg"));
    cat->putThumbnail(thumb("Pics\\2005", "June", "b.png"));
    cat->putThumbnail(thumb("Pics", "2005", "a.gif"));
    cat->putThumbnail(thumb("Pics", "2005", "c.gif"));
    cat->putThumbnail(thumb("", "Pictures", "sibling.jpg"));
    cat->putThumbnail(thumb("", "PicsOld", "other.jpg")); // a sibling whose name begins with "Pics"
    cat->putThumbnail(thumb("PicsOld", "x", "deep.jpg"));

    EXPECT_EQ(shown(thumbnailListRows(*cat, pics.key(), true)),
              (std::vector<std::string>{"|own.jpg", "2005|a.gif", "2005|c.gif", "2005\\June|b.png"}));
    EXPECT_EQ(shown(thumbnailListRows(*cat, pics.key(), false)), (std::vector<std::string>{"|own.jpg"}));
    // The list holds the records without their pictures; their other fields are read.
    for (const auto& row : thumbnailListRows(*cat, pics.key(), true)) {
        EXPECT_TRUE(row.record.blob.empty()) << row.record.fileName;
        EXPECT_EQ(row.record.size, 10);
    }

    // For a drive map's root: every thumbnail of the drive map, the root folder's own first.
    cat->putThumbnail(thumb("", "", "top.jpg"));
    std::vector<std::string> all = shown(thumbnailListRows(*cat, {"D1", "", ""}, true));
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), "|top.jpg");
    std::vector<std::string> expected{
        "|top.jpg",          "Pics|own.jpg",        "Pics\\2005|a.gif",    "Pics\\2005|c.gif", "Pics\\2005\\June|b.png",
        "PicsOld|other.jpg", "PicsOld\\x|deep.jpg", "Pictures|sibling.jpg"};
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

std::vector<ThumbnailListRow> listOf(const std::vector<std::pair<std::string, std::string>>& captionsAndNames)
{
    std::vector<ThumbnailListRow> rows;
    for (const auto& [caption, name] : captionsAndNames) {
        rows.push_back({caption, thumb("", "Pics", name)});
    }
    return rows;
}

TEST(ThumbnailList, ExtensionChoicesInOrderOfFirstAppearanceLowerCased)
{
    auto rows =
        listOf({{"", "b.PNG"}, {"", "a.jpg"}, {"x", "c.png"}, {"x", "noext"}, {"x", "d.JPG"}, {"", "e.tar.gz"}});
    EXPECT_EQ(thumbnailExtensions(rows), (std::vector<std::string>{"", ".png", ".jpg", ".gz"}));
    EXPECT_EQ(thumbnailExtensions({}), (std::vector<std::string>{""}));
}

TEST(ThumbnailList, SubFolderRowsAreColouredByGroupOwnRowsStayPlain)
{
    auto rows = listOf({{"", "a.jpg"},
                        {"", "b.jpg"},
                        {"2005", "c.jpg"},
                        {"2005", "d.jpg"},
                        {"2005\\June", "e.jpg"},
                        {"2006", "f.jpg"}});
    const std::vector<int> groups = thumbnailColourGroups(rows);
    ASSERT_EQ(groups.size(), rows.size());
    EXPECT_EQ(groups[0], -1);
    EXPECT_EQ(groups[1], -1);
    EXPECT_GE(groups[2], 0);
    EXPECT_EQ(groups[3], groups[2]);
    EXPECT_NE(groups[4], groups[3]);
    EXPECT_NE(groups[5], groups[4]);
    EXPECT_TRUE(thumbnailSubFolderRows(rows));
    EXPECT_FALSE(thumbnailSubFolderRows(listOf({{"", "a.jpg"}, {"", "b.jpg"}})));
}

} // namespace
