/*
 * Runs the robot's settings reader and a pass that is stopped before it begins against a real
 * catalogue on disk. The fixture creates the catalogue and a drive map with one file; the tests
 * then reopen it by its folder path and judge the pass by its result, its log lines and the
 * documents recorded.
 */
#include "catalogue/activity_log.h"
#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "robot/robot_pass.h"
#include "util/system.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiv;
namespace fs = std::filesystem;

namespace {

class RobotPassTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kivbot-pass-XXXXXX";
        m_tmp = ::mkdtemp(tmpl);
        fs::create_directories(m_tmp / "root");
        std::ofstream(m_tmp / "root" / "a.txt") << "a";
        // The catalogue lies beside the mapped root, not inside it. This handle is closed when
        // SetUp returns, before a test opens the folder again.
        auto cat = catalogue::Catalogue::create(dir(), sys::getLoginUser());
        cat->insertDriveMap({"D", (m_tmp / "root").string(), {}});
    }
    void TearDown() override { fs::remove_all(m_tmp); }

    std::string dir() const { return (m_tmp / "cat").string(); }

    std::vector<std::string> logEntries() const
    {
        std::vector<std::string> out;
        for (const auto& l : catalogue::logLines(catalogue::readLogFile(
                 dir(), fs::path(catalogue::activityLogPath(dir(), DateTime::now())).filename()))) {
            // Cuts through the first ": " only, so the one within "Pass started: drive maps D"
            // survives.
            out.push_back(l.substr(l.find(": ") + 2));
        }
        return out;
    }

  private:
    fs::path m_tmp;
};

TEST_F(RobotPassTest, PollingIntervalIsHeldToTheDialogsRange)
{
    // Text that is no number falls back to 5; numbers are clamped to 1 to 1440, so -4 gives 1 and
    // 1441 gives 1440.
    const std::pair<const char*, int> cases[] = {
        {nullptr, 5} /* a bad value */, {"30", 30}, {"0", 1}, {"-4", 1}, {"1441", 1440}};
    for (const auto& [value, minutes] : cases) {
        catalogue::SettingsFile file((fs::path(dir()) / catalogue::kSettingsFile).string());
        file.load();
        file.setValue("General", "PollingInterval", value ? value : "bad");
        file.save();
        EXPECT_EQ(robot::pollingMinutes(dir()), minutes) << (value ? value : "bad");
    }
}

TEST_F(RobotPassTest, AStopBeforeThePassWritesNothingButItsLines)
{
    robot::StopSignal stop;
    stop.requestStop();
    robot::PassResult r = robot::runPass({dir(), {}}, {}, stop);
    EXPECT_EQ(r.end, robot::PassEnd::Stopped);
    EXPECT_EQ(r.counts.added, 0);
    EXPECT_EQ(logEntries(),
              (std::vector<std::string>{"Pass started: drive maps D",
                                        "Pass ended (stopped): 0 added, 0 changed, 0 rescan, 0 vanished, 0 problems"}));
    // a.txt exists on disk directly in the root, hence the empty folder fields, yet it was not
    // recorded.
    EXPECT_FALSE(catalogue::Catalogue::open(dir())->findDocument({"D", "", "", "a.txt"}));
    EXPECT_TRUE(stop.sleepFor(std::chrono::hours(1))); // wakes at once
}

} // namespace
