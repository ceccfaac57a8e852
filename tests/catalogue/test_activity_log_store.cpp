// The activity log as every backend keeps it: entries by day, read back as a day file holds them,
// days listed in order and deleted one at a time; a catalogue file keeps them in its logs folder,
// a catalogue on a server in the server, where every workstation reads the same days.

#include "catalogue/catalogue.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <filesystem>
#include <gmock/gmock.h>

using namespace kiv;
using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

class ActivityLogStore : public StoreTest
{
  protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        std::string tmpl = (std::filesystem::temp_directory_path() / "kivlog-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_dir);
        StoreTest::TearDown();
    }
    // A catalogue of the backend with a log, and a second store on the same catalogue.
    std::pair<std::unique_ptr<Store>, std::unique_ptr<Store>> twoStores()
    {
        if (GetParam() == Backend::SQLite) {
            auto first = Catalogue::create(m_dir + "/cat", "ANN");
            return {std::move(first), Catalogue::open(m_dir + "/cat")};
        }
        const std::string uri = newSchemaUri();
        return {PgStore::open(uri, {}, m_dir + "/a"), PgStore::open(uri, {}, m_dir + "/b")};
    }
    std::string m_dir;
};
KIV_STORE_TEST_SUITE(ActivityLogStore);

TEST_P(ActivityLogStore, EntriesAreKeptByDayAndReadLikeDayFiles)
{
    auto [robot, window] = twoStores();
    robot->logActivity("Pass started: drive maps Docs", DateTime{2005, 1, 31, 10, 0, 0, 250});
    robot->logActivity("Added Docs\\a.pdf", DateTime{2005, 1, 31, 10, 0, 1, 0});
    robot->logActivity("Pass started: drive maps Docs", DateTime{2005, 2, 1, 9, 0, 0, 0});

    EXPECT_EQ(window->activityLogNames(), (std::vector<std::string>{"activity20050131.log", "activity20050201.log"}));
    EXPECT_EQ(window->activityLogText("activity20050131.log"),
              "2005-01-31 10:00:00: Pass started: drive maps Docs\r\n2005-01-31 10:00:01: Added Docs\\a.pdf");

    EXPECT_TRUE(window->deleteActivityLog("activity20050131.log"));
    EXPECT_FALSE(window->deleteActivityLog("activity20050131.log"));
    EXPECT_EQ(robot->activityLogNames(), (std::vector<std::string>{"activity20050201.log"}));
    EXPECT_THAT(threwMessage([&] { window->activityLogText("../wynkiv.ini"); }),
                HasSubstr("is not the name of an activity log file"));
}

} // namespace
