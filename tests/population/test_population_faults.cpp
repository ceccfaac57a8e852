// A disk that fails or fills at any write of a population run: after each, the catalogue opens
// and is sound, the run's message says what happened, its counts are those of what was saved,
// and the next run completes the catalogue.

#include "catalogue/catalogue.h"
#include "catalogue/vfs.h"
#include "population/population_run.h"
#include "tree_fixture.h"

#include <atomic>
#include <cerrno>
#include <sqlite3.h>

using namespace kiv;
using namespace kiv::population;
namespace fs = std::filesystem;

namespace {

std::string integrityCheck(const std::string& file)
{
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        } else {
            out = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

class PopulationFaultTest : public kivtest::TreeTest
{
  protected:
    void TearDown() override
    {
        catalogue::detail::setIoFault({});
        TreeTest::TearDown();
    }

    PopulationInputs inputs() const
    {
        PopulationInputs in;
        in.driveMap = "D";
        in.folderPath = root();
        return in;
    }
};

TEST_F(PopulationFaultTest, EveryFailingWriteLeavesASoundCatalogueAndHonestCounts)
{
    for (int i = 0; i < 8; ++i) {
        file("a" + std::to_string(i % 3) + "/b/doc" + std::to_string(i) + ".txt", std::string(i * 100, 'x'));
    }
    const fs::path model = tmp() / "model";
    catalogue::Catalogue::create(model.string(), "tester")->insertDriveMap({"D", root(), {}});

    // The failures: a full disk as SQLite reports it, and as a write's errno; another I/O error.
    struct Fault
    {
        int code;
        int error;
    };
    const Fault faults[] = {{SQLITE_FULL, ENOSPC}, {SQLITE_IOERR_WRITE, EIO}, {SQLITE_IOERR_FSYNC, EIO}};
    int lastFailing = 0;
    for (int n = 1;; ++n) {
        const Fault fault = faults[n % 3];
        const fs::path dir = tmp() / ("cat" + std::to_string(n));
        fs::create_directories(dir);
        for (const char* name : {"kiv.db", "wynkiv.ini"}) {
            fs::copy_file(model / name, dir / name);
        }
        std::atomic<int> calls{0};
        std::atomic<bool> hit{false};
        PopulationResult r;
        {
            auto cat = catalogue::Catalogue::open(dir.string());
            catalogue::detail::setIoFault([&](catalogue::detail::IoCall, const char*) {
                if (++calls != n) {
                    return SQLITE_OK;
                }
                hit = true;
                errno = fault.error;
                return fault.code;
            });
            PopulationRun run(*cat, inputs());
            run.setBatchInterval(std::chrono::milliseconds(0));
            r = run.run().value();
        }
        catalogue::detail::setIoFault({});
        if (!hit) {
            EXPECT_EQ(r.status, RunStatus::Completed);
            break; // n is past the last write of the run
        }
        lastFailing = n;
        SCOPED_TRACE("write " + std::to_string(n) + ": " + r.error);
        EXPECT_EQ(integrityCheck((dir / "kiv.db").string()), "ok");
        auto reopened = catalogue::Catalogue::open(dir.string());
        reopened->verifyWordIndex();
        if (r.status == RunStatus::Failed) {
            const bool full = r.error.find("The disk holding the catalogue is full (" + (dir / "kiv.db").string() +
                                           ")") != std::string::npos;
            const bool failing = r.error.find("The catalogue file " + (dir / "kiv.db").string()) != std::string::npos;
            // An I/O error names the file (or the full disk, when the last system error says so).
            EXPECT_TRUE(fault.code == SQLITE_FULL ? full : full || failing);
        }
        // The counts are those of the records saved.
        EXPECT_EQ(reopened->recordCount(catalogue::Table::Documents), r.stats.documentsAdded);
        EXPECT_EQ(reopened->recordCount(catalogue::Table::Folders), r.stats.foldersAdded);
        // A clean run completes the catalogue.
        PopulationRun again(*reopened, inputs());
        PopulationResult clean = again.run().value();
        EXPECT_EQ(clean.status, RunStatus::Completed) << clean.error;
        EXPECT_EQ(reopened->recordCount(catalogue::Table::Documents), 8);
        EXPECT_EQ(reopened->recordCount(catalogue::Table::Folders), 7);
        EXPECT_EQ(clean.stats.documentsAdded, 8 - r.stats.documentsAdded);
        fs::remove_all(dir);
    }
    // Every write of a small run was made to fail once.
    EXPECT_GT(lastFailing, 20);
    std::cout << "writes made to fail: 1 to " << lastFailing << "\n";
}

} // namespace
