// The catalogue's two backends side by side: the SQLite catalogue (Catalogue) and the one on a
// PostgreSQL server (PgStore), filled with the same documents and asked the same searches.
//   1. inserts: documents with the word index, written as a population writes them (a folder
//      record, then its documents, committed about once a second);
//   2. searches at that size (once the server has vacuumed and analysed the tables, as autovacuum
//      does after a population): two words and a prefix ("word*"), frequent and rare, over the six
//      columns of the search window's full-text search: the time to the first batch of rows (in
//      key order as the window lists them, and in the order found) and to every row. Both
//      backends must give the same rows, or the benchmark fails;
//   3. readers while a population writes: one writer connection, R reader connections (threads,
//      each with a store of its own) running searches and folder listings; reader latencies and
//      the writer's rate, each alone and together.
// Targets: PostgreSQL's searches within 3x of SQLite's times, its insert rate within 2x.
//
//   bench_backends [--docs N] [--queries Q] [--readers R] [--seconds S] [--keep]
//
// Defaults: 1,000,000 documents, 7 queries of each kind, 4 readers, 10 s for each concurrent
// run. The server is the one KIV_TEST_PG names, or a throw-away one started with
// scripts/pg-test-server.sh and stopped at the end, also when the benchmark fails. The catalogue
// lies in a schema of its own, dropped at the end; --keep leaves it (and prints how to reach it
// with psql) on a KIV_TEST_PG server.

#include "backend_bench.h"
#include "catalogue/pg_db.h"
#include "pg_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fmt/format.h>
#include <unistd.h>

using namespace kivbench;
using kiv::catalogue::Catalogue;
using kiv::catalogue::PgStore;
using kiv::catalogue::Store;

namespace {

struct Options
{
    long docs = 1000000;
    int queries = 7;
    int readers = 4;
    double seconds = 10;
    bool keep = false;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--docs" && value) {
            o.docs = std::max(1000L, std::atol(argv[++i]));
        } else if (a == "--queries" && value) {
            o.queries = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--readers" && value) {
            o.readers = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--seconds" && value) {
            o.seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (a == "--keep") {
            o.keep = true;
        } else {
            return false;
        }
    }
    return true;
}

// The benchmark's catalogue on the server: a schema of its own, made at the start and dropped at
// the end, and the address that puts it first on a connection's search path.
class BenchSchema
{
  public:
    BenchSchema(std::string serverUri, bool keep) : m_serverUri(std::move(serverUri)), m_keep(keep)
    {
        m_name = fmt::format("kivbench_{}", ::getpid());
        kiv::catalogue::detail::PgConnection(m_serverUri).exec(fmt::format("CREATE SCHEMA \"{}\"", m_name));
    }
    ~BenchSchema()
    {
        if (m_keep) {
            std::printf("kept schema %s: psql '%s' -c 'SET search_path = %s' ...\n", m_name.c_str(),
                        m_serverUri.c_str(), m_name.c_str());
            return;
        }
        try {
            kiv::catalogue::detail::PgConnection(m_serverUri).exec(fmt::format("DROP SCHEMA \"{}\" CASCADE", m_name));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_backends: could not drop schema %s: %s\n", m_name.c_str(), e.what());
        }
    }
    BenchSchema(const BenchSchema&) = delete;
    BenchSchema& operator=(const BenchSchema&) = delete;

    std::string uri() const
    {
        return m_serverUri + (m_serverUri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" +
               m_name;
    }

    // Vacuums and analyses the catalogue's tables, as autovacuum does after a large population:
    // the searches then meet the server as it stays, not while autovacuum is at work beside them
    // (at a million documents it took their times up threefold). Returns the seconds it took.
    double vacuum() const
    {
        kiv::catalogue::detail::PgConnection db(uri());
        const auto t0 = std::chrono::steady_clock::now();
        db.exec(R"(VACUUM (ANALYZE) "Documents", "Folders")");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // The bytes of the schema's tables with their indexes.
    double megabytes() const
    {
        kiv::catalogue::detail::PgConnection db(m_serverUri);
        kiv::catalogue::detail::PgParams p;
        p.add(m_name);
        auto r = db.query("SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0) FROM pg_catalog.pg_class c"
                          " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                          " WHERE n.nspname = $1 AND c.relkind = 'r'",
                          p);
        return static_cast<double>(r.integer(0, 0)) / 1e6;
    }

  private:
    std::string m_serverUri;
    std::string m_name;
    bool m_keep;
};

double sqliteMegabytes(const std::string& dir)
{
    std::error_code ec;
    double bytes = 0;
    for (const char* f : {"kiv.db", "kiv.db-wal"}) {
        auto size = std::filesystem::file_size(std::filesystem::path(dir) / f, ec);
        bytes += ec ? 0 : static_cast<double>(size);
    }
    return bytes / 1e6;
}

int runBenchmark(const Options& o)
{
    auto started = Clock::now();
    std::printf("bench_backends: %ld documents, %d queries of each kind, %d readers, %.0f s concurrent runs; "
                "machine load %s\n",
                o.docs, o.queries, o.readers, o.seconds, loadAverage().c_str());
    PgBenchServer server(KIV_PG_TEST_SERVER);
    BenchSchema schema(server.uri(), o.keep && !server.started());
    kiv::catalogue::PrivateDir scratch;
    const std::string dir = scratch.path() + "/catalogue";
    const std::string uri = schema.uri();

    Vocabulary vocab = benchVocabulary();
    std::vector<Backend> backends;
    backends.push_back({"SQLite", Catalogue::create(dir, "BENCH"), [dir] { return Catalogue::open(dir); }, nullptr});
    backends.push_back({"PostgreSQL", PgStore::open(uri, kiv::catalogue::generateTablePassword()),
                        [uri]() -> std::unique_ptr<Store> { return PgStore::open(uri); }, nullptr});

    reportInserts(backends, vocab, o.docs);
    std::printf("  catalogue size: SQLite %.0f MB, PostgreSQL %.0f MB (tables and indexes)\n", sqliteMegabytes(dir),
                schema.megabytes());
    std::printf("  PostgreSQL: VACUUM (ANALYZE) after the inserts, as autovacuum does: %.1f s\n", schema.vacuum());
    reportSearches(backends, vocab, o.docs, o.queries);
    reportConcurrency(backends, vocab, o.docs, o.readers, o.seconds);

    backends.clear();
    std::printf("bench_backends took %.0f s; machine load %s\n", msSince(started) / 1000, loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Each figure shows when it is measured, also through a pipe (make bench, CI logs).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr, "usage: bench_backends [--docs N] [--queries Q] [--readers R] [--seconds S] [--keep]\n");
        return 2;
    }
    try {
        return runBenchmark(o);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "bench_backends: FAILED: %s\n", e.what());
        return 1;
    }
}
