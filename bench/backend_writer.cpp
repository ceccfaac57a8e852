// bench_backends, part 1: the writer that fills a catalogue as a population does, and the
// insert rates of the two backends.

#include "backend_bench.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace kivbench {

// Fills a store with numbered documents from fixed seeds and times how fast each backend takes
// them. reportInserts gives each backend a new writer, and fill drives it through writeNext and
// then finish, which commits the open batch. Time spent making records accumulates in the writer
// and is subtracted from the wall time. The writer stays in its Backend, so later writes continue
// the numbering.
std::string loadAverage()
{
    std::ifstream f("/proc/loadavg");
    std::string one, five, fifteen;
    f >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

Vocabulary benchVocabulary()
{
    std::mt19937_64 rng(20050131);
    return Vocabulary(rng);
}

kiv::catalogue::FolderKey benchFolder(long f)
{
    kiv::catalogue::DocumentRecord d;
    d.driveMap = kBenchDriveMap;
    // Uses the same placement call as writeNext, with the folder's first document number (folder 3
    // gives 300), so the key matches a folder the writer fills.
    placeDocument(d, f * kPerFolder, kPerFolder);
    return d.folderKey();
}

PopulationWriter::PopulationWriter(kiv::catalogue::Store& store, const Vocabulary& vocab)
    : m_store(store), m_vocab(vocab), m_rng(19700101)
{
    m_doc.driveMap = kBenchDriveMap;
    m_doc.documentType = "Report";
}

void PopulationWriter::writeNext()
{
    auto t0 = Clock::now();
    const bool opensFolder = m_next % kPerFolder == 0;
    // m_doc keeps its location between calls, so only documents 0, 100, 200 and so on need
    // placing.
    if (opensFolder) {
        placeDocument(m_doc, m_next, kPerFolder);
    }
    fillDocument(m_doc, m_next, m_vocab, m_rng);
    m_makingMs += msSince(t0);
    if (!m_tx) {
        m_tx.emplace(m_store, std::chrono::seconds(1));
    }
    m_tx->begin();
    if (opensFolder) {
        kiv::catalogue::FolderRecord f;
        f.driveMap = m_doc.driveMap;
        f.parentFolders = m_doc.parentFolders;
        f.folder = m_doc.folder;
        m_store.insertFolder(f);
    }
    m_store.insertDocument(m_doc);
    // Comes after both inserts, so a commit made here cannot part a folder record from its first
    // document.
    m_tx->commitIfDue();
    ++m_next;
}

void PopulationWriter::finish()
{
    if (!m_tx) {
        return;
    }
    if (!m_tx->commit()) {
        throw std::runtime_error("the catalogue lost a batch of the writer");
    }
    // Add the count before the reset: batches() reads the open run's count from m_tx, which is
    // gone afterwards.
    m_batches += m_tx->batchesCommitted();
    m_tx.reset();
}

namespace {

struct InsertFigures
{
    double ms = 0;                 // the catalogue's time, the making of records left out
    std::vector<double> tenthRate; // documents/s of each tenth of the run
};

// Expects a new writer, because makingMs() counts from the writer's construction.
InsertFigures fill(PopulationWriter& w, long docs)
{
    InsertFigures out;
    const long tenth = std::max(1L, docs / 10);
    auto t0 = Clock::now();
    double tenthStart = 0;
    for (long i = 0; i < docs; ++i) {
        w.writeNext();
        if ((i + 1) % tenth == 0 || i + 1 == docs) {
            const double now = msSince(t0) - w.makingMs();
            // A remainder gets a figure of its own: 1005 documents give ten figures of 100 and an
            // eleventh of 5.
            const long inTenth = (i + 1) % tenth == 0 ? tenth : (i + 1) % tenth;
            out.tenthRate.push_back(static_cast<double>(inTenth) / ((now - tenthStart) / 1000));
            tenthStart = now;
        }
    }
    // The last commit counts in the total time but in no tenth's rate.
    w.finish();
    out.ms = msSince(t0) - w.makingMs();
    return out;
}

} // namespace

void reportInserts(std::vector<Backend>& backends, const Vocabulary& vocab, long docs)
{
    std::printf("-- 1. inserts: %ld documents with the word index, a folder record every %ld, committed about "
                "once a second\n",
                docs, kPerFolder);
    std::vector<double> rates;
    for (auto& b : backends) {
        b.writer = std::make_unique<PopulationWriter>(*b.store, vocab);
        InsertFigures f = fill(*b.writer, docs);
        const int64_t stored = b.store->recordCount(kiv::catalogue::Table::Documents);
        if (stored != docs) {
            throw std::runtime_error(std::string(b.name) + " holds " + std::to_string(stored) + " documents, not " +
                                     std::to_string(docs));
        }
        rates.push_back(docs / (f.ms / 1000));
        std::printf("  %-10s %7.1f s  %8.0f documents/s  (%lld batches; each tenth:", b.name, f.ms / 1000, rates.back(),
                    static_cast<long long>(b.writer->batches()));
        for (double r : f.tenthRate) {
            std::printf(" %.0f", r);
        }
        std::printf(")  load %s\n", loadAverage().c_str());
    }
    // Relies on SQLite being first and PostgreSQL second: 60000 against 40000 documents/s gives
    // 1.50, which meets the target.
    const double ratio = rates[0] / rates[1];
    std::printf("  SQLite's insert rate is %.2fx PostgreSQL's (target <= 2: %s)\n", ratio,
                ratio <= 2 ? "met" : "MISSED");
}

} // namespace kivbench
