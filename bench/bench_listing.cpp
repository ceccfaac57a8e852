// Listing a folder tree compared with `find DIR -printf '%s %T@ %p\n'` over the same tree, in the
// same run, on a warm cache. The counter vs_find is the listing's time divided by find's.

#include "corpus.h"
#include "population/listing.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace kiv;

namespace {

const std::string& tree()
{
    static const std::string dir = kivbench::corpus(20000);
    return dir;
}

// Distinct entries of the tree (find prints each once; the listing prints folders twice).
size_t treeEntries()
{
    static const size_t n = [] {
        population::Listing l = population::listFiles(tree(), {.includeHidden = true});
        size_t folders = std::count_if(l.entries.begin(), l.entries.end(), [](const auto& e) { return e.isFolder; });
        return l.entries.size() - folders / 2 + 1; // + the root, which find prints too
    }();
    return n;
}

double findSeconds()
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        best = std::min(best, kivbench::timeRun({"find", tree(), "-printf", "%s %T@ %p\\n"}));
    }
    return best;
}

void BM_ListFiles(benchmark::State& state)
{
    size_t entries = treeEntries();
    double find = findSeconds();
    double best = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        population::Listing l = population::listFiles(tree(), {.includeHidden = true});
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(l);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["us_per_entry"] = best * 1e6 / static_cast<double>(entries);
    state.counters["find_us_per_entry"] = find * 1e6 / static_cast<double>(entries);
    state.counters["vs_find"] = best / find;
}
BENCHMARK(BM_ListFiles)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FindPrintf(benchmark::State& state)
{
    size_t entries = treeEntries();
    for (auto _ : state) {
        state.SetIterationTime(kivbench::timeRun({"find", tree(), "-printf", "%s %T@ %p\\n"}));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * entries));
}
BENCHMARK(BM_FindPrintf)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
