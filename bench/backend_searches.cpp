// bench_backends, part 2: the same word searches on both backends, timed to the first batch of
// rows and to the last row; the backends must give the same rows.

#include "backend_bench.h"
#include "search/document_search.h"

#include <cstdio>
#include <stdexcept>

namespace kivbench {

namespace {

using kiv::catalogue::DocumentRecord;
using kiv::catalogue::SearchQuery;

// The first chars characters of a word (UTF-8), and an asterisk.
std::string prefixOf(const std::string& word, size_t chars)
{
    size_t end = 0;
    for (size_t n = 0; end < word.size() && n < chars; ++n) {
        do {
            ++end;
        } while (end < word.size() && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80);
    }
    return word.substr(0, end) + "*";
}

struct SearchKind
{
    const char* name;
    std::vector<std::string> texts;
};

// Frequent words are among the 80 most frequent (each in several percent of the documents), rare
// ones in the long tail (each in a few hundredths of a percent); the first 19 are stop words and
// very short words, which a person does not search for.
std::vector<SearchKind> searchKinds(const Vocabulary& vocab, int queries)
{
    std::mt19937_64 rng(19991231);
    std::vector<SearchKind> kinds{
        {"two frequent words", {}}, {"two rare words", {}}, {"a frequent prefix", {}}, {"a rare prefix", {}}};
    for (int i = 0; i < queries; ++i) {
        kinds[0].texts.push_back(vocab.wordOfRank(rng, 19, 80) + " " + vocab.wordOfRank(rng, 19, 80));
        kinds[1].texts.push_back(vocab.wordOfRank(rng, 300, 3000) + " " + vocab.wordOfRank(rng, 300, 3000));
        kinds[2].texts.push_back(prefixOf(vocab.wordOfRank(rng, 19, 80), 3));
        kinds[3].texts.push_back(prefixOf(vocab.wordOfRank(rng, 3000, 30000), 6));
    }
    return kinds;
}

// One run of a search: its time, the rows it gave, and the file names of the first batch.
struct Run
{
    double ms = 0;
    int64_t rows = 0;
    std::vector<std::string> names;
};

// Runs query until batch rows have come (0: every row).
Run runSearch(const kiv::catalogue::Store& store, const SearchQuery& query, size_t batch)
{
    Run run;
    auto t0 = Clock::now();
    store.forEachDocument(query, [&](const DocumentRecord& d) {
        ++run.rows;
        if (batch > 0) {
            run.names.push_back(d.fileName);
        }
        return batch == 0 || run.names.size() < batch;
    });
    run.ms = msSince(t0);
    return run;
}

// The three measurements of each search.
struct Measure
{
    const char* name;
    bool orderByKey;
    bool firstBatchOnly;
};

constexpr Measure kMeasures[] = {
    {"first batch, key order", true, true},
    {"first batch, found order", false, true},
    {"every row, found order", false, false},
};

void checkSameRows(const Run& a, const Run& b, const Measure& m, const std::string& text)
{
    if (a.rows != b.rows || a.names != b.names) {
        throw std::runtime_error("the backends disagree on \"" + text + "\" (" + m.name + "): SQLite gave " +
                                 std::to_string(a.rows) + " rows, PostgreSQL " + std::to_string(b.rows) +
                                 (a.rows == b.rows ? " but other ones" : ""));
    }
}

// The times of one measurement of one kind, per backend, and the rows of all its searches.
struct Line
{
    std::vector<double> ms[2];
    int64_t rows = 0;
};

std::string timesText(const std::vector<double>& ms)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.2f (%7.2f-%8.2f)", percentile(ms, 0.5), percentile(ms, 0.1),
                  percentile(ms, 0.9));
    return buf;
}

} // namespace

void reportSearches(const std::vector<Backend>& backends, const Vocabulary& vocab, long docs, int queries)
{
    std::printf("-- 2. searches at %ld documents: the search window's full-text search (six columns), %d queries "
                "of each kind, first batch %zu rows\n",
                docs, queries, kiv::search::BatchSizes{}.first);
    std::printf("  %-44s %-29s %-29s %9s %10s\n", "ms: median (p10-p90)", "SQLite", "PostgreSQL", "PG/SQLite",
                "rows/query");
    int met = 0;
    int lines = 0;
    double worst = 0;
    for (const auto& kind : searchKinds(vocab, queries)) {
        for (const auto& m : kMeasures) {
            Line line;
            for (const auto& text : kind.texts) {
                SearchQuery q = kiv::search::documentFullTextSearch(text).query;
                q.orderByKey = m.orderByKey;
                const size_t batch = m.firstBatchOnly ? kiv::search::BatchSizes{}.first : 0;
                Run sqlite = runSearch(*backends[0].store, q, batch);
                Run pg = runSearch(*backends[1].store, q, batch);
                checkSameRows(sqlite, pg, m, text);
                line.ms[0].push_back(sqlite.ms);
                line.ms[1].push_back(pg.ms);
                line.rows += sqlite.rows;
            }
            const double ratio = percentile(line.ms[1], 0.5) / percentile(line.ms[0], 0.5);
            std::printf("  %-19s %-24s %s %s %8.1fx %10.0f\n", kind.name, m.name, timesText(line.ms[0]).c_str(),
                        timesText(line.ms[1]).c_str(), ratio, static_cast<double>(line.rows) / queries);
            ++lines;
            met += ratio <= 3 ? 1 : 0;
            worst = std::max(worst, ratio);
        }
    }
    std::printf("  PostgreSQL within 3x of SQLite (median) in %d of %d lines, worst %.1fx (target: all: %s); load %s\n",
                met, lines, worst, met == lines ? "met" : "MISSED", loadAverage().c_str());
}

} // namespace kivbench
