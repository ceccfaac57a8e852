#include "catalogue/store.h"
#include "util/error.h"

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

void writeKeepingWorkDone(Store& store, const std::function<void()>& write)
{
    Transaction tx(store);
    try {
        write();
    } catch (...) {
        if (store.inTransaction()) {
            tx.commit();
        }
        throw;
    }
    tx.commit();
}

void tryWrites(Store& store, const std::function<void()>& write)
{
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
