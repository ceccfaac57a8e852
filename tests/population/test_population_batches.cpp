// A population run commits its records in batches: another connection writes between them, and
// the records and counts are those of a run in one transaction.

#include "catalogue/catalogue.h"
#include "catalogue/writer_note.h"
#include "population/population_run.h"
#include "tree_fixture.h"
#include "util/error.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

using namespace kiv;
using namespace kiv::population;
using namespace std::chrono_literals;

namespace {

// Collects the key paths in a set, so two catalogues compare equal whatever order their records
// are visited in. The visitor returns true to go on to the next record.
std::set<std::string> documentKeys(const catalogue::Catalogue& cat)
{
    std::set<std::string> out;
    cat.forEachDocument({}, [&](const catalogue::DocumentRecord& r) {
        out.insert(catalogue::keyPath(r.key()));
        return true;
    });
    return out;
}

class PopulationBatchTest : public kivtest::TreeTest
{
  protected:
    PopulationInputs inputs() const
    {
        PopulationInputs in;
        in.driveMap = "D";
        in.folderPath = root();
        return in;
    }

    void makeTree(int files)
    {
        // Spreads the files over f0 to f3 and gives file i a size of i bytes: doc0.txt is empty
        // and doc3.txt is f3/doc3.txt with 3 bytes.
        for (int i = 0; i < files; ++i) {
            file("f" + std::to_string(i % 4) + "/doc" + std::to_string(i) + ".txt", std::string(i, 'x'));
        }
    }

    // A catalogue file in the scratch folder with the drive map D of the tree.
    std::unique_ptr<catalogue::Catalogue> fileCatalogue()
    {
        // A file is needed where a second connection has to open the same catalogue or a note is
        // read beside it; an in-memory catalogue offers neither.
        auto c = catalogue::Catalogue::create((tmp() / "cat").string(), "tester");
        c->insertDriveMap({"D", root(), {}});
        return c;
    }
};

// The progress callback and the writer thread take turns through mutex and changed: the first line
// sets go, the writer inserts drive map E and sets done, and the callback waits for done only at a
// moment when the run holds no transaction.
TEST_F(PopulationBatchTest, AnotherConnectionWritesWhileTheRunGoesOn)
{
    makeTree(40);
    auto writing = fileCatalogue();
    auto other = catalogue::Catalogue::open(writing->directory());

    std::mutex mutex;
    std::condition_variable changed;
    bool go = false;
    bool done = false;
    std::string error;
    std::atomic<int64_t> line{0};
    std::atomic<bool> runEnded{false};
    int64_t writtenAtLine = -1;
    bool writtenAfterRun = false;

    std::thread writer([&] {
        {
            std::unique_lock lock(mutex);
            // The predicate covers both a wake-up without cause and a go that was set before this
            // thread began to wait.
            changed.wait(lock, [&] { return go; });
        }
        std::string failure;
        try {
            // Done without the mutex. If it were held here, the callback would block on it with
            // the run's transaction open, and the insert would be waiting for that same
            // transaction.
            other->insertDriveMap({"E", root(), {}});
        } catch (const std::exception& e) {
            failure = e.what();
        }
        std::lock_guard lock(mutex);
        // Line and end flag are read right after the insert, so the checks below can tell whether
        // it fell between the first and the last line of the run.
        writtenAtLine = line.load();
        writtenAfterRun = runEnded.load();
        error = failure;
        done = true;
        changed.notify_all();
    });

    PopulationRun run(*writing, inputs());
    run.setBatchInterval(20ms);
    run.setProgress([&](int64_t n, int64_t) {
        line = n;
        std::unique_lock lock(mutex);
        if (!go) {
            go = true;
            changed.notify_all();
        }
        // Once the write is through the callback stops slowing the run down.
        if (done) {
            return;
        }
        if (writing->inTransaction()) {
            // Holding the catalogue: the run goes on, slowly enough for a batch to end.
            lock.unlock();
            std::this_thread::sleep_for(1ms);
            return;
        }
        // Between two batches nothing is held: the other connection's write goes through now.
        changed.wait_for(lock, 60s, [&] { return done; });
    });
    std::optional<PopulationResult> r = run.run();
    runEnded = true;
    // After the join the plain variables set by the writer can be read without the mutex.
    writer.join();

    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, RunStatus::Completed) << r->error;
    EXPECT_EQ(error, "");
    EXPECT_FALSE(writtenAfterRun);
    EXPECT_GT(writtenAtLine, 0);
    EXPECT_LT(writtenAtLine, r->stats.lines);
    EXPECT_GT(r->batchesSaved, 1);
    EXPECT_EQ(r->stats.documentsAdded, 40);
    EXPECT_TRUE(writing->findDriveMap("E"));
    EXPECT_EQ(documentKeys(*other).size(), 40u);
}

TEST_F(PopulationBatchTest, BatchesGiveTheRecordsAndCountsOfOneTransaction)
{
    makeTree(12);
    file("f1/skip.$$$");
    // The same runs on two catalogues: in one transaction each, and in batches of one line.
    auto whole = catalogue::Catalogue::openInMemory();
    auto batched = catalogue::Catalogue::openInMemory();
    for (auto* c : {whole.get(), batched.get()}) {
        c->insertDriveMap({"D", root(), {}});
    }
    auto runOn = [&](catalogue::Catalogue& c, std::chrono::milliseconds interval) {
        PopulationRun run(c, inputs());
        // An interval of 0 ms ends a batch as soon as it can, while 1000 s is far longer than the
        // run takes and so leaves it in one transaction.
        run.setBatchInterval(interval);
        PopulationResult r = *run.run();
        EXPECT_EQ(r.status, RunStatus::Completed);
        EXPECT_TRUE(r.committed);
        return r;
    };
    auto sameCounts = [](const PopulationStats& a, const PopulationStats& b) {
        EXPECT_EQ(a.foldersAdded, b.foldersAdded);
        EXPECT_EQ(a.documentsAdded, b.documentsAdded);
        EXPECT_EQ(a.documentsRefreshed, b.documentsRefreshed);
        EXPECT_EQ(a.documentsUnchanged, b.documentsUnchanged);
        EXPECT_EQ(a.skipped, b.skipped);
        EXPECT_EQ(a.lines, b.lines);
    };
    PopulationResult first = runOn(*batched, 0ms);
    // The tree has 12 documents, so more than 10 batches shows that saving really happened almost
    // line by line.
    EXPECT_GT(first.batchesSaved, 10);
    sameCounts(first.stats, runOn(*whole, 1000s).stats);
    file("f2/new.txt");
    // doc3.txt exists since makeTree (3 % 4 = 3), so this is a refresh and not an addition; the
    // explicit time makes its date differ from the recorded one.
    file("f3/doc3.txt", "changed content");
    setTime(path("f3/doc3.txt"), 2000000000);
    PopulationStats again = runOn(*whole, 1000s).stats;
    sameCounts(runOn(*batched, 0ms).stats, again);
    EXPECT_EQ(again.documentsAdded, 1);
    EXPECT_EQ(again.documentsRefreshed, 1);
    EXPECT_EQ(documentKeys(*batched), documentKeys(*whole));
}

TEST_F(PopulationBatchTest, RunAnnouncesItselfWhileItWrites)
{
    makeTree(3);
    auto writing = fileCatalogue();
    std::optional<std::string> during;
    PopulationRun run(*writing, inputs());
    // The note is read at the first line only, from inside the run, since it is gone once the run
    // has ended.
    run.setProgress([&](int64_t, int64_t) {
        if (!during) {
            during = catalogue::readWriterNote(writing->databaseFile());
        }
    });
    ASSERT_TRUE(run.run());
    EXPECT_EQ(during, "a population of drive map D");
    EXPECT_EQ(catalogue::readWriterNote(writing->databaseFile()), std::nullopt);
}

TEST_F(PopulationBatchTest, ALargeRunCommitsOnceMoreWhenItsListingEndsInTheFirstBatch)
{
    // The records of the lines written when the listing ends are committed then, the rest at the
    // end, from 5,000 lines in a catalogue file (its log is copied meanwhile) and from 50,000 in a
    // store without such a log; a smaller run stays one transaction.
    struct Case
    {
        bool file;
        int folders;
        int filesPerFolder;
        int64_t batches;
    };
    const Case cases[] = {
        {false, 10, 100, 1}, {false, 26, 200, 1}, {false, 250, 200, 2}, {true, 24, 200, 1}, {true, 26, 200, 2}};
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folders) + (c.file ? " in a file" : " in memory"));
        std::filesystem::remove_all(root());
        for (int d = 0; d < c.folders; ++d) {
            const std::string folder = dir("d" + std::to_string(d));
            for (int f = 0; f < c.filesPerFolder; ++f) {
                std::ofstream(folder + "/f" + std::to_string(f));
            }
        }
        std::unique_ptr<catalogue::Catalogue> store =
            c.file ? catalogue::Catalogue::create((tmp() / ("cat" + std::to_string(made++))).string(), "tester")
                   : catalogue::Catalogue::openInMemory();
        store->insertDriveMap({"D", root(), {}});
        PopulationRun run(*store, inputs());
        run.setBatchInterval(1000s);
        // The writer pauses at its first line so that the listing ends well before the writer
        // does, as on a real tree; on a busy machine the listing of this small tree, whose threads
        // run at a lower priority, could otherwise end only with the last line.
        run.setProgress([](int64_t line, int64_t) {
            if (line == 1) {
                std::this_thread::sleep_for(200ms);
            }
        });
        PopulationResult r = *run.run();
        EXPECT_EQ(r.status, RunStatus::Completed);
        EXPECT_EQ(r.batchesSaved, c.batches);
        EXPECT_EQ(r.stats.documentsAdded, c.folders * c.filesPerFolder);
        EXPECT_EQ(store->recordCount(catalogue::Table::Documents), c.folders * c.filesPerFolder);
    }
}

} // namespace
