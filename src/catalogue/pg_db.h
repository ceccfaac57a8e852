#pragma once

// A thin RAII layer over one PostgreSQL connection (libpq), used only inside src/catalogue.
// Statements always take their values as parameters ($1, $2, ...): a value never becomes SQL
// text. Each statement text is prepared once per connection and reused. Failures are kiv::Error
// carrying the server's message.

#include "util/datetime.h"
#include "util/error.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct pg_conn;
struct pg_result;

namespace kiv::catalogue::detail {

// A failure reported by the server: the message, and the SQLSTATE code ("23505" for a unique
// key clash) so that callers can tell kinds of failures apart.
// The state of a statement that waited longer than lock_timeout for another session's lock.
inline constexpr const char* kLockNotAvailable = "55P03";
// The state of a row refused because a unique index holds its key.
inline constexpr const char* kUniqueViolation = "23505";

class PgError : public Error
{
  public:
    PgError(const std::string& message, std::string sqlState, std::string detail = {})
        : Error(message), m_sqlState(std::move(sqlState)), m_detail(std::move(detail))
    {
    }
    const std::string& sqlState() const { return m_sqlState; }
    // The server's detail line ("Key (...)=(...) already exists."); empty when it gave none.
    const std::string& detail() const { return m_detail; }

  private:
    std::string m_sqlState;
    std::string m_detail;
};

// The values of one statement in parameter order. Texts, whole numbers and date-times go as
// text; the zero DateTime and null() go as NULL; bytes go as binary bytea.
class PgParams
{
  public:
    PgParams& add(std::string_view text);
    PgParams& add(const char* text) { return add(std::string_view(text)); }
    PgParams& add(const std::string& text) { return add(std::string_view(text)); }
    PgParams& add(int64_t value);
    PgParams& add(int value) { return add(static_cast<int64_t>(value)); }
    PgParams& add(const DateTime& value);
    PgParams& addBytes(const std::vector<uint8_t>& bytes);
    PgParams& null();
    size_t size() const { return m_values.size(); }
    // The value of parameter i (0-based); nothing for NULL.
    const std::optional<std::string>& value(size_t i) const { return m_values[i]; }

  private:
    friend class PgConnection;
    // The values and their lengths as libpq takes them (NULL: a null pointer).
    std::pair<std::vector<const char*>, std::vector<int>> arrays() const;
    std::vector<std::optional<std::string>> m_values;
    std::vector<int> m_binary;
};

// The rows of one statement, owned; read by row and column (0-based), all in text form.
class PgResult
{
  public:
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&& other) noexcept;
    PgResult& operator=(PgResult&&) = delete;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    // Rows that an INSERT, UPDATE or DELETE changed.
    int64_t affected() const;
    bool isNull(int row, int col) const;
    // The text of a value; empty for NULL.
    std::string text(int row, int col) const;
    int64_t integer(int row, int col) const;
    // A stored date-time text; the zero DateTime for NULL.
    DateTime dateTime(int row, int col) const;
    // A bytea value.
    std::vector<uint8_t> bytes(int row, int col) const;

  private:
    pg_result* m_result;
};

class PgConnection
{
  public:
    // Connects to uri (postgresql://...). Throws kiv::Error with libpq's message when it fails.
    explicit PgConnection(const std::string& uri);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs one or more statements without parameters (schema, transaction control).
    void exec(const std::string& sql);
    // Runs one statement with params; throws PgError when the server refuses it.
    PgResult query(const std::string& sql, const PgParams& params = {});
    // Runs one statement with params without keeping it prepared: the server plans it for these
    // values each time. For searches, whose best plan depends on how many records their words
    // find; a plan kept for any values would guess.
    PgResult queryPlannedForValues(const std::string& sql, const PgParams& params);
    // Sends one statement with params and returns without waiting for the server, so that the
    // caller goes on with its work while the server runs it. The connection's next statement (or
    // finishSent) first waits for it; when the server refused it, that wait throws what
    // onRefusal throws for the PgError, or the PgError itself. One statement is out at a time: a
    // second send waits for the first.
    void send(const std::string& sql, const PgParams& params, std::function<void(const PgError&)> onRefusal);
    // Sends rows to the server with the COPY statement copySql ("COPY ... FROM STDIN"), in COPY's
    // text format (a line per row, fields separated by tabs), and returns without waiting for the
    // server to write them, as send() does: the connection's next statement waits for them.
    void sendCopy(const std::string& copySql, const std::string& rows, std::function<void(const PgError&)> onRefusal);
    // Sends a statement of upkeep outside any transaction, as send() does, but its failure is
    // dropped when the next statement waits for it: it changes nothing the session relies on.
    void sendUpkeep(const std::string& sql);
    // Waits for the statement that send() left out, if any; throws as send() says.
    void finishSent();
    // True when no statement is out, or the one out has finished (finishSent() then does not wait).
    bool sentDone();
    // Waits for that statement and drops its result or failure (before a rollback, which undoes it).
    void dropSent();
    // True when a statement sent with send() is still out and was sent outside a transaction block:
    // nothing of the session is left to roll back, and the connection may close without waiting
    // for it (the server finishes it, then reads that the session has ended).
    bool sentOutsideTransaction() const { return m_sent && !m_sentInTransaction; }
    // True inside a transaction block (also one that a failure has spoiled).
    bool inTransaction() const;
    // True inside a transaction block that a failed statement has spoiled: only a rollback helps.
    bool transactionFailed() const;

    // query() without the before-statement hook: for a read that the caller knows cannot see what
    // the hook would send.
    PgResult queryAsIs(const std::string& sql, const PgParams& params = {});
    // Runs hook before every statement of this connection (not before those the hook itself runs),
    // so that writes held back are sent before anything that could see them or end them.
    void setBeforeStatement(std::function<void()> hook) { m_beforeStatement = std::move(hook); }

  private:
    // Runs the before-statement hook, unless it is already running.
    void beforeStatement();
    [[noreturn]] void failWith(pg_result* result, const std::string& what);
    // The result of the statement sent last, or the connection's failure (a null result).
    pg_result* sentResult();
    // The result of a statement just run; throws PgError when the server refused it.
    PgResult checked(pg_result* result);
    // The name of the prepared statement for sql, preparing it on first use.
    const std::string& prepared(const std::string& sql, int paramCount);

    pg_conn* m_conn = nullptr;
    std::map<std::string, std::string, std::less<>> m_prepared;
    std::function<void()> m_beforeStatement;
    bool m_inBeforeStatement = false;
    // A statement sent and not yet waited for, and what makes of its refusal.
    bool m_sent = false;
    bool m_sentInTransaction = false;
    bool m_sentIsUpkeep = false;
    std::function<void(const PgError&)> m_onSentRefusal;
};

} // namespace kiv::catalogue::detail
