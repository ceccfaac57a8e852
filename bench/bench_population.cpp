// Population of whole trees compared in the same run with `find DIR -printf '%s %T@ %p\n'` over
// the same tree on a warm cache: the first population (no XMP, no thumbnails) and the
// re-population of the unchanged tree, as times, entries per second and ratios to find. Then,
// on a sample of the tree, populations that read PDF XMP packets and that make thumbnails,
// per file, with vipsthumbnail in batch over the same images.
//
//   bench_population            the 20,000-file tree
//   KIV_BENCH_LARGE=1 ...       also the 200,000-file tree (its first generation takes long)
//   KIV_BENCH_LARGE=only ...    the 200,000-file tree alone

#include "catalogue/catalogue.h"
#include "corpus.h"
#include "population/listing.h"
#include "population/population_run.h"
#include "population/skip_rules.h"
#include "thumbnails/thumbnail.h"
#include "util/strings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace kiv;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Wall and CPU (user + system) seconds of a piece of work.
struct Times
{
    double wall = 1e9;
    double cpu = 1e9;
    void keepBest(const Times& t)
    {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

double cpuSeconds(const rusage& r)
{
    return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
           static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

double processCpu()
{
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

// find over the tree, output to /dev/null: best of three after a run that warms the cache.
Times findTimes(const std::string& tree)
{
    std::vector<std::string> argv = {"find", tree, "-printf", "%s %T@ %p\\n"};
    Times best;
    for (int i = 0; i < 4; ++i) {
        std::vector<char*> args;
        for (auto& a : argv) {
            args.push_back(a.data());
        }
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        auto t0 = Clock::now();
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "find", &actions, nullptr, args.data(), environ) != 0) {
            throw std::runtime_error("cannot run find");
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        rusage r{};
        ::wait4(pid, &status, 0, &r);
        if (i > 0) {
            best.keepBest({seconds(t0), cpuSeconds(r)});
        }
    }
    return best;
}

// A fresh catalogue in the build tree with the drive map D on root.
std::unique_ptr<catalogue::Catalogue> freshCatalogue(const std::string& name, const std::string& root)
{
    std::string dir = std::string(KIV_BENCH_DATA) + "/catalogue-" + name;
    fs::remove_all(dir);
    auto cat = catalogue::Catalogue::create(dir, "bench");
    cat->insertDriveMap({"D", root, {}});
    return cat;
}

population::PopulationResult populate(catalogue::Catalogue& cat, const std::string& root, bool xmp, bool thumbnails,
                                      Times& taken)
{
    population::PopulationInputs in;
    in.driveMap = "D";
    in.folderPath = root;
    in.retrieveXmp = xmp;
    in.thumbnails = {thumbnails, 150};
    population::PopulationRun run(cat, in);
    if (!run.prepare()) {
        throw std::runtime_error("prepare failed");
    }
    auto t0 = Clock::now();
    double c0 = processCpu();
    population::PopulationResult r = run.execute();
    taken = {seconds(t0), processCpu() - c0};
    if (r.status != population::RunStatus::Completed) {
        throw std::runtime_error("population failed: " + r.error);
    }
    return r;
}

void benchTree(int files)
{
    std::string tree = kivbench::corpus(files);
    population::Listing listing = population::listFiles(tree, {.includeHidden = true});
    size_t folders = std::count_if(listing.entries.begin(), listing.entries.end(), [](auto& e) { return e.isFolder; });
    size_t entries = listing.entries.size() - folders / 2 + 1; // as find prints them: each once, the root too

    Times find = findTimes(tree);
    // The first population, best of three into fresh catalogues, as find's time is the best of three.
    // The run ends with its commit; the log is then copied into the catalogue file on the
    // catalogue's own thread. Closing the catalogue waits for that copy: its time is shown too.
    std::unique_ptr<catalogue::Catalogue> cat;
    Times first;
    double closing = 1e9;
    population::PopulationResult r;
    for (int i = 0; i < 3; ++i) {
        cat = freshCatalogue(std::to_string(files), tree);
        Times t;
        r = populate(*cat, tree, false, false, t);
        first.keepBest(t);
        auto t0 = Clock::now();
        cat.reset();
        closing = std::min(closing, seconds(t0));
    }
    cat = catalogue::Catalogue::open(std::string(KIV_BENCH_DATA) + "/catalogue-" + std::to_string(files));
    Times again;
    for (int i = 0; i < 3; ++i) {
        Times t;
        population::PopulationResult r2 = populate(*cat, tree, false, false, t);
        if (r2.stats.documentsAdded + r2.stats.documentsRefreshed + r2.stats.foldersAdded != 0) {
            throw std::runtime_error("the unchanged tree was written again");
        }
        again.keepBest(t);
    }
    double n = static_cast<double>(entries);
    std::printf("tree of %d files: %zu entries (%lld documents, %lld folders); find %.3f s wall, %.3f s CPU "
                "(%.2f us/entry)\n",
                files, entries, static_cast<long long>(r.stats.documentsAdded),
                static_cast<long long>(r.stats.foldersAdded), find.wall, find.cpu, find.wall * 1e6 / n);
    std::printf("  first population   %.3f s wall %8.0f entries/s  %.2f x find | CPU %.3f s, %.2f x find's\n",
                first.wall, n / first.wall, first.wall / find.wall, first.cpu, first.cpu / find.cpu);
    std::printf("  closing the catalogue after it %.3f s (copying the log into the file)\n", closing);
    std::printf("  unchanged re-run   %.3f s wall %8.0f entries/s  %.2f x find | CPU %.3f s, %.2f x find's\n",
                again.wall, n / again.wall, again.wall / find.wall, again.cpu, again.cpu / find.cpu);
    std::fflush(stdout);
}

// A folder of hard links to the first files of the corpus that match, so that one population
// run reads just them.
std::vector<std::string> sample(const std::string& tree, const std::string& dir, size_t count,
                                bool (*match)(const std::string&))
{
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<std::string> out;
    for (const auto& e : population::listFiles(tree).entries) {
        if (out.size() >= count) {
            break;
        }
        std::string name = e.path.substr(e.path.rfind('/') + 1);
        if (e.isFolder || !match(name) || population::hasTempMarker(name)) {
            continue;
        }
        std::string link = fmt::format("{}/{:04d}-{}", dir, out.size(), name);
        fs::create_hard_link(e.path, link);
        out.push_back(link);
    }
    return out;
}

void benchExtraction()
{
    std::string tree = kivbench::corpus(20000);
    std::string pdfDir = std::string(KIV_BENCH_DATA) + "/sample-pdf";
    auto pdfs = sample(tree, pdfDir, 1000,
                       [](const std::string& n) { return str::sameTextStr(population::fileExtension(n), ".pdf"); });
    Times without;
    Times with;
    {
        auto cat = freshCatalogue("pdf", pdfDir);
        populate(*cat, pdfDir, false, false, without);
    }
    {
        auto cat = freshCatalogue("pdf", pdfDir);
        populate(*cat, pdfDir, true, false, with);
    }
    std::printf("PDF XMP: %zu small PDFs, population %.3f s with XMP, %.3f s without: %.3f ms per PDF for XMP\n",
                pdfs.size(), with.wall, without.wall,
                (with.wall - without.wall) * 1e3 / static_cast<double>(pdfs.size()));

    std::string imgDir = std::string(KIV_BENCH_DATA) + "/sample-images";
    auto images = sample(tree, imgDir, 200, [](const std::string& n) { return thumbnails::isThumbnailFile(n); });
    Times thumbs;
    {
        auto cat = freshCatalogue("images", imgDir);
        population::PopulationResult r = populate(*cat, imgDir, false, true, thumbs);
        if (r.stats.thumbnailsStored != static_cast<int64_t>(images.size())) {
            std::printf("  (%lld thumbnails for %zu images, %zu problems)\n",
                        static_cast<long long>(r.stats.thumbnailsStored), images.size(), r.problems.size());
        }
    }
    std::string out = std::string(KIV_BENCH_DATA) + "/sample-vips";
    fs::remove_all(out);
    fs::create_directories(out);
    std::vector<std::string> argv = {"vipsthumbnail", "-s", "150", "-o", out + "/%s.jpg[Q=25]"};
    argv.insert(argv.end(), images.begin(), images.end());
    auto t0 = Clock::now();
    kivbench::run(argv);
    double vips = seconds(t0);
    std::printf("thumbnails: %zu images (up to 1 megapixel), population %.1f ms per image, vipsthumbnail batch "
                "%.1f ms per image: %.2f x\n",
                images.size(), thumbs.wall * 1e3 / static_cast<double>(images.size()),
                vips * 1e3 / static_cast<double>(images.size()), thumbs.wall / vips);
}

} // namespace

int main()
{
    try {
        const char* large = std::getenv("KIV_BENCH_LARGE");
        const std::string mode = large ? large : "";
        if (mode == "only") {
            benchTree(200000);
            return 0;
        }
        benchTree(20000);
        if (!mode.empty() && mode != "0") {
            benchTree(200000);
        }
        benchExtraction();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_population: %s\n", e.what());
        return 1;
    }
    return 0;
}
