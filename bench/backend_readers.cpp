// bench_backends, part 3: reader connections beside a writer: the latencies of searches and
// folder listings in threads of their own, each with its own store, and the writer's rate.

#include "backend_bench.h"
#include "search/document_search.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace kivbench {

namespace {

using kiv::catalogue::DocumentRecord;
using kiv::catalogue::Store;

struct ReaderTimes
{
    std::vector<double> search;
    std::vector<double> listing;
};

// The first batch of a two-word search in key order, as the search window shows it.
double timeSearch(const Store& store, const Vocabulary& vocab, std::mt19937_64& rng)
{
    auto q = kiv::search::documentFullTextSearch(vocab.wordOfRank(rng, 19, 400) + " " + vocab.wordOfRank(rng, 19, 400))
                 .query;
    q.orderByKey = true;
    size_t rows = 0;
    auto t0 = Clock::now();
    store.forEachDocument(q, [&](const DocumentRecord&) { return ++rows < kiv::search::BatchSizes{}.first; });
    return msSince(t0);
}

// Every document of a folder, as the main window lists it.
double timeListing(const Store& store, long folder)
{
    size_t rows = 0;
    auto t0 = Clock::now();
    store.forEachFolderDocument(benchFolder(folder), [&](const DocumentRecord&) { return ++rows > 0; });
    return msSince(t0);
}

// Searches and listings by turns until stop is set.
void readUntilStopped(const Store& store, const Vocabulary& vocab, long folders, uint64_t seed,
                      const std::atomic<bool>& stop, ReaderTimes& out)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<long> folder(0, folders - 1);
    while (!stop) {
        out.search.push_back(timeSearch(store, vocab, rng));
        if (!stop) {
            out.listing.push_back(timeListing(store, folder(rng)));
        }
    }
}

// Sets the flag when the scope ends, also through an exception, so that the readers stop.
struct StopOnExit
{
    std::atomic<bool>& stop;
    ~StopOnExit() { stop = true; }
};

struct MixFigures
{
    double writerRate = 0; // documents/s; 0 without a writer
    ReaderTimes readers;
};

// The writer writes for seconds; returns its rate in documents/s.
double writeFor(PopulationWriter& w, double seconds)
{
    const long before = w.written();
    const double making = w.makingMs();
    auto t0 = Clock::now();
    const auto deadline = t0 + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        w.writeNext();
    }
    w.finish();
    return static_cast<double>(w.written() - before) / ((msSince(t0) - (w.makingMs() - making)) / 1000);
}

// readers reader threads and, with write, the writer on this thread, for seconds.
MixFigures runMix(Backend& b, const Vocabulary& vocab, long docs, int readers, double seconds, bool write)
{
    std::vector<std::unique_ptr<Store>> stores;
    for (int i = 0; i < readers; ++i) {
        stores.push_back(b.connect());
    }
    std::vector<ReaderTimes> times(static_cast<size_t>(readers));
    std::exception_ptr failure;
    std::mutex failureLock;
    std::atomic<bool> stop{false};
    MixFigures out;
    {
        std::vector<std::jthread> threads;
        StopOnExit stopper{stop};
        for (int i = 0; i < readers; ++i) {
            threads.emplace_back([&, i] {
                try {
                    readUntilStopped(*stores[i], vocab, docs / kPerFolder, 1000 + i, stop, times[i]);
                } catch (...) {
                    std::lock_guard lock(failureLock);
                    failure = std::current_exception();
                    stop = true;
                }
            });
        }
        if (write) {
            out.writerRate = writeFor(*b.writer, seconds);
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    for (auto& t : times) {
        out.readers.search.insert(out.readers.search.end(), t.search.begin(), t.search.end());
        out.readers.listing.insert(out.readers.listing.end(), t.listing.begin(), t.listing.end());
    }
    return out;
}

std::string latencyText(const char* what, const std::vector<double>& ms)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s median %7.2f ms  p95 %7.2f ms (%5zu)", what, percentile(ms, 0.5),
                  percentile(ms, 0.95), ms.size());
    return buf;
}

void printMix(const char* backend, const std::string& what, const MixFigures& f)
{
    std::printf("  %-10s %-19s", backend, what.c_str());
    if (f.writerRate > 0) {
        std::printf("  writer %7.0f documents/s", f.writerRate);
    } else {
        std::printf("  %26s", "");
    }
    if (!f.readers.search.empty()) {
        std::printf("  %s  %s", latencyText("search:", f.readers.search).c_str(),
                    latencyText("folder listing:", f.readers.listing).c_str());
    }
    std::printf("\n");
}

} // namespace

void reportConcurrency(std::vector<Backend>& backends, const Vocabulary& vocab, long docs, int readers, double seconds)
{
    std::printf("-- 3. readers beside a population: one writer, %d reader connections (threads), %.0f s each run; "
                "readers search two words (first batch, key order) and list a folder of %ld by turns\n",
                readers, seconds, kPerFolder);
    const std::string readersText = std::to_string(readers) + " readers";
    for (auto& b : backends) {
        printMix(b.name, "writer alone", runMix(b, vocab, docs, 0, seconds, true));
        printMix(b.name, readersText + " alone", runMix(b, vocab, docs, readers, seconds, false));
        printMix(b.name, "writer + " + readersText, runMix(b, vocab, docs, readers, seconds, true));
    }
    std::printf("  load %s\n", loadAverage().c_str());
}

} // namespace kivbench
