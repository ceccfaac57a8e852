// Report and XML building append and replace thousands of small pieces: these keep the
// string library's hot paths honest.

#include "util/datetime.h"
#include "util/strings.h"

#include <benchmark/benchmark.h>

namespace {

// Each piece is 48 bytes long and holds a single "&", so 10,000 pieces make 480,000 bytes.
std::string makeText(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += "Annual report & accounts <draft> for the Board; ";
    }
    return s;
}

void BM_ReplaceAllGrowing(benchmark::State& state)
{
    // Built outside the loop, so it is not timed. Each "&" grows by four bytes, turning 480,000
    // bytes into 520,000; a byte rate that drops from the small size to the large one shows a cost
    // rising faster than the length.
    std::string text = makeText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kiv::str::replaceAll("&", "&amp;", text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReplaceAllGrowing)->Arg(100)->Arg(10000);

void BM_PosTextFrom(benchmark::State& state)
{
    // The word sits at the very end and in the other case, so the search must pass 480,000 bytes
    // before it can match.
    std::string text = makeText(10000) + "NEEDLE";
    for (auto _ : state) {
        benchmark::DoNotOptimize(kiv::str::posTextFrom("needle", text, 1));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PosTextFrom);

void BM_SplitWords(benchmark::State& state)
{
    std::string text = makeText(1000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kiv::str::splitWords(text));
    }
}
BENCHMARK(BM_SplitWords);

void BM_FormatDateTime(benchmark::State& state)
{
    kiv::DateTime d{2005, 3, 7, 15, 4, 9, 45};
    auto loc = kiv::Locale::iso();
    for (auto _ : state) {
        benchmark::DoNotOptimize(kiv::formatDateTime("dd-mmm-yy hh:nn am/pm", d, loc));
    }
}
BENCHMARK(BM_FormatDateTime);

} // namespace
