// The activity log: file name, line format, CR LF separation, listing and safe names.

#include "catalogue/activity_log.h"
#include "catalogue_fixture.h"
#include "util/error.h"
#include "util/strings.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace kiv::catalogue;

namespace {

// An own name for the fixture, so that these tests form a suite of their own; every test starts
// with an empty m_dir.
class ActivityLog : public TempDirTest
{
};

TEST_F(ActivityLog, EntriesAreAppendedWithCrLfBetweenThem)
{
    // logActivity needs the folder to exist, so the test makes it first.
    std::filesystem::create_directory(path("logs"));
    // The 250 milliseconds must not show: the expected line ends its time at 09:05:07.
    const kiv::DateTime t1{2005, 1, 31, 9, 5, 7, 250};
    const kiv::DateTime t2{2005, 1, 31, 23, 59, 59, 0};
    logActivity(m_dir, "Scanned Docs", t1);
    logActivity(m_dir, "Done", t2);
    EXPECT_EQ(activityLogPath(m_dir, t1), path("logs/activity20050131.log"));
    // The separator stands between the entries only; the file does not end in a line end.
    EXPECT_EQ(readLogFile(m_dir, "activity20050131.log"), "2005-01-31 09:05:07: Scanned Docs\r\n"
                                                          "2005-01-31 23:59:59: Done");
    // A file the robot left with a line end gets no empty line.
    kiv::str::saveStrToFile(path("logs/activity20050201.log"), "2005-02-01 08:00:00: robot\n");
    logActivity(m_dir, "app", kiv::DateTime{2005, 2, 1, 8, 0, 1, 0});
    EXPECT_EQ(readLogFile(m_dir, "activity20050201.log"), "2005-02-01 08:00:00: robot\n2005-02-01 08:00:01: app");
    // This file has a lone LF between its lines, and logLines must split there too.
    EXPECT_EQ(logLines(readLogFile(m_dir, "activity20050201.log")),
              (std::vector<std::string>{"2005-02-01 08:00:00: robot", "2005-02-01 08:00:01: app"}));
}

TEST_F(ActivityLog, LogActivityDoesNotCreateTheFolder)
{
    // Nothing has made the logs folder in this test, so the write must fail, and the failed call
    // must not leave the folder behind.
    EXPECT_THROW(logActivity(m_dir, "x"), kiv::Error);
    EXPECT_FALSE(std::filesystem::exists(path("logs")));
}

TEST_F(ActivityLog, ListingCreatesTheFolderAndShowsLogFilesInOrder)
{
    // The first listing finds no folder: it must give an empty list and create the folder, which
    // the saves below rely on.
    EXPECT_TRUE(listLogFiles(m_dir).empty());
    EXPECT_TRUE(std::filesystem::is_directory(path("logs")));
    // The later day is saved first, so the expected order cannot come from the order of creation.
    kiv::str::saveStrToFile(path("logs/activity20050201.log"), "b");
    kiv::str::saveStrToFile(path("logs/activity20050131.log"), "a");
    // A file that is no log must be missing from the list.
    kiv::str::saveStrToFile(path("logs/notes.txt"), "x");
    EXPECT_EQ(listLogFiles(m_dir), (std::vector<std::string>{"activity20050131.log", "activity20050201.log"}));
    EXPECT_TRUE(deleteLogFile(m_dir, "activity20050131.log"));
    // Deleting a file that is already gone gives false and does not throw.
    EXPECT_FALSE(deleteLogFile(m_dir, "activity20050131.log"));
    EXPECT_EQ(listLogFiles(m_dir).size(), 1u);
}

TEST_F(ActivityLog, NamesOutsideTheLogsFolderAreRefused)
{
    // The file really exists one level above logs, so the refusal of "../wynkiv.ini" cannot be put
    // down to a missing file.
    kiv::str::saveStrToFile(path("wynkiv.ini"), "secret");
    for (const char* name : {"../wynkiv.ini", "..", ".", "", "/etc/passwd", "sub/x.log"}) {
        EXPECT_THROW(readLogFile(m_dir, name), kiv::Error) << name;
        EXPECT_THROW(deleteLogFile(m_dir, name), kiv::Error) << name;
    }
    // Checked after the loop because deleteLogFile was given a path that leads to this file.
    EXPECT_TRUE(std::filesystem::exists(path("wynkiv.ini")));
}

} // namespace
