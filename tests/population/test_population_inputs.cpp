/*
 * Checks how user settings, a population target and the catalogue's excluded extensions are
 * combined into the plain values a run or an archive import works from, and which folder names are
 * offered below a folder. The settings tests change values away from their defaults and then build
 * a second set from default settings, so a value that is not passed on shows up. The folder test
 * uses a real tree on disk.
 */
#include "catalogue/file_extensions.h"
#include "population/population_inputs.h"
#include "population/sub_folders.h"
#include "tree_fixture.h"

#include <fstream>

namespace fs = std::filesystem;
using namespace kiv;
using namespace kiv::population;

namespace {

TEST(IncludeHiddenFiles, ReadsLikeEveryOtherFlagOfTheSettingsFile)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // Key and value are matched without regard to letter case and with blanks around them, but
    // only the word true counts: 1 and yes read as false. A missing key, or the key in another
    // section, is false too.
    const std::vector<Case> cases{
        {"[General]\nIncludeHiddenFiles=true\n", true}, {"[General]\nincludehiddenfiles = TRUE \n", true},
        {"[General]\nIncludeHiddenFiles=1\n", false},   {"[General]\nIncludeHiddenFiles=false\n", false},
        {"[General]\nIncludeHiddenFiles=yes\n", false}, {"[General]\nRetrieveXmp=true\n", false},
        {"[Other]\nIncludeHiddenFiles=true\n", false},
    };
    for (const auto& c : cases) {
        catalogue::SettingsFile file;
        file.parse(c.text);
        EXPECT_EQ(includeHiddenFiles(file), c.expected) << c.text;
    }
}

class PopulationInputsTest : public kivtest::TreeTest
{
};

TEST_F(PopulationInputsTest, InputsComeFromSettingsTargetAndCatalogue)
{
    catalogue::excludeExtension(*cat, {".TMP", "temporary"});
    catalogue::excludeExtension(*cat, {".bak", "backup"});
    catalogue::UserSettings s;
    s.retrieveXmp = true;
    s.useThumbNails = true;
    s.thumbnailSize = 90;

    // The last two values of the target are the network flag and the thumbnail mode. The flag is
    // carried over even though the network path stays empty; nothing is derived from one for the
    // other.
    PopulationInputs in = populationInputs(*cat, s, true, {"D", "/data/d", "A\\B", true, true});
    EXPECT_EQ(in.driveMap, "D");
    EXPECT_EQ(in.folderPath, "/data/d");
    EXPECT_EQ(in.parentFolders, "A\\B");
    EXPECT_TRUE(in.networkPath.empty());
    EXPECT_TRUE(in.useNetwork);
    EXPECT_TRUE(in.thumbnailMode);
    EXPECT_TRUE(in.retrieveXmp);
    EXPECT_TRUE(in.includeHidden);
    EXPECT_TRUE(in.thumbnails.useThumbNails);
    EXPECT_EQ(in.thumbnails.thumbnailSize, 90);
    // Compared with the catalogue's own list, so the test does not depend on how .TMP is stored or
    // on the order of the two.
    EXPECT_EQ(in.excludedExtensions, catalogue::excludedExtensions(*cat));
    EXPECT_EQ(in.excludedExtensions.size(), 2u);

    // Default settings and an empty target must switch everything off, which shows that the values
    // above came from the arguments.
    PopulationInputs plain = populationInputs(*cat, catalogue::UserSettings{}, false, {});
    EXPECT_FALSE(plain.retrieveXmp);
    EXPECT_FALSE(plain.includeHidden);
    EXPECT_FALSE(plain.thumbnails.useThumbNails);
    EXPECT_FALSE(plain.useNetwork);
}

TEST_F(PopulationInputsTest, ArchiveSettingsCarryTheSameValues)
{
    catalogue::excludeExtension(*cat, {".tmp", "temporary"});
    catalogue::UserSettings s;
    s.retrieveXmp = true;
    s.deleteAfterImport = true;
    s.useThumbNails = true;
    s.thumbnailSize = 64;
    ArchiveSettings a = archiveSettings(*cat, s, true);
    EXPECT_EQ(a.excludedExtensions, std::vector<std::string>{".tmp"});
    EXPECT_TRUE(a.addFile.retrieveXmp);
    EXPECT_TRUE(a.addFile.thumbnails.useThumbNails);
    EXPECT_EQ(a.addFile.thumbnails.thumbnailSize, 64);
    EXPECT_TRUE(a.deleteAfterImport);
    EXPECT_TRUE(a.includeHidden);
    // The hidden flag comes from the argument, not from the user settings.
    EXPECT_FALSE(archiveSettings(*cat, catalogue::UserSettings{}, false).includeHidden);
}

TEST_F(PopulationInputsTest, SubFolderNamesFollowTheListingRules)
{
    dir("b");
    dir("A");
    dir(".hidden");
    dir("lost+found");
    file("file.txt");
    // The link points to a real folder yet appears in neither list below, so linked folders are
    // left out even when hidden ones are included.
    fs::create_directory_symlink(path("A"), path("link"));
    EXPECT_EQ(subFolderNames(root(), false), (std::vector<std::string>{"A", "b"}));
    // With hidden folders included lost+found is listed as well, so the one flag governs both.
    EXPECT_EQ(subFolderNames(root(), true), (std::vector<std::string>{".hidden", "A", "b", "lost+found"}));
    EXPECT_EQ(subFolderNames(root() + "/", false), (std::vector<std::string>{"A", "b"}));
    // A folder that is missing, given by a relative path or empty yields an empty list, not an
    // error.
    EXPECT_TRUE(subFolderNames(path("missing"), false).empty());
    EXPECT_TRUE(subFolderNames("relative", false).empty());
    EXPECT_TRUE(subFolderNames("", false).empty());
}

} // namespace
