/*
 * Checks how the robot remembers which files it has already reported as gone. An update takes the
 * files now missing from one drive map, returns those not remembered from the update before, and
 * remembers the new list in its place. What is remembered passes to another object only through
 * the state saved in the directory.
 */
#include "robot/vanished_state.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiv;
using kiv::catalogue::DocumentKey;
namespace fs = std::filesystem;

namespace {

class VanishedStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kivbot-state-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string dir() const { return m_dir; }

  private:
    std::string m_dir;
};

const DocumentKey a{"D", "Reports", "2024", "a.pdf"};
// A document in the drive map's root: both folder parts are empty.
const DocumentKey b{"D", "", "", "b.txt"};
const DocumentKey e{"E", "", "F", "e.txt"};

TEST_F(VanishedStateTest, AGoneFileIsReportedOnceUntilItComesBack)
{
    robot::VanishedState s(dir());
    EXPECT_EQ(s.update("D", {a, b}), (std::vector<DocumentKey>{a, b}));
    // The same list a second time brings nothing new, so nothing is reported.
    EXPECT_EQ(s.update("D", {a, b}), std::vector<DocumentKey>{});
    // b came back; a is still gone.
    EXPECT_EQ(s.update("D", {a}), std::vector<DocumentKey>{});
    // b is gone again.
    EXPECT_EQ(s.update("D", {a, b}), std::vector<DocumentKey>{b});
}

TEST_F(VanishedStateTest, DriveMapsAreRememberedApartAndLetterCaseIsIgnored)
{
    robot::VanishedState s(dir());
    s.update("D", {a});
    s.update("E", {e});
    // Walking D again leaves what E remembers alone.
    EXPECT_EQ(s.update("d", {{"d", "REPORTS", "2024", "A.PDF"}}), std::vector<DocumentKey>{});
    EXPECT_EQ(s.update("E", {e}), std::vector<DocumentKey>{});
}

TEST_F(VanishedStateTest, SavedStateIsReadByTheNextRobot)
{
    {
        robot::VanishedState s(dir());
        s.update("D", {a});
        s.update("E", {e});
        s.save();
    }
    // Built after the first object has saved and gone, so it can know a and e only from the
    // directory.
    robot::VanishedState next(dir());
    EXPECT_EQ(next.update("D", {a, b}), std::vector<DocumentKey>{b});
    EXPECT_EQ(next.update("E", {e}), std::vector<DocumentKey>{});
    // No file of this name may be left beside the state after a save.
    EXPECT_FALSE(fs::exists(fs::path(dir()) / "kivbot.vanished.new"));
}

} // namespace
