#pragma once

// Benchmark corpora made by the shared corpus generator, kept in the build directory between runs,
// and small helpers to run other programs for comparison.

#include "process.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kivbench {

// Seconds taken by running argv.
inline double timeRun(const std::vector<std::string>& argv)
{
    auto t0 = std::chrono::steady_clock::now();
    if (run(argv) != 0) {
        throw std::runtime_error("failed: " + argv[0]);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The corpus of `files` files (txt/csv/office files empty, PDFs and images real), made once.
inline std::string corpus(int files)
{
    namespace fs = std::filesystem;
    if (const char* env = std::getenv("KIV_BENCH_CORPUS")) {
        return env;
    }
    std::string dir = std::string(KIV_BENCH_DATA) + "/files-" + std::to_string(files);
    std::string done = dir + ".complete";
    if (!fs::exists(done)) {
        fs::remove_all(dir);
        fs::create_directories(KIV_BENCH_DATA);
        if (run({"python3", KIV_CORPUS_TOOL, dir, "--files", std::to_string(files), "--zero", "--seed", "1"}, true) !=
            0) {
            throw std::runtime_error("the corpus generator failed");
        }
        std::ofstream(done) << "ok\n";
    }
    return dir;
}

} // namespace kivbench
