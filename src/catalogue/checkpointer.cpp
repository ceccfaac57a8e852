#include "catalogue/checkpointer.h"

#include "catalogue/sqlite_db.h"

#include <algorithm>
#include <sqlite3.h>

namespace kiv::catalogue::detail {

Checkpointer::Checkpointer(sqlite3* writer, std::string path) : m_writer(writer), m_path(std::move(path))
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_writer, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) > 0) {
        m_pages = static_cast<int>(std::max<int64_t>(1, kLogBytes / sqlite3_column_int64(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_wal_hook(m_writer, &Checkpointer::walHook, this);
}

Checkpointer::~Checkpointer()
{
    sqlite3_wal_hook(m_writer, nullptr, nullptr);
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

int Checkpointer::walHook(void* self, sqlite3* db, const char*, int pages)
{
    auto* checkpointer = static_cast<Checkpointer*>(self);
    if (pages >= checkpointer->m_pages && !checkpointer->request()) {
        // No connection of its own: what SQLite's automatic checkpoint would do. Its result is
        // not the commit's.
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
    return SQLITE_OK;
}

bool Checkpointer::request()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failed) {
            return false;
        }
        if (m_stop) {
            return true;
        }
        m_wanted = true;
        if (!m_thread.joinable()) {
            m_thread = std::thread([this] { run(); });
        }
    }
    m_wake.notify_one();
    return true;
}

void Checkpointer::run()
{
    std::unique_ptr<Db> db;
    try {
        db = std::make_unique<Db>(m_path, false);
        // A connection learns that the file is in WAL mode when it first reads it; before, a
        // checkpoint does nothing.
        db->exec("SELECT count(*) FROM sqlite_schema");
    } catch (const std::exception&) {
        std::lock_guard lock(m_mutex);
        m_failed = true;
        m_wanted = false;
        return;
    }
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_wanted || m_stop; });
        if (!m_wanted) {
            break;
        }
        m_wanted = false;
        lock.unlock();
        // Passive: readers and the writer go on meanwhile; pages a reader still needs stay in
        // the log for the next one.
        sqlite3_wal_checkpoint_v2(db->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

} // namespace kiv::catalogue::detail
