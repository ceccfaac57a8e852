/*
 * Scoped transactions over a Store that can nest: each guard notes at construction whether a
 * transaction is already active, and if so leaves beginning, committing and rolling back to its
 * outer owner. One guard covers a single unit of work and rolls back unless committed; the other
 * splits a long run into timed batches, with begin() needed again after each commit. Two helpers
 * run a callback, one keeping its writes when it throws, the other undoing them.
 */
#include "catalogue/store.h"
#include "util/error.h"

#include <thread>

namespace kiv::catalogue {

Transaction::Transaction(Store& store) : m_store(store), m_joined(store.inTransaction())
{
    if (!m_joined) {
        m_store.beginTransaction();
    }
}

Transaction::~Transaction()
{
    if (m_joined || m_done) {
        return;
    }
    try {
        m_store.rollback();
    } catch (...) {
    }
}

void Transaction::commit()
{
    if (!m_joined) {
        m_store.commit();
    }
    m_done = true;
}

BatchedTransaction::BatchedTransaction(Store& store, std::chrono::milliseconds interval)
    : m_store(store), m_interval(interval), m_joined(store.inTransaction())
{
    if (!m_joined) {
        m_store.gatherInserts(true);
    }
}

BatchedTransaction::~BatchedTransaction()
{
    if (m_joined) {
        return;
    }
    try {
        if (m_open) {
            m_store.rollback();
        }
        m_store.gatherInserts(false);
    } catch (...) {
    }
}

void BatchedTransaction::begin()
{
    if (m_joined || m_open) {
        return;
    }
    m_store.beginTransaction();
    m_open = true;
    m_began = std::chrono::steady_clock::now();
}

bool BatchedTransaction::commitIfDue()
{
    // Time counts from begin(): with a 1000 ms interval, a call at 999 ms returns false and one at
    // 1000 ms commits.
    if (m_joined || !m_open || std::chrono::steady_clock::now() - m_began < m_interval) {
        return false;
    }
    commitBatch();
    // A hundredth of the interval (10 ms after a second of work): longer than a waiting
    // connection's retry interval (sqlite_db.h), short enough to cost the run next to nothing.
    std::this_thread::sleep_for(m_interval / 100);
    return true;
}

bool BatchedTransaction::commitBatch()
{
    if (m_joined || !m_open) {
        return false;
    }
    m_store.sendGathered();
    if (!commit()) {
        throw Error(
            "The catalogue ended the transaction of the run itself: the records of its last batch were not saved");
    }
    return true;
}

void BatchedTransaction::sendGathered()
{
    if (!m_joined && m_open) {
        m_store.sendGathered();
    }
}

bool BatchedTransaction::commit()
{
    // With nothing open, the result tells whether an earlier batch was lost, so a loss stays
    // visible in later calls.
    if (m_joined || !m_open) {
        return !m_lost;
    }
    m_open = false;
    // SQLite can roll back by itself on some errors, such as a full disk, leaving nothing to
    // commit.
    if (!m_store.inTransaction()) {
        m_lost = true;
        return false;
    }
    try {
        m_store.commit();
    } catch (...) {
        m_lost = true;
        throw;
    }
    ++m_committed;
    return true;
}

void writeKeepingWorkDone(Store& store, const std::function<void()>& write)
{
    Transaction tx(store);
    try {
        write();
    } catch (...) {
        // The failed write may have ended the transaction already; a joined one is left to its
        // owner.
        if (store.inTransaction()) {
            tx.commit();
        }
        throw;
    }
    tx.commit();
}

void tryWrites(Store& store, const std::function<void()>& write)
{
    // The final rollback would also discard the outer transaction's earlier changes.
    if (store.inTransaction()) {
        throw Error("Changes cannot be tried inside an active transaction");
    }
    store.beginTransaction();
    try {
        write();
    } catch (...) {
        store.rollback();
        throw;
    }
    store.rollback();
}

} // namespace kiv::catalogue
