// A catalogue held by another writer: the note saying who writes, and the message of a write that
// times out waiting; the messages of a full or failing disk.

#include "catalogue/catalogue.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/writer_note.h"
#include "catalogue_fixture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kiv::catalogue;

namespace {

class BusyCatalogueTest : public TempDirTest
{
};

TEST_F(BusyCatalogueTest, NoteIsBelievedOnlyWhileItsWriterHoldsIt)
{
    const std::string db = path("kiv.db");
    EXPECT_EQ(readWriterNote(db), std::nullopt);
    {
        WriterNote note(db, "a population of drive map D");
        EXPECT_TRUE(note.standing());
        EXPECT_EQ(readWriterNote(db), "a population of drive map D");
        // A second writer leaves the standing note alone.
        WriterNote second(db, "an update");
        EXPECT_FALSE(second.standing());
        EXPECT_EQ(readWriterNote(db), "a population of drive map D");
    }
    EXPECT_EQ(readWriterNote(db), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(db + "-writer"));
    // The note of a killed process stays on disk unlocked: stale, not believed, and replaced.
    std::ofstream(db + "-writer") << "a population of drive map OLD";
    EXPECT_EQ(readWriterNote(db), std::nullopt);
    WriterNote fresh(db, "a population of drive map NEW");
    EXPECT_TRUE(fresh.standing());
    EXPECT_EQ(readWriterNote(db), "a population of drive map NEW");
}

TEST_F(BusyCatalogueTest, WriteThatTimesOutSaysWhoHoldsTheCatalogue)
{
    auto writer = Catalogue::create(m_dir, "admin");
    auto other = Catalogue::open(m_dir);
    other->setBusyTimeout(std::chrono::milliseconds(50));
    struct Case
    {
        bool announced;
        std::string message;
    };
    const Case cases[] = {
        {true, "The catalogue is busy: a population of drive map D is writing; try again when it ends"},
        {false, "The catalogue is busy; try again"},
    };
    for (const auto& c : cases) {
        std::optional<WriterNote> note;
        if (c.announced) {
            note.emplace(writer->databaseFile(), "a population of drive map D");
        }
        writer->beginTransaction();
        writer->insertDriveMap({"D", "/data", {}});
        EXPECT_EQ(threwMessage([&] { other->insertDriveMap({"E", "/other", {}}); }), c.message);
        EXPECT_EQ(threwMessage([&] { other->beginTransaction(); }), c.message);
        writer->rollback();
    }
    // Once the writer is done the same write goes through.
    other->insertDriveMap({"E", "/other", {}});
    EXPECT_TRUE(writer->findDriveMap("E"));
}

TEST(CatalogueErrorText, FullAndFailingDisksAreNamed)
{
    const std::string db = "/cat/kiv.db";
    const std::string full = "The disk holding the catalogue is full (/cat/kiv.db): free some space and try again";
    struct Case
    {
        int code;
        int sysErrno;
        std::string text;
    };
    const Case cases[] = {
        {SQLITE_FULL, 0, full},
        {SQLITE_IOERR_WRITE, ENOSPC, full},
        {SQLITE_IOERR_FSYNC, EDQUOT, full},
        {SQLITE_IOERR_WRITE, EIO,
         std::string("The catalogue file /cat/kiv.db could not be read or written (disk I/O error: ") +
             std::strerror(EIO) + ")"},
        {SQLITE_IOERR_SHMSIZE, 0, "The catalogue file /cat/kiv.db could not be read or written (disk I/O error)"},
        {SQLITE_CONSTRAINT_UNIQUE, 0, "disk I/O error"}, // any other code keeps SQLite's message
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detail::errorText(c.code, db, "disk I/O error", c.sysErrno), c.text) << c.code;
    }
}

} // namespace
