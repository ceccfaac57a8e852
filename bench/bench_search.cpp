// Search and report benchmark: full-text document searches and three-criterion metadata
// searches over a catalogue of N documents, the time a streamed document search takes to
// deliver its first batch of rows (what the search window shows first), and the folder report of a folder holding
// 10,000 documents (gathering the rows and building the text).
//
//   bench_search [--docs N] [--queries Q] [--dir DIR [--reuse]] [--only TEXT]
//
// --reuse runs the queries on the catalogue a previous run left in DIR; --only runs only the
// measurements whose name holds TEXT.
//
// Defaults: 200,000 documents (make bench); pass --docs 1000000 for the full-size measurement.

#include "bench_util.h"
#include "catalogue/catalogue.h"
#include "catalogue/location.h"
#include "catalogue/settings.h"
#include "reports/folder_report.h"
#include "search/document_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kiv;
using Clock = std::chrono::steady_clock;

namespace {

// Words drawn with a Zipf-like distribution: a few hundred common words and a long tail of
// made-up ones, so that searches meet both frequent and rare words.
struct Words
{
    // Holds the words in order of rank: a word's place in the list alone fixes how often it is
    // drawn. With 30,000 words the first, "report", comes up in about 9% of draws, and the word at
    // rank 51 about one fifty-first as often as that.
    kivbench::ZipfWords zipf;

    explicit Words(std::mt19937_64& rng) : zipf(makeList(rng)) {}

    // Static because it runs in the constructor's initialiser list, before zipf exists. It
    // consumes random numbers, so changing the word count or the syllables also shifts every value
    // drawn afterwards from the same generator.
    static std::vector<std::string> makeList(std::mt19937_64& rng)
    {
        std::vector<std::string> list;
        for (const char* w :
             {"report",    "annual",    "project",   "meeting",   "minutes",  "budget",   "plan",    "review",
              "policy",    "contract",  "invoice",   "proposal",  "summary",  "draft",    "final",   "design",
              "analysis",  "customer",  "service",   "quality",   "safety",   "training", "manual",  "technical",
              "financial", "quarterly", "statement", "agreement", "schedule", "research", "product", "market",
              "sales",     "strategy",  "committee", "board",     "letter",   "memo",     "notes",   "study",
              "survey",    "data",      "results",   "system",    "network",  "software", "office",  "energy",
              "water",     "health",    "the",       "of",        "and",      "to",       "in",      "for",
              "on",        "with",      "from"}) {
            list.emplace_back(w);
        }
        const char* syl[] = {"ka", "ro",  "mi", "te",  "sul", "ven", "dra", "lo",  "pe",  "nik", "ta", "bri", "sto",
                             "ga", "mon", "ri", "del", "fa",  "qui", "zo",  "har", "len", "pra", "vi", "cor", "tes"};
        std::uniform_int_distribution<int> n(2, 4);
        // The upper bound of this distribution is inclusive, hence the minus one: 26 syllables
        // give indexes 0 to 25.
        std::uniform_int_distribution<size_t> s(0, std::size(syl) - 1);
        while (list.size() < 30000) {
            std::string w;
            for (int i = n(rng); i > 0; --i) {
                w += syl[s(rng)];
            }
            // Repeats are kept. There are only 26 * 26 = 676 two-syllable words for roughly ten
            // thousand draws of that length, so many occur several times, and such a word is as
            // frequent as all its ranks together.
            list.push_back(w);
        }
        return list;
    }

    const std::string& pick(std::mt19937_64& rng) const { return zipf.pick(rng); }

    // Draws between minWords and maxWords words, both ends included, so minWords must not exceed
    // maxWords. The separator goes before each word but the first, which leaves no trailing blank
    // in the field.
    std::string sentence(std::mt19937_64& rng, int minWords, int maxWords) const
    {
        int n = std::uniform_int_distribution<int>(minWords, maxWords)(rng);
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += (i ? " " : "") + pick(rng);
        }
        return s;
    }
};

using kivbench::msSince;

// Wall and CPU times of repeated runs.
struct Timings
{
    std::vector<double> wall;
    std::vector<double> cpu;

    // The wall clock starts before the CPU clock and stops after it, so the wall interval encloses
    // the CPU one. The CPU figure covers the calling thread alone: work that f hands to another
    // thread shows up only as wall time. Both samples are stored after f returns, so a run that
    // throws adds to neither list.
    template <class F> void measure(F&& f)
    {
        auto start = Clock::now();
        double c = kivbench::threadCpuMs();
        f();
        cpu.push_back(kivbench::threadCpuMs() - c);
        wall.push_back(msSince(start));
    }
};

// Takes its own copy, because sorting must not disturb the caller's samples, and needs at least
// one sample. For 200 samples the median is index 100, the upper of the two middle ones, and p95
// is index ceil(190) - 1 = 189. For 5 samples they are index 2 and index 4, so p95 is then simply
// the slowest run.
std::pair<double, double> medianP95(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(ms.size() * 0.95)) - 1)]};
}

// rows is the total over all runs, divided here by the number of samples. Wall and CPU times are
// sorted separately, so the two medians on a line may come from different runs.
void report(const char* what, const Timings& t, size_t rows)
{
    auto [median, p95] = medianP95(t.wall);
    auto [cpuMedian, cpuP95] = medianP95(t.cpu);
    std::printf("%-56s median %8.3f ms  p95 %8.3f ms  (CPU median %8.3f  p95 %8.3f)  rows/query %6.1f\n", what, median,
                p95, cpuMedian, cpuP95, static_cast<double>(rows) / static_cast<double>(t.wall.size()));
}

// --only TEXT: only the measurements whose name holds TEXT run (the catalogue is still made).
std::string g_only;

// A plain, case-sensitive substring test; with no --only text every measurement runs.
bool wanted(const char* what)
{
    return g_only.empty() || std::string(what).find(g_only) != std::string::npos;
}

const char* const kTypes[] = {"Report", "Invoice", "Letter", "Memo", "Contract", "Manual", "Minutes", "Plan"};

} // namespace

int main(int argc, char** argv)
{
    // Used only when a catalogue is made; with --reuse the document count is whatever the earlier
    // run stored.
    long docs = 200000;
    int queries = 200;
    std::string dir;
    bool reuse = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes a value matches only when another argument follows it, so a
        // trailing "--docs" falls through to the usage message and exit status 2.
        if (a == "--docs" && i + 1 < argc) {
            docs = std::atol(argv[++i]);
        } else if (a == "--queries" && i + 1 < argc) {
            queries = std::atoi(argv[++i]);
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else if (a == "--reuse") {
            reuse = true;
        } else if (a == "--only" && i + 1 < argc) {
            g_only = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_search [--docs N] [--queries Q] [--dir DIR [--reuse]] [--only TEXT]\n");
            return 2;
        }
    }
    catalogue::PrivateDir scratch;
    if (dir.empty()) {
        dir = scratch.path() + "/catalogue";
    }
    // Asking for reuse where no catalogue exists falls back to making one. This has to be settled
    // before the removal below, which deletes the whole directory, because Catalogue::create
    // refuses a directory that already holds a catalogue.
    reuse = reuse && catalogue::Catalogue::exists(dir);
    if (!reuse) {
        fs::remove_all(dir);
    }

    // The fixed seed gives the same word list on each run. The list is built even with --reuse,
    // since the queries pick from it and must use the words stored in the catalogue by the earlier
    // run.
    std::mt19937_64 rng(20050828);
    Words words(rng);
    const long bigFolder = 10000; // documents of the folder whose report is built
    auto t0 = Clock::now();
    // The block ends the life of the creating connection before the catalogue is opened again for
    // the measurements. The time printed after it therefore includes the commit and the closing.
    if (!reuse) {
        auto cat = catalogue::Catalogue::create(dir, "BENCH");
        // One transaction spans all the inserts; committing each document by itself would make
        // building the catalogue far slower.
        catalogue::Transaction tx(*cat);
        // One record is reused for all documents, so a field keeps its value until it is set
        // again. The folder fields rely on this.
        catalogue::DocumentRecord d;
        d.driveMap = "Bench";
        for (long i = 0; i < docs; ++i) {
            if (i < bigFolder) {
                d.parentFolders = "Archive";
                d.folder = "Big";
            } else if (i % 100 == 0) {
                long f = i / 100;
                d.parentFolders = "Dept" + std::to_string(f % 20) + "\\Project" + std::to_string(f / 20 % 50);
                d.folder = "Batch" + std::to_string(f);
            }
            d.fileName = "doc" + std::to_string(i) + ".pdf";
            d.documentType = kTypes[rng() % std::size(kTypes)];
            d.title = words.sentence(rng, 4, 9);
            d.subject = words.sentence(rng, 1, 3);
            d.category = words.pick(rng);
            d.author = "Author " + words.pick(rng);
            d.description = words.sentence(rng, 12, 40);
            d.keywords = words.pick(rng) + ", " + words.pick(rng) + ", " + words.pick(rng);
            d.xmpData = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><Client>" + words.pick(rng) +
                        "</Client></wyn:metadata>";
            d.fileSize = static_cast<int64_t>(rng() % 50000000);
            // Years run from 2000 to 2007, the same eight that the metadata searches ask for. Days
            // stop at 28, so the date is valid in every month.
            d.filedate = DateTime{2000 + static_cast<int>(rng() % 8),
                                  1 + static_cast<int>(rng() % 12),
                                  1 + static_cast<int>(rng() % 28),
                                  static_cast<int>(rng() % 24),
                                  0,
                                  0,
                                  0};
            cat->insertDocument(d);
        }
        catalogue::FolderRecord f;
        f.driveMap = "Bench";
        f.parentFolders = "Archive";
        f.folder = "Big";
        f.folderTitle = "The big folder";
        cat->insertFolder(f);
        tx.commit();
    }
    if (!reuse) {
        std::printf("catalogue of %ld documents made in %.1f s\n", docs, msSince(t0) / 1000);
    }
    auto cat = catalogue::Catalogue::open(dir);

    // Two mid-frequency words, as a person would type them; a third of them with a prefix.
    // Queries draw from their own generator, so that they are the same with --reuse.
    std::mt19937_64 qrng(19991231);
    std::vector<std::string> texts;
    // Indexes into the ranked list: skipping the first 8 leaves out the most frequent words, and
    // stopping at 400 avoids the rare tail. The range covers 51 of the real words and 342 made-up
    // ones.
    std::uniform_int_distribution<size_t> mid(8, 400);
    for (int i = 0; i < queries; ++i) {
        std::string t = words.zipf.words()[mid(qrng)] + " " + words.zipf.words()[mid(qrng)];
        // Queries 0, 3, 6 and so on get a third term cut to four letters, for example "policy" as
        // "poli*". A shorter word is kept whole, as "the*".
        if (i % 3 == 0) {
            t += " " + words.zipf.words()[mid(qrng)].substr(0, 4) + "*";
        }
        texts.push_back(t);
    }
    auto fullText = [&](const char* what, const search::SearchOptions& o) {
        if (!wanted(what)) {
            return;
        }
        Timings times;
        size_t rows = 0;
        for (const auto& t : texts) {
            // Building the search from the typed text is inside the timed part here, whereas the
            // streamed measurements further down receive searches built beforehand.
            times.measure(
                [&] { rows += search::runDocumentSearch(*cat, search::documentFullTextSearch(t), o).size(); });
        }
        report(what, times, rows);
    };
    search::SearchOptions first100;
    first100.limit = 100;
    first100.orderByKey = false;
    fullText("full-text search, first 100 rows", first100);
    // Copied from first100 so that the limit of 100 stays and the order is the only difference
    // between the two measurements.
    search::SearchOptions keyOrder = first100;
    keyOrder.orderByKey = true;
    fullText("full-text search, 100 rows in key order", keyOrder);

    // Title words, document type and a one-year date range.
    auto metadataSearch = [&](const char* what, const search::SearchOptions& o) {
        if (!wanted(what)) {
            return;
        }
        Timings times;
        size_t rows = 0;
        for (int i = 0; i < queries; ++i) {
            search::DocumentCriteria c;
            // Titles are drawn from qrng as the measurement runs, so the two calls below search
            // for different titles. A measurement skipped by --only draws nothing, which changes
            // the titles of those after it.
            c.title = words.zipf.words()[mid(qrng)];
            // Type and year both cycle with period 8 and so stay paired: queries 1 and 9 both ask
            // for an Invoice of 2001.
            c.documentType = kTypes[i % std::size(kTypes)];
            int year = 2000 + i % 8;
            // For i = 3 this gives ">='2003-01-01',<='2003-12-31'". No generated document is dated
            // after the 28th of a month, so how the last day's hours compare does not affect the
            // rows found.
            c.fileDate = ">='" + std::to_string(year) + "-01-01',<='" + std::to_string(year) + "-12-31'";
            times.measure(
                [&] { rows += search::runDocumentSearch(*cat, search::documentMetadataSearch(c), o).size(); });
        }
        report(what, times, rows);
    };
    metadataSearch("metadata search (title, type, date), first 100 rows", first100);
    metadataSearch("metadata search (title, type, date), all rows", search::SearchOptions{});

    // The streamed search as the search window runs it: the time from the start of the search to
    // its first batch of rows; the sink stops the search there.
    auto firstBatch = [&](const char* what, const std::vector<search::DocumentSearch>& searches,
                          const search::SearchOptions& o) {
        if (!wanted(what)) {
            return;
        }
        Timings times;
        size_t rows = 0;
        for (const auto& built : searches) {
            times.measure([&] {
                search::streamDocumentSearch(
                    *cat, built,
                    [&](std::vector<catalogue::DocumentRecord>& batch) {
                        // Only the first batch is counted, so rows/query in this report is a batch
                        // size and not the number of matches.
                        rows += batch.size();
                        return false;
                    },
                    o);
            });
        }
        report(what, times, rows);
    };
    std::vector<search::DocumentSearch> fullTextSearches;
    for (const auto& t : texts) {
        fullTextSearches.push_back(search::documentFullTextSearch(t));
    }
    // Unlike the metadata searches above, these carry no date range, so their times are not
    // directly comparable.
    std::vector<search::DocumentSearch> metadataSearches;
    for (int i = 0; i < queries; ++i) {
        search::DocumentCriteria c;
        c.title = words.zipf.words()[mid(qrng)];
        c.documentType = kTypes[i % std::size(kTypes)];
        metadataSearches.push_back(search::documentMetadataSearch(c));
    }
    search::SearchOptions windowOrder; // the window lists the rows in key order
    search::SearchOptions foundOrder;
    foundOrder.orderByKey = false;
    firstBatch("streamed full-text, first batch, key order", fullTextSearches, windowOrder);
    firstBatch("streamed full-text, first batch, found order", fullTextSearches, foundOrder);
    firstBatch("streamed metadata (title, type), first batch, key order", metadataSearches, windowOrder);
    firstBatch("streamed metadata (title, type), first batch, found order", metadataSearches, foundOrder);
    // The most frequent words: the first batch against the whole result list.
    std::vector<search::DocumentSearch> common;
    // Just five searches, so the median is the third fastest and the p95 is the slowest.
    for (const char* w : {"report", "annual", "project", "meeting", "the"}) {
        common.push_back(search::documentFullTextSearch(w));
    }
    firstBatch("streamed full-text of a frequent word, first batch", common, windowOrder);
    if (wanted("full-text of a frequent word, every row")) {
        Timings times;
        size_t rows = 0;
        for (const auto& built : common) {
            times.measure([&] { rows += search::runDocumentSearch(*cat, built).size(); });
        }
        report("full-text of a frequent word, every row", times, rows);
    }

    catalogue::UserSettings settings;
    for (bool withMetadata : {false, true}) {
        // Tested against this fixed text, because the printed name contains the report size, known
        // only after the runs. An --only text such as "with metadata" therefore does not select
        // it.
        if (!wanted("folder report")) {
            continue;
        }
        Timings times;
        size_t bytes = 0;
        for (int i = 0; i < 5; ++i) {
            times.measure([&] {
                // The three names must match the drive map, parent folders and folder given to the
                // first documents above, including those stored by an earlier run. Gathering the
                // rows and building the text are timed together.
                auto data = reports::folderReportData(*cat, {"Bench", "Archive", "Big"}, settings, false, withMetadata,
                                                      Locale::iso());
                bytes = reports::buildFolderReport(data, withMetadata, reports::ReportContext::current()).size();
            });
        }
        char what[96];
        std::snprintf(what, sizeof what, "folder report of %ld documents%s (%zu KB)", bigFolder,
                      withMetadata ? " with metadata" : "", bytes / 1024);
        // Multiplied by the number of runs because report divides by it again: 50,000 / 5 prints
        // 10,000 rows.
        report(what, times, static_cast<size_t>(bigFolder) * times.wall.size());
    }
    return 0;
}
