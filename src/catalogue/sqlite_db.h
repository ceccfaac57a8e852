#pragma once

// A thin RAII layer over one SQLite connection, used only inside src/catalogue. Prepared
// statements are cached by their SQL text; a Query borrows one and resets it when it ends.

#include "util/datetime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kiv::catalogue::detail {

class Db;

// The NOCASE collation every connection uses: the same order as SQLite's built-in one, faster
// over long equal prefixes. Its sign is the comparison of the two texts.
int compareNoCase(void* unused, int n1, const void* p1, int n2, const void* p2);

// A prepared statement kept by its connection for reuse; busy while a Query uses it.
struct CachedStatement
{
    sqlite3_stmt* stmt = nullptr;
    bool busy = false;
};

// One execution of a prepared statement: bind parameters (1-based), step through the rows,
// read columns (0-based). Parameters start unbound, that is NULL. Throws kiv::Error on SQLite errors.
class Query
{
  public:
    Query(Db& db, const std::string& sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, std::string_view text);
    // Binds text without copying it: the text must stay unchanged until this Query ends.
    Query& bindRef(int index, const std::string& text) { return bindTerminated(index, text); }
    // The same for text followed by a NUL (as a std::string's is) in memory that stays unchanged
    // until this Query ends.
    Query& bindTerminated(int index, std::string_view text);
    Query& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Query& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Query& bind(int index, int64_t value);
    Query& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    // The zero DateTime binds NULL, any other its "YYYY-MM-DD HH:MM:SS" text.
    Query& bind(int index, const DateTime& value);
    Query& bindBlob(int index, const void* data, size_t size);
    Query& bindNull(int index);

    // Steps once: true when a row is ready.
    bool step();
    // Runs the statement to its end (for writes).
    void run();
    // Makes the statement ready to run again, its parameters unbound: a write repeated for many
    // rows then looks its statement up once.
    void reset();
    // Rows changed by the last run (sqlite3_changes).
    int64_t changes() const;
    // The extended SQLite result code of the last failed step (0 when none failed).
    int errorCode() const { return m_error; }

    std::string text(int col) const;
    int64_t integer(int col) const;
    DateTime dateTime(int col) const;
    std::vector<uint8_t> blob(int col) const;
    bool isNull(int col) const;

  private:
    Db& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    CachedStatement* m_cached = nullptr; // null: not from the cache (the cached one was busy)
    int m_error = 0;
};

// How long a connection waits for another one's write before it gives up: long enough for a
// population run's batch and a person's patience.
constexpr std::chrono::milliseconds kBusyTimeout{30000};

// The text of a kiv::Error for SQLite's result code (extended) on a connection to the file path
// (":memory:" or empty for none): a busy catalogue says who holds it (the writer's note, see
// writer_note.h), a full disk says so and names the file, another input/output error names the
// file; any other code gives SQLite's message. sysErrno: the connection's sqlite3_system_errno.
std::string errorText(int code, const std::string& path, const char* sqliteMessage, int sysErrno);

class Db
{
  public:
    // Opens path (":memory:" for a database in memory) through the catalogue's VFS (vfs.h). create:
    // make the file when missing. A write of another connection is waited for up to kBusyTimeout.
    Db(const std::string& path, bool create);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return m_db; }
    // Runs one or more statements without parameters.
    void exec(const std::string& sql);
    // The single value of a query without parameters, or nothing when it returns no row.
    std::optional<std::string> scalar(const std::string& sql);
    int64_t lastInsertRowid() const;
    // kiv::Error text for the connection's last error, prefixed with what.
    [[noreturn]] void fail(const std::string& what) const;
    int lastErrorCode() const;
    // errorText for the connection's last error.
    std::string lastErrorText() const;
    // Changes how long a write of another connection is waited for (tests shorten it).
    void setBusyTimeout(std::chrono::milliseconds timeout) { m_busyTimeout = timeout; }
    // Sets what runs before each statement of this connection (a Query, exec, scalar), except the
    // statements it runs itself: the catalogue writes the inserts it gathered there, so that every
    // other statement sees them. Nothing by default.
    void setBeforeStatement(std::function<void()> before) { m_before = std::move(before); }

  private:
    friend class Query;
    using Cached = CachedStatement;
    // The statement for sql, from the cache when it is free there (cached then points at its
    // entry, whose address stays) or newly prepared (cached null).
    sqlite3_stmt* acquire(const std::string& sql, Cached*& cached);
    void release(sqlite3_stmt* stmt, Cached* cached);
    void runBeforeStatement();

    // SQLite's busy handler: retries every millisecond or two until the timeout. Short sleeps,
    // unlike sqlite3_busy_timeout's growing ones of up to 100 ms, let a waiting writer in through
    // the short gap a population run leaves between its batches.
    static int onBusy(void* self, int count);

    sqlite3* m_db = nullptr;
    std::string m_path;
    std::chrono::milliseconds m_busyTimeout = kBusyTimeout;
    std::chrono::steady_clock::time_point m_busySince;
    std::map<std::string, Cached, std::less<>> m_cache;
    std::function<void()> m_before;
    bool m_inBefore = false;
};

} // namespace kiv::catalogue::detail
