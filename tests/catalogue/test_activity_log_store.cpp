// The activity log as every backend keeps it: entries by day, read back as a day file holds them,
// days listed in order and deleted one at a time; a catalogue file keeps them in its logs folder,
// a catalogue on a server in the server, where every workstation reads the same days.

#include "catalogue/catalogue.h"
#include "catalogue/migration.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue_fixture.h"
#include "store_backends.h"
#include "util/strings.h"

#include <filesystem>
#include <gmock/gmock.h>

using namespace kiv;
using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

class ActivityLogStore : public StoreTest
{
  protected:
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
    TempDir m_temp;
    const std::string m_dir = m_temp.path();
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

// A day log copied from another catalogue keeps its entries as they stand (stamps included),
// after the entries of that day already there; only a day's log can be added.
TEST_P(ActivityLogStore, CopiedDayLogsFollowTheEntriesThere)
{
    auto [store, other] = twoStores();
    store->logActivity("Pass started", DateTime{2005, 1, 31, 10, 0, 0, 0});
    store->addActivityLog("activity20050131.log",
                          {"2005-01-31 09:00:00: Earlier on another machine", "2005-01-31 09:00:01: Ümlaut\tand tab"});
    store->addActivityLog("activity20050201.log", {});
    EXPECT_EQ(other->activityLogText("activity20050131.log"),
              "2005-01-31 10:00:00: Pass started\r\n2005-01-31 09:00:00: Earlier on another machine\r\n"
              "2005-01-31 09:00:01: Ümlaut\tand tab");
    EXPECT_EQ(other->activityLogNames(), std::vector<std::string>{"activity20050131.log"});
    for (const char* name : {"notes.log", "activity2005013.log", "activity2005013x.log", "../activity20050131.log"}) {
        EXPECT_THAT(threwMessage([&] { store->addActivityLog(name, {"x"}); }), HasSubstr("activity log")) << name;
    }
}

// A catalogue file's day logs reach a catalogue of the backend under test and come back whole;
// a file of the logs folder that is no day's log is named as left.
TEST_P(ActivityLogStore, MigrationCopiesTheDayLogs)
{
    auto file = Catalogue::create(m_dir + "/from", "ANN");
    file->logActivity("Pass started: drive maps Docs", DateTime{2005, 1, 31, 10, 0, 0, 0});
    file->logActivity("Added Docs\\a.pdf", DateTime{2005, 1, 31, 10, 0, 1, 0});
    file->logActivity("Pass ended", DateTime{2005, 2, 1, 9, 0, 0, 0});
    kiv::str::saveStrToFile(m_dir + "/from/logs/notes.log", "kept by hand");

    auto [there, reader] = twoStores();
    const ActivityLogCopy copied = copyActivityLogs(*file, *there);
    EXPECT_EQ(copied.entries, 3);
    EXPECT_EQ(copied.skipped, std::vector<std::string>{"notes.log"});
    EXPECT_EQ(reader->activityLogNames(), (std::vector<std::string>{"activity20050131.log", "activity20050201.log"}));
    EXPECT_EQ(reader->activityLogText("activity20050131.log"), file->activityLogText("activity20050131.log"));

    auto back = Catalogue::create(m_dir + "/back", "ANN");
    const ActivityLogCopy returned = copyActivityLogs(*reader, *back);
    EXPECT_EQ(returned.entries, 3);
    EXPECT_EQ(returned.checksum, copied.checksum);
    EXPECT_EQ(back->activityLogText("activity20050201.log"), "2005-02-01 09:00:00: Pass ended");
}

} // namespace
