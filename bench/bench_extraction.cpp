// Metadata extraction and thumbnails on the benchmark corpus: PDF XMP per file, and thumbnails per
// image compared with vipsthumbnail run in batch over the same images.

#include "corpus.h"
#include "population/listing.h"
#include "population/pdf_metadata.h"
#include "thumbnails/thumbnail.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <filesystem>

namespace fs = std::filesystem;
using namespace kiv;

namespace {

constexpr size_t kPdfs = 500;
constexpr size_t kImages = 200;
// Used for makeThumbnail and for vipsthumbnail's -s alike, so both sides make thumbnails of the
// same size.
constexpr int kLimit = 150;

struct Files
{
    std::vector<std::string> pdfs;
    std::vector<std::string> images; // up to 1 megapixel each
    std::string bigJpeg;             // 12 megapixels
    std::string outDir;
};

// The lists are built on the first call and then kept. Benchmarks call this before their timed
// loop, so the listing and the making of the big image are not measured.
const Files& files()
{
    static Files f = [] {
        Files f;
        std::string dir = kivbench::corpus(20000);
        for (const auto& e : population::listFiles(dir, {.recurse = true, .includeHidden = false}).entries) {
            if (e.isFolder) {
                continue;
            }
            std::string lower = e.path;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            // The length test comes first because size() - 4 would wrap around for a shorter path.
            // The comparison uses the lowered copy, so "A.PDF" counts too, but the path is stored
            // as listed.
            if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".pdf") == 0 && f.pdfs.size() < kPdfs) {
                f.pdfs.push_back(e.path);
            } else if (thumbnails::isThumbnailFile(e.path) && f.images.size() < kImages) {
                f.images.push_back(e.path);
            }
        }
        f.outDir = std::string(KIV_BENCH_DATA) + "/thumbs";
        fs::create_directories(f.outDir);
        f.bigJpeg = std::string(KIV_BENCH_DATA) + "/big-12mp.jpg";
        // Made once and kept for later runs: 4000 x 3000 pixels of noise, written in vips' own
        // format, then saved as a JPEG of quality 85.
        if (!fs::exists(f.bigJpeg)) {
            std::string raw = std::string(KIV_BENCH_DATA) + "/big-12mp.v";
            kivbench::run({"vips", "gaussnoise", raw, "4000", "3000"});
            kivbench::run({"vips", "copy", raw, f.bigJpeg + "[Q=85]"});
            fs::remove(raw);
        }
        return f;
    }();
    return f;
}

void BM_ReadPdfXmp(benchmark::State& state)
{
    const auto& pdfs = files().pdfs;
    size_t i = 0;
    size_t read = 0;
    for (auto _ : state) {
        population::PdfValues pdf;
        population::DublinCoreValues dc;
        // The comparison adds 1 for a packet that was read and 0 otherwise, so the "read" counter
        // below is a share: 0.9 means nine reads in ten succeeded. The index wraps around, which
        // needs at least one PDF.
        read += population::readPdfXmp(pdfs[i++ % pdfs.size()], pdf, dc).status == population::XmpStatus::Read;
        benchmark::DoNotOptimize(dc);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["read"] = static_cast<double>(read) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadPdfXmp)->Unit(benchmark::kMicrosecond);

void BM_MakeThumbnail(benchmark::State& state)
{
    const auto& images = files().images;
    size_t i = 0;
    for (auto _ : state) {
        // Goes round the images in turn: with 200 images, iteration 201 takes the first again, so
        // the time is an average over different files.
        auto t = thumbnails::makeThumbnail(images[i++ % images.size()], kLimit);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeThumbnail)->Unit(benchmark::kMillisecond);

// vipsthumbnail over all images in one process; the time is per image.
void BM_VipsThumbnailBatch(benchmark::State& state)
{
    const auto& f = files();
    // vipsthumbnail puts each input's base name in place of %s, so the outputs land in outDir and
    // not beside the corpus files.
    std::vector<std::string> argv = {"vipsthumbnail", "-s", std::to_string(kLimit), "-o", f.outDir + "/%s.jpg[Q=25]"};
    argv.insert(argv.end(), f.images.begin(), f.images.end());
    for (auto _ : state) {
        double seconds = kivbench::timeRun(argv);
        // One iteration is a whole batch, start-up included: 4 s for 200 images is reported as 20
        // ms.
        state.SetIterationTime(seconds / static_cast<double>(f.images.size()));
    }
    // Each iteration's time is already that of one image, so counting one item per iteration gives
    // images per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VipsThumbnailBatch)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_MakeThumbnail12MP(benchmark::State& state)
{
    const auto& f = files();
    for (auto _ : state) {
        auto t = thumbnails::makeThumbnail(f.bigJpeg, kLimit);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeThumbnail12MP)->Unit(benchmark::kMillisecond);

void BM_VipsThumbnailBatch12MP(benchmark::State& state)
{
    const auto& f = files();
    // The same file is passed ten times to spread the process start-up over several images. The
    // copies share one output name, so each overwrites the last.
    constexpr int kCopies = 10;
    std::vector<std::string> argv = {"vipsthumbnail", "-s", std::to_string(kLimit), "-o", f.outDir + "/%s.jpg[Q=25]"};
    for (int i = 0; i < kCopies; ++i) {
        argv.push_back(f.bigJpeg);
    }
    for (auto _ : state) {
        state.SetIterationTime(kivbench::timeRun(argv) / kCopies);
    }
    state.SetItemsProcessed(state.iterations());
}
// The work happens in a child process, so the measured wall time is handed over by hand. Three
// iterations mean three batches, or thirty thumbnails.
BENCHMARK(BM_VipsThumbnailBatch12MP)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
