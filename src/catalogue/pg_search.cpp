// Search statements of the PostgreSQL catalogue: a SearchQuery compiled into one SELECT with
// parameters (typed text never becomes SQL). Comparisons of key columns ignore the case of ASCII
// letters, as the SQLite catalogue's NOCASE columns do; TEXTSEARCH looks the words up in the
// records' word columns, which hold every word of every column, stop words included, so that it
// gives the rows that the SQLite catalogue's word index and kiv_textsearch() give: "Words" those
// of the columns that index covers, "Other words" the rest. The word conditions of a search over
// "Words" become one text-search query, which the GIN index answers at once; those over "Other
// words" are checked row by row, as kiv_textsearch() checks them.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/schema.h"
#include "catalogue/word_index.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <optional>

namespace kiv::catalogue {

using namespace detail;

namespace {

struct SearchTable
{
    Table kind;
    const char* table;
    const std::vector<ColumnInfo>& columns;
    std::vector<std::string_view> noCase; // columns compared ignoring letter case
    size_t keyColumns;                    // the first keyColumns columns are the key
};

const SearchTable& folderTable()
{
    static const SearchTable t{Table::Folders,
                               "Folders",
                               folderColumns(),
                               {"DriveMap", "Parent folders", "Folder", "Folder Title", "Folder type"},
                               3};
    return t;
}

const SearchTable& documentTable()
{
    static const SearchTable t{
        Table::Documents, "Documents", documentColumns(), {"DriveMap", "Parent folders", "Folder", "File name"}, 4};
    return t;
}

size_t findColumn(const SearchTable& t, const std::string& name)
{
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (str::sameTextStr(t.columns[i].name, str::trimBlanks(name))) {
            return i;
        }
    }
    throw Error(fmt::format("Table {} has no field '{}'", t.table, name));
}

bool ignoresCase(const SearchTable& t, const char* column)
{
    return std::find(t.noCase.begin(), t.noCase.end(), std::string_view(column)) != t.noCase.end();
}

// $n of the value just added.
std::string lastParam(const PgParams& p)
{
    return fmt::format("${}", p.size());
}

bool isNumberColumn(std::string_view column)
{
    return column == "File size" || column == "NoOfPages";
}

// A comparison with a number column. A text that is a whole number compares as that number; any
// other text or a date-time compares as SQLite compares a text with a number: every number is
// less than every text.
std::string compileNumberCompare(const Condition& c, const char* name, PgParams& p)
{
    std::optional<int64_t> number;
    if (const auto* n = std::get_if<int64_t>(&c.value)) {
        number = *n;
    } else if (const auto* text = std::get_if<std::string>(&c.value)) {
        int64_t v = 0;
        const std::string trimmed(str::trimBlanks(*text));
        auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), v);
        if (ec == std::errc() && end == trimmed.data() + trimmed.size() && !trimmed.empty()) {
            number = v;
        }
    } else if (std::get<kiv::DateTime>(c.value).isZero()) {
        return "FALSE"; // NULL: no comparison holds
    }
    if (!number) {
        const bool numberIsLess =
            c.op == CompareOp::Less || c.op == CompareOp::LessEqual || c.op == CompareOp::NotEqual;
        return numberIsLess ? "TRUE" : "FALSE";
    }
    p.add(*number);
    return fmt::format(R"(t."{}" {} {})", name, compareOperatorText(c.op), lastParam(p));
}

// An operand of a text-search query: the lexeme quoted (quotes and backslashes escaped, which
// words never hold anyway).
std::string queryOperand(const std::string& lexeme, bool prefix)
{
    std::string out = "'";
    for (char c : lexeme) {
        if (c == '\'' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + (prefix ? "':*" : "'");
}

// What the words make of a condition: every record, none, or those of a text-search query over
// one of the two word columns ("Words", under the GIN index, or "Other words").
struct WordMatch
{
    bool all = false;
    bool none = false;
    std::string query;
    bool indexed = true;
};

// TEXTSEARCH(words in a column): every word (or prefix) as a lexeme of the column, joined by AND.
WordMatch textSearchMatch(const Condition& c, size_t col, const SearchTable& t)
{
    const std::string* text = std::get_if<std::string>(&c.value);
    WordMatch m;
    m.indexed = pgIndexedWordColumn(t.kind, col);
    for (const auto& term : searchTerms(text ? *text : std::string())) {
        if (term.word.find('*') != std::string::npos) {
            return WordMatch{false, true, {}, m.indexed}; // an asterisk inside a word: no column word can hold it
        }
        m.query +=
            (m.query.empty() ? "" : " & ") + queryOperand(pgLexeme(static_cast<int>(col), term.word), term.prefix);
    }
    m.all = m.query.empty();
    return m;
}

// The word match of a word search, or of an OR group of word searches in columns of the same word
// column (one query with "|"); nullopt for any other condition.
std::optional<WordMatch> wordMatch(const Condition& c, const SearchTable& t)
{
    if (c.op == CompareOp::TextSearch) {
        return textSearchMatch(c, findColumn(t, c.column), t);
    }
    if (c.op != CompareOp::AnyOf) {
        return std::nullopt;
    }
    std::string query;
    std::optional<bool> indexed;
    for (const auto& sub : c.anyOf) {
        auto m = wordMatch(sub, t);
        if (!m || (indexed && *indexed != m->indexed)) {
            return std::nullopt;
        }
        indexed = m->indexed;
        if (m->all) {
            return m;
        }
        if (!m->none) {
            query += (query.empty() ? "(" : " | (") + m->query + ")";
        }
    }
    return WordMatch{false, query.empty(), query, indexed.value_or(true)};
}

// A word match as SQL over the alias t.
std::string wordMatchSql(const WordMatch& m, PgParams& p)
{
    if (m.all || m.none) {
        return m.all ? "TRUE" : "FALSE";
    }
    p.add(m.query);
    if (!m.indexed) {
        return fmt::format(R"(array_to_tsvector(string_to_array(t."Other words", ' ')) @@ {}::tsquery)", lastParam(p));
    }
    return fmt::format(R"(t."Words" @@ {}::tsquery)", lastParam(p));
}

std::string compileCondition(const Condition& c, const SearchTable& t, PgParams& p)
{
    if (c.op == CompareOp::AnyOf) {
        std::string sql;
        for (const auto& sub : c.anyOf) {
            sql += (sql.empty() ? "" : " OR ") + compileCondition(sub, t, p);
        }
        return sql.empty() ? "FALSE" : "(" + sql + ")";
    }
    const size_t col = findColumn(t, c.column);
    if (c.op == CompareOp::TextSearch) {
        return wordMatchSql(textSearchMatch(c, col, t), p);
    }
    const char* name = t.columns[col].name;
    if (isNumberColumn(name)) {
        return compileNumberCompare(c, name, p);
    }
    std::visit([&p](const auto& v) { p.add(v); }, c.value);
    if (ignoresCase(t, name)) {
        return fmt::format(R"(lower(t."{}") {} lower({} COLLATE "C"))", name, compareOperatorText(c.op), lastParam(p));
    }
    return fmt::format(R"(t."{}" {} {})", name, compareOperatorText(c.op), lastParam(p));
}

// The match of a condition at the top of a search that the GIN index answers; nullopt for other
// conditions (those in "Other words" among them, which are checked row by row).
std::optional<WordMatch> topLevelWordMatch(const Condition& c, const SearchTable& t)
{
    if (c.op != CompareOp::AnyOf && c.op != CompareOp::TextSearch) {
        return std::nullopt;
    }
    auto m = wordMatch(c, t);
    return m && m->indexed ? m : std::nullopt;
}

// The word conditions at the top of a search joined into one word match (AND), so that the GIN
// index is read once.
WordMatch topWordMatch(const SearchQuery& query, const SearchTable& t)
{
    WordMatch words{true, false, {}};
    for (const auto& c : query.conditions) {
        auto m = topLevelWordMatch(c, t);
        if (!m || m->all || words.none) {
            continue;
        }
        if (m->none) {
            words = *m;
        } else {
            words.query += (words.all ? "(" : " & (") + m->query + ")";
            words.all = false;
        }
    }
    return words;
}

// The conditions of a search as a WHERE clause ("" for none): the other conditions, then the
// word match.
std::string buildWhere(const SearchQuery& query, const SearchTable& t, PgParams& p)
{
    std::string where;
    for (const auto& c : query.conditions) {
        if (!topLevelWordMatch(c, t)) {
            where += (where.empty() ? "" : " AND ") + compileCondition(c, t, p);
        }
    }
    const WordMatch words = topWordMatch(query, t);
    if (!words.all) {
        where += (where.empty() ? "" : " AND ") + wordMatchSql(words, p);
    }
    return where;
}

// How the rows of a word search are found. The server's planner knows how many records hold a
// word from its statistics, but for a prefix it only guesses, often wrong by orders of
// magnitude: then it reads the whole table in order for a prefix found in ten records, or sorts a
// hundred thousand records to give the first hundred. For a search with a prefix the share of
// records it finds is measured on a sample of the table instead, and the planner is told which
// way to go: ByWords, the GIN index finds every record and they are sorted; InOrder, the records
// are read in the order asked and each is checked (its first rows come at once when many match).
enum class Drive { Planner, ByWords, InOrder };

// Records sampled to measure the share a prefix finds: enough to tell one record in fifty (about
// twenty found) from a rare prefix (none), few enough to cost a fraction of a millisecond a
// thousand records.
constexpr double kSampleRows = 1000;

Drive chooseDrive(PgConnection& db, const SearchQuery& query, const SearchTable& t)
{
    const WordMatch words = topWordMatch(query, t);
    if (words.all || words.none || words.query.find(":*") == std::string::npos) {
        return Drive::Planner;
    }
    const double rows = static_cast<double>(
        db.query(fmt::format(R"(SELECT coalesce(max("rowid"), 0) FROM "{}")", t.table)).integer(0, 0));
    if (rows < 1000) {
        return Drive::Planner;
    }
    PgParams p;
    p.add(words.query).add(fmt::format("{:.4f}", std::min(100.0, 100 * kSampleRows / rows)));
    PgResult r =
        db.queryPlannedForValues(fmt::format(R"(SELECT count(*) FILTER (WHERE t."Words" @@ $1::tsquery), count(*)
 FROM "{}" AS t TABLESAMPLE SYSTEM ($2::real))",
                                             t.table),
                                 p);
    const double found = static_cast<double>(r.integer(0, 0));
    const double sampled = std::max<double>(1, static_cast<double>(r.integer(0, 1)));
    // As the SQLite catalogue decides: in order when one record of fifty or more matches.
    return found / sampled >= 1.0 / 50 && found / sampled * rows >= 1000 ? Drive::InOrder : Drive::ByWords;
}

// The planner settings of a drive for the connection while the search runs; undone by its
// destructor.
class DriveSettings
{
  public:
    DriveSettings(PgConnection& db, Drive drive) : m_db(db) { change(drive); }
    ~DriveSettings()
    {
        try {
            if (!m_db.transactionFailed()) {
                reset();
            }
        } catch (...) {
        }
    }
    DriveSettings(const DriveSettings&) = delete;
    DriveSettings& operator=(const DriveSettings&) = delete;

    // Makes drive the one for the statements that follow.
    void change(Drive drive)
    {
        reset();
        if (drive == Drive::ByWords) {
            m_db.exec("SET enable_seqscan = off; SET enable_indexscan = off");
        } else if (drive == Drive::InOrder) {
            m_db.exec("SET enable_seqscan = off; SET enable_bitmapscan = off");
        }
        m_set = drive != Drive::Planner;
    }

  private:
    void reset()
    {
        if (m_set) {
            m_db.exec("RESET enable_seqscan; RESET enable_indexscan; RESET enable_bitmapscan");
            m_set = false;
        }
    }

    PgConnection& m_db;
    bool m_set = false;
};

// A cursor over the rest of a search, kept by the server beyond the statement that opens it
// (WITH HOLD): its rows are found once, by the plan for all of them, and read a page at a time.
// Closed by its destructor.
class RestCursor
{
  public:
    RestCursor(PgConnection& db, const std::string& select, const PgParams& p)
        : m_db(db), m_name(fmt::format("kiv_search_{}", ++s_opened))
    {
        // Outside a transaction the server finds and keeps every row at once. With the default
        // 4 MB of working memory the word index's bitmap of a large result turned lossy (each row
        // of its pages checked again) and the rows were sorted and kept on disk: 200,000 rows of a
        // million took a quarter longer. The session's own setting comes back right after.
        const bool raised = m_db.query("SELECT set_config('work_mem', '128MB', false) FROM (SELECT 1) AS one"
                                       " WHERE pg_catalog.pg_size_bytes(current_setting('work_mem')) < 134217728")
                                .rows() > 0;
        ScopeExit restore([&] {
            try {
                if (raised && !m_db.transactionFailed()) {
                    m_db.exec("RESET work_mem");
                }
            } catch (...) {
                // Only more working memory stays for the session's next searches.
            }
        });
        m_db.query(fmt::format("DECLARE {} NO SCROLL CURSOR WITH HOLD FOR {}", m_name, select), p);
    }
    ~RestCursor()
    {
        try {
            if (!m_db.transactionFailed()) {
                m_db.exec("CLOSE " + m_name);
            }
        } catch (...) {
        }
    }
    RestCursor(const RestCursor&) = delete;
    RestCursor& operator=(const RestCursor&) = delete;

    PgResult fetch(int64_t rows) { return m_db.query(fmt::format("FETCH {} FROM {}", rows, m_name)); }

  private:
    PgConnection& m_db;
    std::string m_name;
    static inline int64_t s_opened = 0; // cursors of nested searches get names of their own
};

// The rows of a search come in pages of this many, so that a search over a whole catalogue
// holds one page in memory, its first rows come without waiting for the others, and fn may run
// statements of its own between pages. The first page is the size of the first batch a search
// window shows: a search that many rows answer, or whose reader stops there, reads no more.
constexpr int64_t kFirstPageRows = 100;
constexpr int64_t kPageRows = 1000;
// The rest of a search found by the word index comes from its cursor in pages of this many: a
// whole catalogue's worth of rows costs fewer round trips, and a page still holds a few
// megabytes at most.
constexpr int64_t kCursorPageRows = 5000;

// Where a page of a search begins: after the rowid of the last row of the page before (the order
// the rows were added in), or after its key (key order).
struct PageStart
{
    int64_t rowid = 0;
    std::vector<std::string> key; // empty: the first page
};

// The SELECT of one page of pageRows rows of a search (0: every row after the start): every
// column, then "rowid".
std::string buildSearch(const SearchQuery& query, const SearchTable& t, PgParams& p, const PageStart& after,
                        int64_t pageRows)
{
    std::string where = buildWhere(query, t, p);
    std::string cols;
    for (const auto& c : t.columns) {
        cols += fmt::format(R"(t."{}", )", c.name);
    }
    cols += R"(t."rowid")";
    std::string order;
    std::string follows;
    if (query.orderByKey) {
        std::string marks;
        for (size_t i = 0; i < t.keyColumns; ++i) {
            order += fmt::format(R"({}lower(t."{}"))", order.empty() ? "" : ", ", t.columns[i].name);
            if (!after.key.empty()) {
                p.add(after.key[i]);
                marks += fmt::format("{}lower({} COLLATE \"C\")", marks.empty() ? "" : ", ", lastParam(p));
            }
        }
        if (!after.key.empty()) {
            follows = fmt::format("({}) > ({})", order, marks);
        }
    } else {
        // The first page has no lower bound: "rowid > 0" would let the server read the whole
        // rowid index into a bitmap beside the word index's.
        if (after.rowid > 0) {
            p.add(after.rowid);
            // Every row after the first page is found by the word index; the rowid bound only
            // filters its rows (as an index condition it would read the rest of the rowid index).
            follows = std::string(pageRows == 0 ? R"((t."rowid" + 0) > )" : R"(t."rowid" > )") + lastParam(p);
        }
        order = R"(t."rowid")";
    }
    if (!follows.empty()) {
        where += (where.empty() ? "" : " AND ") + follows;
    }
    std::string limit;
    if (pageRows > 0 || query.limit > 0) {
        p.add(pageRows > 0 && query.limit > 0 ? std::min(query.limit, pageRows) : std::max(query.limit, pageRows));
        limit = " LIMIT " + lastParam(p);
    }
    return fmt::format(R"(SELECT {} FROM "{}" AS t{}{} ORDER BY {}{})", cols, t.table, where.empty() ? "" : " WHERE ",
                       where, order, limit);
}

// The rows of a search in the order they were added, after the rowid where after starts, through
// a cursor a page at a time.
template <typename Record, typename Read>
void readRest(PgConnection& db, const SearchQuery& query, const SearchTable& t, Read read,
              const std::function<bool(const Record&)>& fn, const PageStart& after)
{
    PgParams p;
    RestCursor cursor(db, buildSearch(query, t, p, after, 0), p);
    for (;;) {
        PgResult r = cursor.fetch(kCursorPageRows);
        for (int row = 0; row < r.rows(); ++row) {
            if (!fn(read(r, row, 0))) {
                return;
            }
        }
        if (r.rows() < kCursorPageRows) {
            return;
        }
    }
}

// Runs a search page by page and calls fn with each record that read makes of a row.
template <typename Record, typename Read>
void forEachRow(PgConnection& db, SearchQuery query, const SearchTable& t, Read read,
                const std::function<bool(const Record&)>& fn)
{
    PageStart after;
    const int rowidColumn = static_cast<int>(t.columns.size());
    const Drive drive = chooseDrive(db, query, t);
    DriveSettings settings(db, drive);
    // A search the word index drives finds all its rows for any page: its few rows (a prefix in
    // less than one record of fifty) come in one page as soon as in a hundred.
    int64_t pageRows = drive == Drive::ByWords ? kPageRows : kFirstPageRows;
    for (bool first = true;; first = false, pageRows = kPageRows) {
        if (!first && !query.orderByKey && !topWordMatch(query, t).all) {
            // Past the first page in the order the rows were added, the word index finds the
            // rest at once: reading on in that order would test every record after the first page.
            settings.change(Drive::ByWords);
            readRest<Record>(db, query, t, read, fn, after);
            return;
        }
        PgParams p;
        const std::string sql = buildSearch(query, t, p, after, pageRows);
        PgResult r = db.queryPlannedForValues(sql, p);
        for (int row = 0; row < r.rows(); ++row) {
            if (!fn(read(r, row, 0))) {
                return;
            }
        }
        if (r.rows() < pageRows || (query.limit > 0 && query.limit <= r.rows())) {
            return;
        }
        const int last = r.rows() - 1;
        after.rowid = r.integer(last, rowidColumn);
        after.key.clear();
        for (size_t i = 0; i < t.keyColumns; ++i) {
            after.key.push_back(r.text(last, static_cast<int>(i))); // the key columns come first
        }
        if (query.limit > 0) {
            query.limit -= r.rows();
        }
    }
}

} // namespace

void PgStore::forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const
{
    forEachRow(*m_db, query, documentTable(), pgReadDocument, fn);
}

void PgStore::forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const
{
    forEachRow(*m_db, query, folderTable(), pgReadFolder, fn);
}

} // namespace kiv::catalogue
