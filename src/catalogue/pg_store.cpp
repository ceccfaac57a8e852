// The PostgreSQL catalogue: connecting, transactions and tables.

#include "catalogue/pg_store.h"

#include "catalogue/location.h"
#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using detail::PgConnection;
using detail::PgParams;
using detail::PgResult;

PgStore::PgStore(std::unique_ptr<PgConnection> db, std::optional<detail::UserKeys> userKeys)
    : m_db(std::move(db)), m_userKeys(userKeys)
{
    m_db->setBeforeStatement([this] { sendGatheredInserts(); });
}

PgStore::~PgStore()
{
    try {
        // The merge a population sends when it ends may still run: it needs no waiting for.
        if (!m_db->sentOutsideTransaction()) {
            rollback();
        }
    } catch (...) {
    }
}

namespace {

// The keys of tablePassword, checked against the catalogue's check value; the first opening with
// a password stores the check value of its keys.
std::optional<detail::UserKeys> openUserKeys(PgConnection& db, const std::string& tablePassword)
{
    if (tablePassword.empty()) {
        return std::nullopt;
    }
    if (!detail::isGeneratedKey(tablePassword)) {
        throw Error("The table password of a catalogue on a server must be a generated key of 64 hex digits");
    }
    detail::initSodium();
    const auto master = detail::fromHex(tablePassword);
    detail::UserKeys keys = detail::subKeys(master.data());
    constexpr const char* kCheckSql = R"(SELECT "Value" FROM "meta" WHERE "Key" = 'users_check')";
    if (db.query(kCheckSql).rows() == 0) {
        detail::PgParams p;
        p.add(detail::makeCheckValue(keys));
        db.query(R"(INSERT INTO "meta" ("Key", "Value") VALUES ('users_check', $1) ON CONFLICT DO NOTHING)", p);
    }
    auto check = db.query(kCheckSql);
    if (check.rows() == 0 || !detail::opensCheckValue(keys, check.text(0, 0))) {
        throw Error("The table password does not open the users table of the catalogue on the server");
    }
    return keys;
}

} // namespace

std::unique_ptr<PgStore> PgStore::open(const std::string& uri, const std::string& tablePassword,
                                       const std::string& localDirectory)
{
    auto db = std::make_unique<PgConnection>(uri);
    detail::pgInstallSchema(*db);
    auto keys = openUserKeys(*db, tablePassword);
    std::unique_ptr<PgStore> store(new PgStore(std::move(db), keys));
    store->m_uri = uri;
    store->m_directory = localDirectory;
    store->m_onNetwork = !localDirectory.empty() && isNetworkFileSystem(localDirectory);
    return store;
}

const std::string& PgStore::directory() const
{
    return m_directory;
}

bool PgStore::onNetwork() const
{
    return m_onNetwork;
}

std::string PgStore::databaseFile() const
{
    return {};
}

void PgStore::setBusyTimeout(std::chrono::milliseconds timeout)
{
    m_db->exec(fmt::format("SET lock_timeout = {}", timeout.count()));
}

std::optional<std::string> PgStore::tryHoldLock(const std::string& name, const std::string& holderText)
{
    // A 64-bit key of the catalogue's schema and the lock's name; in pg_locks such a key shows as
    // classid (its high half) and objid (its low half) with objsubid 1.
    constexpr const char* kKey = "hashtextextended(current_schema() || '/' || $1, 0)";
    PgParams p;
    if (m_db->query(fmt::format("SELECT pg_try_advisory_lock({})", kKey), p.add(name)).text(0, 0) == "t") {
        PgParams q;
        m_db->query("SELECT set_config('application_name', $1, false)", q.add(holderText));
        return std::nullopt;
    }
    PgParams q;
    const PgResult holder =
        m_db->query(fmt::format(R"(SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid
                       WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 1
                         AND ((l.classid::bigint << 32) | l.objid::bigint) = {})",
                                kKey),
                    q.add(name));
    return holder.rows() > 0 ? holder.text(0, 0) : std::string();
}

const detail::UserKeys& PgStore::userKeys() const
{
    if (!m_userKeys) {
        throw Error("The users table of the catalogue on the server cannot be read without its table password");
    }
    return *m_userKeys;
}

void PgStore::requireTable(Table table) const
{
    if (!detail::pgTableExists(*m_db, tableName(table))) {
        throw Error(fmt::format("Table {} is missing from the catalogue on the server", tableName(table)));
    }
}

// --- Transactions ------------------------------------------------------------------------
// A transaction that a failed statement has spoiled counts as ended (the server takes none of
// its work): inTransaction() is false for it, as for a transaction that SQLite rolled back
// itself, and the next begin or rollback clears it.

void PgStore::beginTransaction()
{
    if (inTransaction()) {
        throw Error("A transaction is already active");
    }
    rollback();
    m_db->exec("BEGIN");
}

void PgStore::commit()
{
    if (!inTransaction()) {
        rollback();
        throw Error("No transaction is active");
    }
    try {
        m_db->exec("COMMIT");
        forgetReadAhead();
        m_wroteDocuments = false;
    } catch (...) {
        rollback();
        throw;
    }
}

void PgStore::gatherInserts(bool on)
{
    if (on) {
        if (!m_gather) {
            startGathering();
        }
        m_gather = true;
        return;
    }
    sendGatheredInserts();
    m_db->finishSent();
    forgetReadAhead();
    if (m_gather) {
        m_gather = false;
        m_merger.reset(); // a merge still running ends on the server
        m_db->exec(m_raisedWorkMem ? "SET gin_pending_list_limit = '512kB'; RESET work_mem"
                                   : "SET gin_pending_list_limit = '512kB'");
        m_raisedWorkMem = false;
    }
    if (m_gatheredAny && !m_db->inTransaction()) {
        // What the population left pending is merged now, so that searches after it read short
        // lists. Its records are committed: the server merges while this session goes on (or
        // ends), and the session's next statement waits for the merge.
        m_gatheredAny = false;
        m_db->sendUpkeep("SELECT kiv_merge_pending_words()");
    }
}

void PgStore::startGathering()
{
    // A population's inserts go to the word indexes' pending lists, and merging a full list into
    // its index is most of the server's work for them: done by the inserting session, every
    // insert waits for it. A second session merges instead (mergeBeside), on a server process of
    // its own; the inserting session lets its lists grow to 16 MB before it merges itself.
    m_mergerFailed = false;
    m_sendsSinceMerge = 0;
    // See pg_schema.cpp for the lists' limit of other sessions.
    m_db->exec("SET gin_pending_list_limit = '16MB'");
    // Merging a full list gathers its entries in the session's working memory, and with the
    // default 4 MB it stopped to write them several times per list, each time reaching every
    // frequent word's postings again: with 64 MB a population of 400,000 documents wrote an
    // eighth faster. A larger setting of the session's own is left alone.
    m_raisedWorkMem = m_db->query("SELECT set_config('work_mem', '64MB', false) FROM (SELECT 1) AS one"
                                  " WHERE pg_catalog.pg_size_bytes(current_setting('work_mem')) < 67108864")
                          .rows() > 0;
}

void PgStore::mergeBeside()
{
    ++m_sendsSinceMerge;
    if (m_mergerFailed || (!m_merger && m_sendsSinceMerge < kSendsBeforeMerging)) {
        return; // a small population's lists are merged when it ends
    }
    try {
        if (!m_merger) {
            // Its merges take the server's maintenance_work_mem (64 MB unless set otherwise).
            m_merger = std::make_unique<PgConnection>(m_uri);
        } else if (!m_merger->sentDone() && m_sendsSinceMerge < kSendsPerMerge) {
            return;
        }
        // A merge that has fallen behind is waited for: the lists it leaves stay short for the
        // searches of other sessions, which read every pending entry.
        m_merger->finishSent();
        m_merger->sendUpkeep("SELECT kiv_merge_pending_words()");
        m_sendsSinceMerge = 0;
    } catch (const std::exception&) {
        // No second session: the inserting one merges itself, as often as before.
        m_merger.reset();
        m_mergerFailed = true;
        m_db->exec("SET gin_pending_list_limit = '4MB'");
    }
}

void PgStore::rollback()
{
    m_gathered.clear();
    m_gatheredIn.clear();
    m_gatheredFolders.clear();
    forgetReadAhead();
    m_wroteDocuments = false;
    m_db->dropSent();
    if (m_db->inTransaction()) {
        m_db->exec("ROLLBACK");
    }
}

bool PgStore::inTransaction() const
{
    return m_db->inTransaction() && !m_db->transactionFailed();
}

// --- Tables ------------------------------------------------------------------------------

bool PgStore::tableExists(Table table) const
{
    return detail::pgTableExists(*m_db, tableName(table));
}

int64_t PgStore::recordCount(Table table) const
{
    requireTable(table);
    return m_db->query(fmt::format(R"(SELECT count(*) FROM "{}")", tableName(table))).integer(0, 0);
}

void PgStore::verifyWordIndex() const
{
    detail::pgVerifyWords(*m_db, Table::Folders);
    detail::pgVerifyWords(*m_db, Table::Documents);
}

void PgStore::rebuildWordIndex()
{
    Transaction tx(*this);
    detail::pgRebuildWords(*m_db, Table::Folders);
    detail::pgRebuildWords(*m_db, Table::Documents);
    tx.commit();
}

} // namespace kiv::catalogue
