#include "catalogue/sqlite_db.h"

#include "util/error.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace kiv::catalogue::detail {

Db::Db(const std::string& path, bool create)
{
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw Error(fmt::format("Cannot open the catalogue file {}: {}", path, msg));
    }
    // Double-quoted strings are identifiers only: a misspelt column never turns into a text.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(m_db, 5000);
}

Db::~Db()
{
    for (auto& [sql, c] : m_cache) {
        sqlite3_finalize(c.stmt);
    }
    sqlite3_close_v2(m_db);
}

void Db::exec(const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(m_db);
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
    throw Error(what.empty() ? std::string(sqlite3_errmsg(m_db)) : what + ": " + sqlite3_errmsg(m_db));
}

int Db::lastErrorCode() const
{
    return sqlite3_extended_errcode(m_db);
}

sqlite3_stmt* Db::acquire(const std::string& sql, Cached*& cached)
{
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

Query& Query::bindRef(int index, std::string_view text)
{
    sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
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
    std::string msg = sqlite3_errmsg(m_db.handle());
    sqlite3_reset(m_stmt);
    throw Error(msg);
}

void Query::run()
{
    while (step()) {
    }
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
