// Search statements of the PostgreSQL catalogue: a SearchQuery compiled into one SELECT with
// parameters (typed text never becomes SQL). Comparisons of key columns ignore the case of ASCII
// letters, as the SQLite catalogue's NOCASE columns do; TEXTSEARCH looks the words up in the
// word tables, which hold every word of every column, stop words included, so that it gives the
// rows that the SQLite catalogue's word index and kiv_textsearch() give.

#include "catalogue/pg_db.h"
#include "catalogue/pg_records.h"
#include "catalogue/pg_schema.h"
#include "catalogue/pg_store.h"
#include "catalogue/schema.h"
#include "catalogue/word_index.h"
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
    const char* table;
    const std::vector<ColumnInfo>& columns;
    const char* words;
    std::vector<std::string_view> noCase; // columns compared ignoring letter case
    size_t keyColumns;                    // the first keyColumns columns are the key
};

const SearchTable& folderTable()
{
    static const SearchTable t{"Folders",
                               folderColumns(),
                               kPgFolderWords,
                               {"DriveMap", "Parent folders", "Folder", "Folder Title", "Folder type"},
                               3};
    return t;
}

const SearchTable& documentTable()
{
    static const SearchTable t{
        "Documents", documentColumns(), kPgDocumentWords, {"DriveMap", "Parent folders", "Folder", "File name"}, 4};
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

// A LIKE pattern for the words that begin with prefix.
std::string likePrefix(const std::string& prefix)
{
    std::string out;
    for (char c : prefix) {
        if (c == '\\' || c == '%' || c == '_') {
            out += '\\';
        }
        out += c;
    }
    return out + '%';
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

std::string compileTextSearch(const Condition& c, const SearchTable& t, size_t col, PgParams& p)
{
    const std::string* text = std::get_if<std::string>(&c.value);
    std::vector<SearchTerm> terms = searchTerms(text ? *text : std::string());
    std::string sql;
    for (const auto& term : terms) {
        if (term.word.find('*') != std::string::npos) {
            return "FALSE"; // an asterisk inside a word: no column word can hold it
        }
        p.add(static_cast<int64_t>(col));
        std::string part =
            fmt::format(R"(t."rowid" IN (SELECT "rowid" FROM "{}" WHERE "col" = {})", t.words, lastParam(p));
        if (!term.prefix) {
            p.add(term.word);
            part += R"( AND "word" = )" + lastParam(p);
        } else if (!term.word.empty()) {
            p.add(likePrefix(term.word));
            part += R"( AND "word" LIKE )" + lastParam(p);
        }
        sql += (sql.empty() ? "" : " AND ") + part + ")";
    }
    return sql.empty() ? "TRUE" : sql;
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
        return compileTextSearch(c, t, col, p);
    }
    const char* name = t.columns[col].name;
    if (isNumberColumn(name)) {
        return compileNumberCompare(c, name, p);
    }
    std::visit([&p](const auto& v) { p.add(v); }, c.value);
    if (ignoresCase(t, name)) {
        return fmt::format(R"(lower(t."{}") {} lower({}))", name, compareOperatorText(c.op), lastParam(p));
    }
    return fmt::format(R"(t."{}" {} {})", name, compareOperatorText(c.op), lastParam(p));
}

// The rows of a search come in pages of this many, so that a search over a whole catalogue
// holds one page in memory and fn may run statements of its own between pages.
constexpr int64_t kPageRows = 1000;

// The SELECT of a search: every column, then "rowid". Without an order by key the rows come in
// the order they were added, one page after afterRowid; with one, all of them (up to the limit).
std::string buildSearch(const SearchQuery& query, const SearchTable& t, PgParams& p, int64_t afterRowid)
{
    std::string where;
    for (const auto& c : query.conditions) {
        where += (where.empty() ? " WHERE " : " AND ") + compileCondition(c, t, p);
    }
    std::string cols;
    for (const auto& c : t.columns) {
        cols += fmt::format(R"(t."{}", )", c.name);
    }
    cols += R"(t."rowid")";
    std::string order;
    int64_t limit = query.limit;
    if (query.orderByKey) {
        for (size_t i = 0; i < t.keyColumns; ++i) {
            order += fmt::format(R"({}lower(t."{}"))", order.empty() ? "" : ", ", t.columns[i].name);
        }
    } else {
        p.add(afterRowid);
        where += (where.empty() ? " WHERE " : " AND ") + std::string(R"(t."rowid" > )") + lastParam(p);
        order = R"(t."rowid")";
        limit = limit > 0 ? std::min(limit, kPageRows) : kPageRows;
    }
    std::string sql = fmt::format(R"(SELECT {} FROM "{}" AS t{} ORDER BY {})", cols, t.table, where, order);
    if (limit > 0) {
        p.add(limit);
        sql += " LIMIT " + lastParam(p);
    }
    return sql;
}

// Runs a search page by page and calls fn with each record that read makes of a row.
template <typename Record, typename Read>
void forEachRow(PgConnection& db, SearchQuery query, const SearchTable& t, Read read,
                const std::function<bool(const Record&)>& fn)
{
    int64_t afterRowid = 0;
    const int rowidColumn = static_cast<int>(t.columns.size());
    for (;;) {
        PgParams p;
        const std::string sql = buildSearch(query, t, p, afterRowid);
        PgResult r = db.query(sql, p);
        for (int row = 0; row < r.rows(); ++row) {
            if (!fn(read(r, row, 0))) {
                return;
            }
        }
        if (query.orderByKey || r.rows() < kPageRows || (query.limit > 0 && query.limit <= r.rows())) {
            return;
        }
        afterRowid = r.integer(r.rows() - 1, rowidColumn);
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
