/*
 * Binds libpq at run time and runs SQL over one PostgreSQL connection. PgParams gathers a
 * statement's values, PgConnection hands them to libpq as pointer arrays, and a PgResult owns the
 * rows that come back. One statement may be left running by send, sendCopy or sendUpkeep, and its
 * result must be collected through finishSent or dropSent before libpq can take another. exec,
 * query and queryPlannedForValues run the before-statement hook first and wait second, so that
 * whatever the hook sends is waited for too. A refused statement leaves through failWith, which
 * frees its result. The state kept between calls has no lock, so threads must not use one
 * connection at the same time.
 */
#include "catalogue/pg_db.h"

#include <dlfcn.h>
#include <fmt/format.h>
#include <libpq-fe.h>

namespace kiv::catalogue::detail {

namespace {

// The functions of libpq this file calls.
#define KIV_LIBPQ_FUNCTIONS(X)                                                                                         \
    X(PQclear)                                                                                                         \
    X(PQcmdTuples)                                                                                                     \
    X(PQconnectdb)                                                                                                     \
    X(PQconsumeInput)                                                                                                  \
    X(PQerrorMessage)                                                                                                  \
    X(PQexec)                                                                                                          \
    X(PQexecParams)                                                                                                    \
    X(PQexecPrepared)                                                                                                  \
    X(PQfinish)                                                                                                        \
    X(PQgetisnull)                                                                                                     \
    X(PQgetlength)                                                                                                     \
    X(PQgetResult)                                                                                                     \
    X(PQgetvalue)                                                                                                      \
    X(PQisBusy)                                                                                                        \
    X(PQntuples)                                                                                                       \
    X(PQnfields)                                                                                                       \
    X(PQprepare)                                                                                                       \
    X(PQputCopyData)                                                                                                   \
    X(PQputCopyEnd)                                                                                                    \
    X(PQresultErrorField)                                                                                              \
    X(PQresultErrorMessage)                                                                                            \
    X(PQresultStatus)                                                                                                  \
    X(PQsendQueryPrepared)                                                                                             \
    X(PQsetNoticeProcessor)                                                                                            \
    X(PQstatus)                                                                                                        \
    X(PQtransactionStatus)

// libpq, opened with the first connection to a catalogue server: every other start of the
// programs loads neither it nor the dozen libraries beneath it (Kerberos, LDAP, TLS), which
// took a quarter of the start-up of kiv.
struct Libpq
{
// Each pointer takes its type from the declaration in libpq-fe.h. decltype does not evaluate its
// operand, so naming the function here does not make the program link against libpq.
#define KIV_LIBPQ_POINTER(name) decltype(&::name) name = nullptr;
    KIV_LIBPQ_FUNCTIONS(KIV_LIBPQ_POINTER)
#undef KIV_LIBPQ_POINTER
};

// Loads libpq and its functions; throws when it cannot.
const Libpq* loadLibpq()
{
    static Libpq api;
    // RTLD_NOW resolves every symbol at once, so an unusable library fails here and not in the
    // middle of a statement. The handle stays open, because the pointers in api are used until the
    // process ends.
    void* lib = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        throw Error(std::string("The PostgreSQL client library cannot be loaded: ") +
                    (why ? why : "libpq.so.5 not found"));
    }
// The list drives both the pointers of Libpq and this look-up, so a further libpq function needs
// only its line in KIV_LIBPQ_FUNCTIONS. A missing function stops the loading, so no caller meets a
// null pointer.
#define KIV_LIBPQ_LOAD(name)                                                                                           \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));                                               \
    if (!api.name) {                                                                                                   \
        throw Error("The PostgreSQL client library cannot be loaded: libpq.so.5 has no " #name);                       \
    }
    KIV_LIBPQ_FUNCTIONS(KIV_LIBPQ_LOAD)
#undef KIV_LIBPQ_LOAD
    return &api;
}

// The functions of libpq, loaded on first use. Reading a large result calls these millions of
// times, so after the first call this is a single check.
const Libpq& pq()
{
    // The language runs this initialisation once even when threads race for it. When loadLibpq
    // throws, the pointer counts as not initialised and the next call tries again.
    static const Libpq* const api = loadLibpq();
    return *api;
}

// libpq's messages end with a newline (and carry "ERROR:  " on notices): keep the text only.
std::string trimmedMessage(const char* message)
{
    std::string s = message ? message : "";
    // Only the end is trimmed, line breaks within a message stay. The "ERROR:" prefix is taken off
    // in failWith.
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// The value of one hex digit, which the caller must pass: whatever is not 0-9 or a-f is reckoned
// as A-F, so 'C' gives 12.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c - 'A' + 10;
}

} // namespace

// --- PgParams ----------------------------------------------------------------------------

PgParams& PgParams::add(std::string_view text)
{
    // Every adding method appends to m_values and m_binary alike: the two must stay equally long,
    // since libpq reads them by the same index.
    m_values.emplace_back(std::string(text));
    m_binary.push_back(0);
    return *this;
}

PgParams& PgParams::add(int64_t value)
{
    // The number travels as decimal text, and the server converts it to the type it infers for the
    // parameter.
    return add(std::to_string(value));
}

PgParams& PgParams::add(const DateTime& value)
{
    // The zero DateTime stands for "no date" and is stored as NULL; PgResult::dateTime turns NULL
    // back into it.
    return value.isZero() ? null() : add(value.toIso());
}

PgParams& PgParams::addBytes(const std::vector<uint8_t>& bytes)
{
    m_values.emplace_back(std::string(bytes.begin(), bytes.end()));
    // Format 1 makes libpq send the bytes by their length, so zero bytes among them are kept.
    // Values of format 0 are read up to their terminating zero and their length is ignored.
    m_binary.push_back(1);
    return *this;
}

// The pointers lead into the strings of m_values, so the PgParams must stay alive and unchanged
// until libpq has taken the values.
std::pair<std::vector<const char*>, std::vector<int>> PgParams::arrays() const
{
    std::pair<std::vector<const char*>, std::vector<int>> out;
    for (const auto& v : m_values) {
        // A null pointer means NULL, while an empty text gives a valid pointer with length 0, so
        // the two stay distinct on the server.
        out.first.push_back(v ? v->data() : nullptr);
        out.second.push_back(v ? static_cast<int>(v->size()) : 0);
    }
    return out;
}

PgParams& PgParams::null()
{
    m_values.emplace_back(std::nullopt);
    m_binary.push_back(0);
    return *this;
}

// --- PgResult ----------------------------------------------------------------------------

PgResult::PgResult(pg_result* result) : m_result(result)
{
}

PgResult::~PgResult()
{
    if (m_result) {
        pq().PQclear(m_result);
    }
}

PgResult::PgResult(PgResult&& other) noexcept : m_result(other.m_result)
{
    // The source gives up the result, so that only one destructor clears it.
    other.m_result = nullptr;
}

int PgResult::rows() const
{
    return pq().PQntuples(m_result);
}

int PgResult::columns() const
{
    return pq().PQnfields(m_result);
}

int64_t PgResult::affected() const
{
    const char* n = pq().PQcmdTuples(m_result);
    // libpq gives the count as text, "3" for three rows, and an empty text for a command that
    // counts none, which becomes 0.
    return n && *n ? std::stoll(n) : 0;
}

bool PgResult::isNull(int row, int col) const
{
    return pq().PQgetisnull(m_result, row, col) != 0;
}

std::string PgResult::text(int row, int col) const
{
    // An empty text and NULL look the same here; isNull tells them apart.
    return std::string(pq().PQgetvalue(m_result, row, col), static_cast<size_t>(pq().PQgetlength(m_result, row, col)));
}

int64_t PgResult::integer(int row, int col) const
{
    return isNull(row, col) ? 0 : std::stoll(pq().PQgetvalue(m_result, row, col));
}

DateTime PgResult::dateTime(int row, int col) const
{
    // A text that does not parse as a date-time also gives the zero DateTime, without an error.
    return isNull(row, col) ? DateTime{} : DateTime::parseIso(text(row, col)).value_or(DateTime{});
}

std::vector<uint8_t> PgResult::bytes(int row, int col) const
{
    // bytea in text form is "\x" and two hex digits per byte.
    std::string hex = text(row, col);
    std::vector<uint8_t> out;
    // NULL arrives as an empty text and ends here, as does a text in another form; a stored value
    // of no bytes is just "\x" and gives an empty vector as well.
    if (hex.size() < 2 || hex[0] != '\\' || hex[1] != 'x') {
        return out;
    }
    out.reserve((hex.size() - 2) / 2);
    // Starts after the "\x" and takes two digits at a time: "\x4b1f" gives 4*16+11 = 75 and
    // 1*16+15 = 31.
    for (size_t i = 2; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1])));
    }
    return out;
}

// --- PgConnection ------------------------------------------------------------------------

PgConnection::PgConnection(const std::string& uri)
{
    m_conn = pq().PQconnectdb(uri.c_str());
    // A failed attempt still returns a connection object that holds the message; a null one means
    // that it could not be allocated.
    if (!m_conn || pq().PQstatus(m_conn) != CONNECTION_OK) {
        std::string message = trimmedMessage(m_conn ? pq().PQerrorMessage(m_conn) : "out of memory");
        // The destructor does not run when the constructor throws, so the object is released here,
        // after its message has been copied.
        pq().PQfinish(m_conn);
        m_conn = nullptr;
        throw Error(fmt::format("Cannot connect to the catalogue server: {}", message));
    }
    // Notices (such as "relation already exists, skipping") are not for the user.
    pq().PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    // A write waits for another session's rows as long as a write of the catalogue file waits for
    // its lock, then fails as busy (see failWith). The word indexes' pending lists stay short, so
    // that searches read them quickly (see pg_schema.cpp). A search runs in this session alone:
    // the server's guess of a prefix's records often called for helper processes, whose start
    // took a rare prefix's first page from 0.3 to 6 ms.
    exec("SET lock_timeout = '30s'; SET gin_pending_list_limit = '512kB'; SET max_parallel_workers_per_gather = 0");
}

// Neither runs the hook nor waits for a statement still out, so its refusal would go unreported.
// The server rolls back a transaction left open.
PgConnection::~PgConnection()
{
    pq().PQfinish(m_conn);
}

// Takes over result, which may be null when the connection itself failed; the message then comes
// from the connection and the code is empty.
void PgConnection::failWith(pg_result* result, const std::string& what)
{
    const char* state = result ? pq().PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* detail = result ? pq().PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    std::string message = trimmedMessage(result ? pq().PQresultErrorMessage(result) : pq().PQerrorMessage(m_conn));
    if (message.empty()) {
        message = trimmedMessage(pq().PQerrorMessage(m_conn));
    }
    // The fields point into the result, so they are copied before it is cleared.
    std::string code = state ? state : "";
    std::string details = detail ? detail : "";
    pq().PQclear(result);
    // The user gets a plain message, while the code is kept for callers that tell failures apart
    // by sqlState().
    if (code == kLockNotAvailable) {
        throw PgError("The catalogue is busy; try again", code);
    }
    if (message.rfind("ERROR:", 0) == 0) {
        // Drops the prefix and the spaces behind it: in "ERROR:  duplicate key" the first other
        // character from position 6 on is at 8, which leaves "duplicate key".
        message.erase(0, message.find_first_not_of(' ', 6));
    }
    throw PgError(what.empty() ? message : what + ": " + message, code, details);
}

void PgConnection::beforeStatement()
{
    // The hook's own statements come through here again; the flag lets them pass and so prevents
    // endless recursion.
    if (!m_beforeStatement || m_inBeforeStatement) {
        return;
    }
    m_inBeforeStatement = true;
    try {
        m_beforeStatement();
    } catch (...) {
        // Without this reset a hook that threw once would not run again on this connection.
        m_inBeforeStatement = false;
        throw;
    }
    m_inBeforeStatement = false;
}

void PgConnection::exec(const std::string& sql)
{
    beforeStatement();
    finishSent();
    pg_result* r = pq().PQexec(m_conn, sql.c_str());
    // A null result reads as a fatal error in libpq, so a lost connection takes the same path as a
    // refusal.
    ExecStatusType st = pq().PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        failWith(r, {});
    }
    pq().PQclear(r);
}

// The server infers the parameter types. The returned reference stays valid as statements are
// added, since a std::map does not move its elements.
const std::string& PgConnection::prepared(const std::string& sql, int paramCount)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end()) {
        return it->second;
    }
    finishSent();
    // Names count up from kiv1 and are unique because entries are not removed. A refused statement
    // is not recorded, so its name is free for the next one.
    std::string name = fmt::format("kiv{}", m_prepared.size() + 1);
    pg_result* r = pq().PQprepare(m_conn, name.c_str(), sql.c_str(), paramCount, nullptr);
    if (pq().PQresultStatus(r) != PGRES_COMMAND_OK) {
        failWith(r, {});
    }
    pq().PQclear(r);
    return m_prepared.emplace(sql, std::move(name)).first->second;
}

// Takes over r: it ends up in the returned PgResult or is cleared by failWith.
PgResult PgConnection::checked(pg_result* r)
{
    ExecStatusType st = pq().PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        failWith(r, {});
    }
    return PgResult(r);
}

PgResult PgConnection::query(const std::string& sql, const PgParams& params)
{
    beforeStatement();
    return queryAsIs(sql, params);
}

PgResult PgConnection::queryAsIs(const std::string& sql, const PgParams& params)
{
    // prepared() returns at once for a known statement without waiting, so the wait has to happen
    // here.
    finishSent();
    const int n = static_cast<int>(params.size());
    const std::string& name = prepared(sql, n);
    const auto a = params.arrays();
    return checked(
        pq().PQexecPrepared(m_conn, name.c_str(), n, a.first.data(), a.second.data(), params.m_binary.data(), 0));
}

PgResult PgConnection::queryPlannedForValues(const std::string& sql, const PgParams& params)
{
    beforeStatement();
    finishSent();
    const auto a = params.arrays();
    // Nothing is kept under a name, so m_prepared stays out of it. The last argument, 0, asks for
    // text results, which the PgResult readers rely on.
    return checked(pq().PQexecParams(m_conn, sql.c_str(), static_cast<int>(params.size()), nullptr, a.first.data(),
                                     a.second.data(), params.m_binary.data(), 0));
}

// Does not run the before-statement hook. The values may go once this returns, as libpq has copied
// them into its own buffer.
void PgConnection::send(const std::string& sql, const PgParams& params, std::function<void(const PgError&)> onRefusal)
{
    finishSent();
    const int n = static_cast<int>(params.size());
    const std::string& name = prepared(sql, n);
    const auto a = params.arrays();
    // Noted before sending: while the statement runs, libpq reports the connection only as active
    // and no longer tells whether a block is open.
    m_sentInTransaction = inTransaction();
    m_sentIsUpkeep = false;
    if (!pq().PQsendQueryPrepared(m_conn, name.c_str(), n, a.first.data(), a.second.data(), params.m_binary.data(),
                                  0)) {
        failWith(nullptr, {});
    }
    // Set only after the sending succeeded, so a failed call leaves nothing to wait for.
    m_sent = true;
    m_onSentRefusal = std::move(onRefusal);
}

void PgConnection::sendCopy(const std::string& copySql, const std::string& rows,
                            std::function<void(const PgError&)> onRefusal)
{
    finishSent();
    pg_result* r = pq().PQexec(m_conn, copySql.c_str());
    if (pq().PQresultStatus(r) != PGRES_COPY_IN) {
        failWith(r, {});
    }
    pq().PQclear(r);
    m_sentInTransaction = inTransaction();
    m_sentIsUpkeep = false;
    // From here the connection is in the COPY until its end is sent: the statement's result (or
    // refusal) then comes as a sent statement's does.
    const bool sent = pq().PQputCopyData(m_conn, rows.data(), static_cast<int>(rows.size())) == 1;
    // A null message ends the COPY normally. A text makes the server refuse the whole statement,
    // so rows that arrived in part are not kept.
    const bool ended = pq().PQputCopyEnd(m_conn, sent ? nullptr : "the rows could not be sent") == 1;
    m_sent = true;
    m_onSentRefusal = std::move(onRefusal);
    if (!sent || !ended) {
        // The outcome is collected at once, which normally throws the refusal; failWith covers a
        // statement that ended without one.
        finishSent();
        failWith(nullptr, {});
    }
}

pg_result* PgConnection::sentResult()
{
    // Cleared first, so that statements run while the outcome is handled do not wait for this one
    // again.
    m_sent = false;
    // A statement gives one result, then none (a null one).
    pg_result* first = pq().PQgetResult(m_conn);
    // libpq accepts no new command until PQgetResult has returned null, so the rest is read and
    // dropped.
    while (pg_result* more = first ? pq().PQgetResult(m_conn) : nullptr) {
        pq().PQclear(more);
    }
    return first;
}

void PgConnection::sendUpkeep(const std::string& sql)
{
    // Inside a block a failed upkeep statement would spoil the transaction, although finishSent
    // drops its failure.
    if (inTransaction()) {
        throw Error("Upkeep of the catalogue goes outside transactions");
    }
    send(sql, {}, nullptr);
    // Set after send(), which clears the flag.
    m_sentIsUpkeep = true;
}

bool PgConnection::sentDone()
{
    if (!m_sent) {
        return true;
    }
    // What has come from the server is read; a broken connection counts as done (its wait fails).
    return pq().PQconsumeInput(m_conn) == 0 || pq().PQisBusy(m_conn) == 0;
}

void PgConnection::finishSent()
{
    if (!m_sent) {
        return;
    }
    if (m_sentIsUpkeep) {
        // Its failure changes nothing of the session's work.
        m_sentIsUpkeep = false;
        pq().PQclear(sentResult());
        return;
    }
    // Moved out before the wait, so that the handler may itself send a statement with a handler of
    // its own.
    const auto onRefusal = std::move(m_onSentRefusal);
    m_onSentRefusal = nullptr;
    try {
        checked(sentResult());
    } catch (const PgError& e) {
        // The handler may throw an error of its own in place of e; when it returns, e goes on to
        // the caller.
        if (onRefusal) {
            onRefusal(e);
        }
        throw;
    }
}

void PgConnection::dropSent()
{
    if (m_sent) {
        // The handler is forgotten as well: work about to be undone has no refusal to report.
        m_onSentRefusal = nullptr;
        m_sentIsUpkeep = false;
        pq().PQclear(sentResult());
    }
}

bool PgConnection::inTransaction() const
{
    // With a statement out the status is just "active", so the answer is the one noted when it was
    // sent. A spoiled block counts as open, since it still needs its rollback.
    PGTransactionStatusType st = pq().PQtransactionStatus(m_conn);
    if (st == PQTRANS_ACTIVE && m_sent) {
        return m_sentInTransaction; // a statement sent outside a transaction block is its own
    }
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR || st == PQTRANS_ACTIVE;
}

bool PgConnection::transactionFailed() const
{
    // While a sent statement is out the status is "active", so its failure shows here only after
    // finishSent or dropSent has taken the result.
    return pq().PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

} // namespace kiv::catalogue::detail
