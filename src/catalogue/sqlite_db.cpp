#include "catalogue/sqlite_db.h"

#include "catalogue/vfs.h"
#include "catalogue/writer_note.h"
#include "util/error.h"
#include "util/scope_exit.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace kiv::catalogue::detail {

namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighs = 0x8080808080808080ULL;

unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

int compareNoCase(void* /*unused*/, int n1, const void* p1, int n2, const void* p2)
{
    const auto* a = static_cast<const unsigned char*>(p1);
    const auto* b = static_cast<const unsigned char*>(p2);
    if (!a) {
        return b ? -1 : 0;
    }
    if (!b) {
        return 1;
    }
    // Equal texts need no folding. They are the common case in the key indexes: while a row is
    // placed among its neighbours, the leading columns (drive map, parent folders) are mostly the
    // same, and a short drive map name would otherwise be folded byte by byte.
    if (n1 == n2 && std::memcmp(a, b, static_cast<size_t>(n1)) == 0) {
        return 0;
    }
    const int n = std::min(n1, n2);
    int i = 0;
    while (i < n) {
        if (n - i >= 8) {
            uint64_t x = 0;
            uint64_t y = 0;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // Marks the lowest NUL byte of x exactly (higher marks may be false, they do not matter).
            uint64_t nul = (x - kOnes) & ~x & kHighs;
            uint64_t stop = (x ^ y) | nul;
            if (stop == 0) {
                i += 8; // eight equal bytes, none of them NUL
                continue;
            }
            if constexpr (std::endian::native == std::endian::little) {
                i += std::countr_zero(stop) / 8; // the first byte that differs or is NUL
            }
        }
        // The first NUL of the left text ends the comparison, as it does in SQLite's NOCASE.
        if (a[i] == 0) {
            int d = -static_cast<int>(foldAscii(b[i]));
            return d != 0 ? d : n1 - n2;
        }
        int d = static_cast<int>(foldAscii(a[i])) - static_cast<int>(foldAscii(b[i]));
        if (d != 0) {
            return d;
        }
        ++i;
    }
    return n1 - n2;
}

std::string errorText(int code, const std::string& path, const char* sqliteMessage, int sysErrno)
{
    const int primary = code & 0xFF;
    const bool file = !path.empty() && path != ":memory:";
    if (primary == SQLITE_BUSY) {
        std::optional<std::string> writer = file ? readWriterNote(path) : std::nullopt;
        return writer ? fmt::format("The catalogue is busy: {} is writing; try again when it ends", *writer)
                      : std::string("The catalogue is busy; try again");
    }
    if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && (sysErrno == ENOSPC || sysErrno == EDQUOT))) {
        return fmt::format("The disk holding the catalogue is full ({}): free some space and try again",
                           file ? path : std::string("memory"));
    }
    if (primary == SQLITE_IOERR && file) {
        return fmt::format("The catalogue file {} could not be read or written ({}{}{})", path, sqliteMessage,
                           sysErrno ? ": " : "", sysErrno ? std::strerror(sysErrno) : "");
    }
    return sqliteMessage;
}

int Db::onBusy(void* self, int count)
{
    auto* db = static_cast<Db*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
        db->m_busySince = now;
    }
    if (now - db->m_busySince >= db->m_busyTimeout) {
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 2));
    return 1;
}

Db::Db(const std::string& path, bool create) : m_path(path)
{
    // Nothing reads SQLite's memory statistics; without them its allocations take no global lock.
    // This must come before SQLite initialises (it then refuses, harmlessly).
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, catalogueVfs());
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? lastErrorText() : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(fmt::format("Cannot open the catalogue file {}: {}", path, msg));
    }
    // Double-quoted strings are identifiers only: a misspelt column never turns into a text.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_handler(m_db, &Db::onBusy, this);
    // The keys of the catalogue are compared case-insensitively millions of times while a tree is
    // catalogued, and most of them share long leading paths. This NOCASE orders exactly as
    // SQLite's own (ASCII letters folded, the first NUL of the left text ends the comparison) but
    // passes over equal leading bytes eight at a time.
    sqlite3_create_collation_v2(m_db, "NOCASE", SQLITE_UTF8, nullptr, compareNoCase, nullptr);
}

Db::~Db()
{
    for (auto& [sql, c] : m_cache) {
        sqlite3_finalize(c.stmt);
    }
    sqlite3_close_v2(m_db);
}

void Db::runBeforeStatement()
{
    if (!m_before || m_inBefore) {
        return;
    }
    m_inBefore = true;
    ScopeExit done([this] { m_inBefore = false; });
    m_before();
}

void Db::exec(const std::string& sql)
{
    runBeforeStatement();
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg =
            errorText(lastErrorCode(), m_path, err ? err : sqlite3_errmsg(m_db), sqlite3_system_errno(m_db));
        sqlite3_free(err);
        throw Error(msg);
    }
}

std::optional<std::string> Db::scalar(const std::string& sql)
{
    Query q(*this, sql);
    if (!q.step() || q.isNull(0)) {
        return std::nullopt;
    }
    return q.text(0);
}

int64_t Db::lastInsertRowid() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void Db::fail(const std::string& what) const
{
    throw Error(what.empty() ? lastErrorText() : what + ": " + lastErrorText());
}

int Db::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

std::string Db::lastErrorText() const
{
    return errorText(lastErrorCode(), m_path, sqlite3_errmsg(m_db), sqlite3_system_errno(m_db));
}

sqlite3_stmt* Db::acquire(const std::string& sql, Cached*& cached)
{
    runBeforeStatement();
    auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second.busy) {
        it->second.busy = true;
        cached = &it->second;
        return it->second.stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(m_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                           nullptr) != SQLITE_OK) {
        fail("");
    }
    if (it == m_cache.end()) {
        cached = &m_cache.emplace(sql, Cached{stmt, true}).first->second;
    } else {
        cached = nullptr; // the cached one is in use by an enclosing query: this one is finalized after use
    }
    return stmt;
}

void Db::release(sqlite3_stmt* stmt, Cached* cached)
{
    if (!cached) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    cached->busy = false;
}

Query::Query(Db& db, const std::string& sql) : m_db(db)
{
    m_stmt = db.acquire(sql, m_cached);
}

Query::~Query()
{
    m_db.release(m_stmt, m_cached);
}

Query& Query::bind(int index, std::string_view text)
{
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Query& Query::bindTerminated(int index, std::string_view text)
{
    // Bound with the length -1 SQLite knows that the text ends with a NUL, so the word index,
    // which reads its values as C strings, does not copy every one of them first. Text holding
    // a NUL of its own (or too long for an int length) is bound with its length.
    if (text.size() < 0x7fffffff && std::strlen(text.data()) == text.size()) {
        sqlite3_bind_text(m_stmt, index, text.data(), -1, SQLITE_STATIC);
    } else {
        sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    return *this;
}

Query& Query::bind(int index, int64_t value)
{
    sqlite3_bind_int64(m_stmt, index, value);
    return *this;
}

Query& Query::bind(int index, const DateTime& value)
{
    if (value.isZero()) {
        sqlite3_bind_null(m_stmt, index);
        return *this;
    }
    return bind(index, value.toIso());
}

Query& Query::bindBlob(int index, const void* data, size_t size)
{
    sqlite3_bind_blob64(m_stmt, index, size ? data : "", size, SQLITE_TRANSIENT);
    return *this;
}

Query& Query::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool Query::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    m_error = sqlite3_extended_errcode(m_db.handle());
    std::string msg = m_db.lastErrorText();
    sqlite3_reset(m_stmt);
    throw Error(msg);
}

void Query::run()
{
    while (step()) {
    }
}

void Query::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_error = 0;
}

int64_t Query::changes() const
{
    return sqlite3_changes64(m_db.handle());
}

std::string Query::text(int col) const
{
    const unsigned char* p = sqlite3_column_text(m_stmt, col);
    if (!p) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(m_stmt, col)));
}

int64_t Query::integer(int col) const
{
    return sqlite3_column_int64(m_stmt, col);
}

DateTime Query::dateTime(int col) const
{
    if (sqlite3_column_type(m_stmt, col) == SQLITE_NULL) {
        return {};
    }
    // The stored form "YYYY-MM-DD HH:MM:SS" is read directly; anything else goes through the
    // general parser.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    auto digits = [p](int at, int count) {
        int v = 0;
        for (int i = at; i < at + count; ++i) {
            if (p[i] < '0' || p[i] > '9') {
                return -1;
            }
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    if (p && n == 19 && p[4] == '-' && p[7] == '-' && p[10] == ' ' && p[13] == ':' && p[16] == ':') {
        DateTime d{digits(0, 4), digits(5, 2), digits(8, 2), digits(11, 2), digits(14, 2), digits(17, 2), 0};
        if (d.year >= 0 && d.month >= 0 && d.day >= 0 && d.hour >= 0 && d.minute >= 0 && d.second >= 0 && d.isValid()) {
            return d;
        }
    }
    return DateTime::parseIso(text(col)).value_or(DateTime{});
}

std::vector<uint8_t> Query::blob(int col) const
{
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(m_stmt, col));
    int n = sqlite3_column_bytes(m_stmt, col);
    if (!p || n <= 0) {
        return {};
    }
    return std::vector<uint8_t>(p, p + n);
}

bool Query::isNull(int col) const
{
    return sqlite3_column_type(m_stmt, col) == SQLITE_NULL;
}

} // namespace kiv::catalogue::detail
