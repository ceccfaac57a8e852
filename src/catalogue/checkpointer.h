#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace kiv::catalogue::detail {

class Db;

// Copies the write-ahead log into the catalogue file on a connection and a thread of its own,
// so that a commit does not wait for it. A large commit (a population run) leaves tens of
// megabytes in the log, and their copy and flush to disk take a quarter of a second or more
// while the committing thread could already go on. Replaces SQLite's automatic checkpoint on
// the writing connection: a checkpoint is asked for after a commit that leaves at least kLogBytes
// in the log, as the automatic one does after 1,000 pages of 16 KB.
class Checkpointer
{
  public:
    static constexpr int64_t kLogBytes = 16 * 1024 * 1024;

    // writer: the connection whose commits ask for checkpoints; path: its database file.
    Checkpointer(sqlite3* writer, std::string path);
    // Waits for a checkpoint in progress. What is left in the log is copied when the writing
    // connection closes.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Asks for a checkpoint and returns at once; false when the own connection could not be
    // opened (the caller then checkpoints itself).
    bool request();

  private:
    static int walHook(void* self, sqlite3* db, const char* name, int pages);
    void run();

    sqlite3* m_writer;
    std::string m_path;
    int m_pages = 1000; // kLogBytes in the writer's pages
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_wanted = false;
    bool m_stop = false;
    bool m_failed = false; // the own connection could not be opened: checkpoints run inline
    std::thread m_thread;
};

} // namespace kiv::catalogue::detail
