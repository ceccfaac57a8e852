// Catalogue store benchmark: bulk insert of documents with realistic titles and descriptions
// (word index included), then latencies of word searches and of a folder's key-range listing.
//
//   bench_catalogue [--docs N] [--runs R] [--dir DIR] [--queries Q]
//
// Defaults: 1,000,000 documents in a fresh temporary catalogue, inserted 3 times (the fastest run
// counts), 200 queries per kind. Times are given as wall-clock and as CPU time of this process: on
// a shared machine the wall time also counts the time other processes held the cores.

#include "bench_util.h"
#include "bench_words.h"
#include "catalogue/catalogue.h"
#include "catalogue/fts.h"
#include "catalogue/location.h"
#include "catalogue/word_index.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using kiv::catalogue::Catalogue;
using kiv::catalogue::Condition;
using kiv::catalogue::DocumentRecord;
using kiv::catalogue::FolderKey;
using kiv::catalogue::SearchQuery;
using Clock = std::chrono::steady_clock;

namespace {

using kivbench::Vocabulary;

struct Stats
{
    double median = 0;
    double p95 = 0;
    double mean = 0;
    size_t rowsMean = 0;
};

Stats summarise(std::vector<double> ms, size_t totalRows)
{
    std::sort(ms.begin(), ms.end());
    Stats s;
    s.median = ms[ms.size() / 2];
    s.p95 = ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(ms.size() * 0.95)) - 1)];
    for (double m : ms) {
        s.mean += m;
    }
    s.mean /= static_cast<double>(ms.size());
    s.rowsMean = totalRows / ms.size();
    return s;
}

// CPU time of this process (user + system) in milliseconds: on a shared machine the wall time
// also counts the time other processes held the cores.
double cpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}

// Wall-clock and CPU figures of one kind of query.
void report(const char* what, const Stats& wall, const Stats& cpu)
{
    std::printf("%-30s median %7.3f ms  p95 %7.3f ms  (CPU: median %7.3f ms  p95 %7.3f ms)  rows/query %zu\n", what,
                wall.median, wall.p95, cpu.median, cpu.p95, wall.rowsMean);
}

} // namespace

using kivbench::msSince;
using kivbench::threadCpuMs;

int main(int argc, char** argv)
{
    long docs = 1000000;
    int queries = 200;
    int runs = 3;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--docs" && i + 1 < argc) {
            docs = std::atol(argv[++i]);
        } else if (a == "--queries" && i + 1 < argc) {
            queries = std::atoi(argv[++i]);
        } else if (a == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_catalogue [--docs N] [--runs R] [--queries Q] [--dir DIR]\n");
            return 2;
        }
    }
    kiv::catalogue::PrivateDir scratch;
    if (dir.empty()) {
        dir = scratch.path() + "/catalogue";
    }
    fs::remove_all(dir);

    std::mt19937_64 rng(20050131);
    Vocabulary vocab(rng);
    const std::mt19937_64 rngAtStart = rng;

    // The insert is made runs times, each into a fresh catalogue with the same documents; the
    // fastest run counts (the host is shared), every run is shown. The searches use the last.
    std::unique_ptr<Catalogue> cat;
    std::vector<FolderKey> folders;
    std::vector<std::pair<double, double>> rates; // documents/s wall, CPU
    double insertMs = 0;
    double insertCpuMs = 0;
    double closingMs = 0;
    for (int run = 0; run < runs; ++run) {
        cat.reset();
        fs::remove_all(dir);
        rng = rngAtStart;
        folders.clear();
        cat = Catalogue::create(dir, "BENCH");

        // 100 documents per folder, folders three levels deep.
        const long perFolder = 100;
        auto t0 = Clock::now();
        double cpu0 = cpuMs();
        double genMs = 0;
        {
            kiv::catalogue::Transaction tx(*cat);
            DocumentRecord d;
            d.driveMap = "Bench";
            d.documentType = "Report";
            for (long i = 0; i < docs; ++i) {
                if (i % perFolder == 0) {
                    kivbench::placeDocument(d, i, perFolder);
                    folders.push_back(d.folderKey());
                }
                auto g = Clock::now();
                kivbench::fillDocument(d, i, vocab, rng);
                genMs += msSince(g);
                cat->insertDocument(d);
            }
            tx.commit();
        }
        // The time spent making up the records is not the catalogue's.
        double wallMs = msSince(t0) - genMs;
        double cpuRunMs = cpuMs() - cpu0 - genMs;
        rates.emplace_back(docs / (wallMs / 1000), docs / (cpuRunMs / 1000));
        if (run == 0 || wallMs < insertMs) {
            insertMs = wallMs;
            insertCpuMs = cpuRunMs;
        }
        // After the commit the log is copied into the file on the catalogue's own thread;
        // closing waits for that copy.
        auto c0 = Clock::now();
        cat.reset();
        double closeMs = msSince(c0);
        closingMs = run == 0 ? closeMs : std::min(closingMs, closeMs);
    }
    cat = Catalogue::open(dir);
    std::uintmax_t size = fs::file_size(fs::path(dir) / "kiv.db");
    std::printf("documents inserted: %ld in one transaction, %.2f s wall (%.0f documents/s), %.2f s CPU "
                "(%.0f documents/s), word index included; fastest of %d runs\n",
                docs, insertMs / 1000, docs / (insertMs / 1000), insertCpuMs / 1000, docs / (insertCpuMs / 1000), runs);
    std::printf("  every run, documents/s wall (CPU):");
    for (const auto& [wall, cpu] : rates) {
        std::printf(" %.0f (%.0f)", wall, cpu);
    }
    std::printf("\n");
    std::printf("  closing the catalogue after the inserts: %.2f s (copying the log into the file)\n",
                closingMs / 1000);
    std::printf("catalogue file size: %.1f MB (%.0f bytes per document)\n", size / 1e6,
                static_cast<double>(size) / static_cast<double>(docs));

    // The word index alone, as a plain FTS5 query would use it: the floor under our figures.
    sqlite3* raw = nullptr;
    sqlite3_open_v2((fs::path(dir) / "kiv.db").c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    kiv::catalogue::detail::registerWordIndex(raw);
    auto rawCount = [&](const std::string& match) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT rowid FROM Documents_words WHERE Documents_words MATCH ? LIMIT 200", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        size_t n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
        }
        sqlite3_finalize(st);
        return n;
    };

    auto runSearches = [&](const char* what, const std::vector<std::string>& texts, const char* column,
                           const char* ftsColumn) {
        std::vector<double> wall, cpu, rawWall;
        size_t rows = 0;
        size_t rawRows = 0;
        for (const auto& text : texts) {
            SearchQuery q;
            q.where(Condition::textSearch(column, text));
            q.limit = 200;
            auto t = Clock::now();
            double c = threadCpuMs();
            auto r = cat->searchDocuments(q);
            cpu.push_back(threadCpuMs() - c);
            wall.push_back(msSince(t));
            rows += r.size();
            // The same words as one FTS5 expression over the index alone.
            std::string match;
            for (const auto& term : kiv::catalogue::searchTerms(text)) {
                match += (match.empty() ? "" : " AND ") + std::string(ftsColumn) + " : \"" + term.word + "\"" +
                         (term.prefix ? " *" : "");
            }
            if (!match.empty()) {
                t = Clock::now();
                rawRows += rawCount(match);
                rawWall.push_back(msSince(t));
            }
        }
        report(what, summarise(wall, rows), summarise(cpu, rows));
        if (!rawWall.empty()) {
            Stats s = summarise(rawWall, rawRows);
            std::printf("    plain FTS5 on the same index (rowids only): median %.3f ms   p95 %.3f ms   rows/query "
                        "%zu\n",
                        s.median, s.p95, s.rowsMean);
        }
    };

    std::vector<std::string> twoWord, wordPrefix, prefix3, prefix4, stop;
    auto stem = [](const std::string& w, size_t n) { return w.substr(0, std::min(w.size(), n)) + "*"; };
    for (int i = 0; i < queries; ++i) {
        twoWord.push_back(vocab.searchWord(rng) + " " + vocab.searchWord(rng));
        wordPrefix.push_back(vocab.searchWord(rng) + " " + stem(vocab.searchWord(rng), 4));
        prefix3.push_back(stem(vocab.searchWord(rng), 3));
        prefix4.push_back(stem(vocab.searchWord(rng), 4));
        stop.push_back("the " + vocab.searchWord(rng) + " of");
    }
    for (auto [col, fts] : {std::pair{"Description", "description"}, std::pair{"Title", "title"}}) {
        std::printf("-- word searches in %s, first 200 rows\n", col);
        runSearches("two words", twoWord, col, fts);
        runSearches("a word and a 4-letter prefix", wordPrefix, col, fts);
        runSearches("a 4-letter prefix alone", prefix4, col, fts);
        runSearches("a 3-letter prefix alone", prefix3, col, fts);
        runSearches("a word between stop words", stop, col, fts);
    }
    sqlite3_close(raw);

    std::vector<double> wall, cpu;
    size_t rows = 0;
    std::uniform_int_distribution<size_t> pickFolder(0, folders.size() - 1);
    for (int i = 0; i < queries; ++i) {
        auto t = Clock::now();
        double c = threadCpuMs();
        rows += cat->folderDocuments(folders[pickFolder(rng)]).size();
        cpu.push_back(threadCpuMs() - c);
        wall.push_back(msSince(t));
    }
    std::printf("-- key ranges\n");
    report("a folder's documents", summarise(wall, rows), summarise(cpu, rows));
    return 0;
}
