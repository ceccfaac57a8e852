// Catalogue::folderDriveMaps: the drive maps the folder tree shows at its top level.

#include "catalogue/catalogue.h"
#include "store_backends.h"

#include <gtest/gtest.h>

using namespace kiv::catalogue;

namespace {

FolderRecord folder(const std::string& driveMap, const std::string& parent, const std::string& name)
{
    FolderRecord r;
    r.driveMap = driveMap;
    r.parentFolders = parent;
    r.folder = name;
    return r;
}

} // namespace

class FolderDriveMaps : public StoreTest
{
};
KIV_STORE_TEST_SUITE(FolderDriveMaps);

TEST_P(FolderDriveMaps, EveryDriveMapWithFolderRecordsOnceInKeyOrder)
{
    auto cat = newStore();
    EXPECT_TRUE(cat->folderDriveMaps().empty());
    cat->insertDriveMap({"Unused", "/srv/unused", ""});
    cat->insertFolder(folder("beta", "", ""));
    cat->insertFolder(folder("beta", "", "Reports"));
    cat->insertFolder(folder("beta", "Reports", "2023"));
    cat->insertFolder(folder("Alpha", "", "Misc"));
    // A drive map known only from its folders still shows; one without folders does not.
    EXPECT_EQ(cat->folderDriveMaps(), (std::vector<std::string>{"Alpha", "beta"}));
}
