// Catalogue store benchmark: bulk insert of documents with realistic titles and descriptions
// (word index included), then latencies of word searches and of a folder's key-range listing.
//
//   bench_catalogue [--docs N] [--dir DIR] [--queries Q]
//
// Defaults: 200,000 documents in a fresh temporary catalogue, 200 queries per kind.

#include "catalogue/catalogue.h"
#include "catalogue/location.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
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

// Words of document titles and descriptions: a few hundred common English words (stop words
// among them) and a long tail of generated words, drawn with a Zipf-like distribution.
struct Vocabulary
{
    std::vector<std::string> words;
    std::vector<double> cumulative;

    explicit Vocabulary(std::mt19937_64& rng)
    {
        const char* common[] = {
            "the",       "of",        "and",       "to",        "in",       "for",      "on",        "report",
            "annual",    "project",   "meeting",   "minutes",   "budget",   "plan",     "review",    "policy",
            "contract",  "invoice",   "proposal",  "summary",   "draft",    "final",    "design",    "analysis",
            "customer",  "service",   "quality",   "safety",    "training", "manual",   "technical", "financial",
            "quarterly", "statement", "agreement", "schedule",  "research", "product",  "market",    "sales",
            "strategy",  "committee", "board",     "letter",    "memo",     "notes",    "study",     "survey",
            "data",      "results",   "system",    "network",   "software", "hardware", "office",    "building",
            "energy",    "water",     "health",    "education", "legal",    "audit",    "risk",      "management",
            "is",        "a",         "with",      "from",      "this",     "that",     "by",        "at",
            "an",        "be",        "will",      "was",       "which",    "new",      "our",       "all"};
        for (const char* w : common) {
            words.emplace_back(w);
        }
        const char* syl[] = {"ka", "ro",  "mi", "te",  "sul", "ven", "dra", "lo",  "pe",  "nik", "ta", "bri", "sto",
                             "ga", "mon", "ri", "del", "fa",  "qui", "zo",  "har", "len", "pra", "vi", "cor", "tes"};
        std::uniform_int_distribution<int> n(2, 4);
        std::uniform_int_distribution<size_t> s(0, std::size(syl) - 1);
        while (words.size() < 30000) {
            std::string w;
            for (int i = n(rng); i > 0; --i) {
                w += syl[s(rng)];
            }
            words.push_back(w);
        }
        double sum = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            sum += 1.0 / std::pow(static_cast<double>(i + 1), 1.0);
            cumulative.push_back(sum);
        }
        for (double& c : cumulative) {
            c /= sum;
        }
    }

    const std::string& pick(std::mt19937_64& rng) const
    {
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        size_t i = std::lower_bound(cumulative.begin(), cumulative.end(), u) - cumulative.begin();
        return words[std::min(i, words.size() - 1)];
    }

    std::string sentence(std::mt19937_64& rng, int minWords, int maxWords, bool capital) const
    {
        int n = std::uniform_int_distribution<int>(minWords, maxWords)(rng);
        std::string s;
        for (int i = 0; i < n; ++i) {
            std::string w = pick(rng);
            if (capital && (i == 0 || (rng() % 3) == 0)) {
                w[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
            }
            s += (i ? " " : "") + w;
        }
        return s;
    }
};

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

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void report(const char* what, const Stats& s)
{
    std::printf("%-34s median %8.3f ms   p95 %8.3f ms   mean %8.3f ms   rows/query %zu\n", what, s.median, s.p95,
                s.mean, s.rowsMean);
}

} // namespace

int main(int argc, char** argv)
{
    long docs = 200000;
    int queries = 200;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--docs" && i + 1 < argc) {
            docs = std::atol(argv[++i]);
        } else if (a == "--queries" && i + 1 < argc) {
            queries = std::atoi(argv[++i]);
        } else if (a == "--dir" && i + 1 < argc) {
            dir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_catalogue [--docs N] [--queries Q] [--dir DIR]\n");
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
    auto cat = Catalogue::create(dir, "BENCH");

    // 100 documents per folder, folders three levels deep.
    const long perFolder = 100;
    std::vector<FolderKey> folders;
    auto t0 = Clock::now();
    double cpu0 = cpuMs();
    double genMs = 0;
    {
        Catalogue::Transaction tx(*cat);
        DocumentRecord d;
        d.driveMap = "Bench";
        d.documentType = "Report";
        d.status = "Unchecked";
        for (long i = 0; i < docs; ++i) {
            if (i % perFolder == 0) {
                long f = i / perFolder;
                d.parentFolders = "Dept" + std::to_string(f % 20) + "\\Project" + std::to_string(f / 20 % 50);
                d.folder = "Batch" + std::to_string(f);
                folders.push_back(d.folderKey());
            }
            auto g = Clock::now();
            d.fileName = "doc" + std::to_string(i) + ".pdf";
            d.title = vocab.sentence(rng, 4, 9, true);
            d.description = vocab.sentence(rng, 12, 40, false) + ".";
            d.keywords = vocab.pick(rng) + ", " + vocab.pick(rng) + ", " + vocab.pick(rng);
            d.author = "Author " + vocab.pick(rng);
            d.fileSize = static_cast<int64_t>(rng() % 5000000);
            d.noOfPages = static_cast<int64_t>(rng() % 200);
            d.filedate = kiv::DateTime{2005, 1 + static_cast<int>(i % 12), 1 + static_cast<int>(i % 28), 10, 0, 0, 0};
            genMs += msSince(g);
            cat->insertDocument(d);
        }
        tx.commit();
    }
    // The time spent making up the records is not the catalogue's.
    double insertMs = msSince(t0) - genMs;
    double insertCpuMs = cpuMs() - cpu0 - genMs;
    cat.reset();
    cat = Catalogue::open(dir); // a clean reopen checkpoints the WAL
    std::uintmax_t size = fs::file_size(fs::path(dir) / "kiv.db");
    std::printf("documents inserted: %ld in one transaction, %.2f s wall (%.0f documents/s), %.2f s CPU "
                "(%.0f documents/s), word index included\n",
                docs, insertMs / 1000, docs / (insertMs / 1000), insertCpuMs / 1000, docs / (insertCpuMs / 1000));
    std::printf("catalogue file size: %.1f MB (%.0f bytes per document)\n", size / 1e6,
                static_cast<double>(size) / static_cast<double>(docs));

    auto runSearches = [&](const char* what, const std::vector<std::string>& texts, const char* column) {
        std::vector<double> ms;
        size_t rows = 0;
        for (const auto& text : texts) {
            SearchQuery q;
            q.where(Condition::textSearch(column, text));
            q.limit = 200;
            auto t = Clock::now();
            auto r = cat->searchDocuments(q);
            ms.push_back(msSince(t));
            rows += r.size();
        }
        report(what, summarise(ms, rows));
    };

    // Two mid-frequency words, as a person would search them.
    std::vector<std::string> twoWord;
    std::vector<std::string> prefix;
    std::vector<std::string> stop;
    std::uniform_int_distribution<size_t> mid(7, 400);
    for (int i = 0; i < queries; ++i) {
        twoWord.push_back(vocab.words[mid(rng)] + " " + vocab.words[mid(rng)]);
        const std::string& w = vocab.words[std::uniform_int_distribution<size_t>(7, 3000)(rng)];
        prefix.push_back(vocab.words[mid(rng)] + " " + w.substr(0, std::min<size_t>(w.size(), 4)) + "*");
        stop.push_back("the " + vocab.words[mid(rng)] + " of");
    }
    for (const char* col : {"Description", "Title"}) {
        std::printf("-- searches in %s (first 200 rows)\n", col);
        runSearches("two-word search", twoWord, col);
        runSearches("word and prefix search", prefix, col);
        runSearches("search with stop words", stop, col);
    }
    {
        std::vector<std::string> single;
        for (int i = 0; i < queries; ++i) {
            const std::string& w = vocab.words[std::uniform_int_distribution<size_t>(7, 3000)(rng)];
            single.push_back(w.substr(0, std::min<size_t>(w.size(), 3)) + "*");
        }
        std::printf("-- prefix word alone in Description (first 200 rows)\n");
        runSearches("prefix-only search", single, "Description");
    }

    std::vector<double> ms;
    size_t rows = 0;
    std::uniform_int_distribution<size_t> pickFolder(0, folders.size() - 1);
    for (int i = 0; i < queries; ++i) {
        auto t = Clock::now();
        rows += cat->folderDocuments(folders[pickFolder(rng)]).size();
        ms.push_back(msSince(t));
    }
    report("folder key-range listing", summarise(ms, rows));
    return 0;
}
