#pragma once

// The parts of bench_backends: the two catalogues under test, the writer that fills them as a
// population does, and the three measurements (inserts, searches, readers beside a writer).

#include "bench_util.h"
#include "bench_words.h"
#include "catalogue/catalogue.h"
#include "catalogue/location.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue/store.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kivbench {

using Clock = std::chrono::steady_clock;

// Documents per folder, and the drive map of every document.
inline constexpr long kPerFolder = 100;
inline constexpr const char* kBenchDriveMap = "Bench";

// The first three fields of /proc/loadavg.
std::string loadAverage();

// The words of every document and search; the same in every run.
Vocabulary benchVocabulary();

// The folder of the documents numbered f * kPerFolder up to the next folder.
kiv::catalogue::FolderKey benchFolder(long f);

// Writes documents 0, 1, 2, ... into a store as a population writes them: the folder record
// before a folder's first document, then its documents, in batches committed about once a
// second (BatchedTransaction), a run of them until finish(), which ends the run as a population
// ends. Two writers made with the same vocabulary write the same records.
class PopulationWriter
{
  public:
    PopulationWriter(kiv::catalogue::Store& store, const Vocabulary& vocab);

    // Writes the next document (and its folder record when it opens a folder).
    void writeNext();
    // Commits the open batch and ends the run; the next write begins another.
    void finish();
    // Documents written so far.
    long written() const { return m_next; }
    // Milliseconds spent making up the records, which are not the catalogue's time.
    double makingMs() const { return m_makingMs; }
    int64_t batches() const { return m_batches + (m_tx ? m_tx->batchesCommitted() : 0); }

  private:
    kiv::catalogue::Store& m_store;
    const Vocabulary& m_vocab;
    std::mt19937_64 m_rng;
    std::optional<kiv::catalogue::BatchedTransaction> m_tx;
    int64_t m_batches = 0; // committed by the runs before m_tx
    kiv::catalogue::DocumentRecord m_doc;
    long m_next = 0;
    double m_makingMs = 0;
};

// One backend's catalogue: the connection that writes, and how to open another one to it.
struct Backend
{
    const char* name;
    std::unique_ptr<kiv::catalogue::Store> store;
    std::function<std::unique_ptr<kiv::catalogue::Store>()> connect;
    std::unique_ptr<PopulationWriter> writer;
};

// 1. Fills each backend with docs documents, one backend after the other, and prints the rates.
void reportInserts(std::vector<Backend>& backends, const Vocabulary& vocab, long docs);

// 2. Runs the same searches on each backend and prints their times; throws std::runtime_error
// when the backends' rows differ.
void reportSearches(const std::vector<Backend>& backends, const Vocabulary& vocab, long docs, int queries);

// 3. Runs the writer alone, readers alone and both together on each backend for seconds each and
// prints the writer's rate and the readers' latencies.
void reportConcurrency(std::vector<Backend>& backends, const Vocabulary& vocab, long docs, int readers, double seconds);

} // namespace kivbench
