#include "catalogue/store.h"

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

} // namespace kiv::catalogue
