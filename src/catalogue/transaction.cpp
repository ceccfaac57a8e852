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
    m_done = true;
    if (!m_joined) {
        m_store.commit();
    }
}

} // namespace kiv::catalogue
