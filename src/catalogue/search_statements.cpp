// Search statements of the SQLite catalogue: a SearchQuery compiled into one SELECT with bound
// parameters (typed text never becomes SQL); word conditions go through the word index.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/fts.h"
#include "catalogue/record_columns.h"
#include "catalogue/schema.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>

namespace kiv::catalogue {

using detail::Query;
using detail::readDocument;
using detail::readFolder;

namespace {

struct BuiltQuery
{
    std::string sql;
    std::vector<QueryValue> params;
};

const detail::ColumnInfo& findColumn(const std::vector<detail::ColumnInfo>& cols, const std::string& name,
                                     const char* table)
{
    for (const auto& c : cols) {
        if (str::sameTextStr(c.name, str::trimBlanks(name))) {
            return c;
        }
    }
    throw Error(fmt::format("Table {} has no field '{}'", table, name));
}

struct SearchContext
{
    const char* table;
    const std::vector<detail::ColumnInfo>& columns;
    const char* ftsTable;
};

const detail::ColumnInfo& findColumn(const SearchContext& ctx, const std::string& name)
{
    return findColumn(ctx.columns, name, ctx.table);
}

// An OR group whose every member is a word search that the word index answers alone becomes one
// FTS expression "(a) OR (b) …", so the index drives the query and the first rows come at once
// (subqueries would each build their whole row set first). Returns nullopt when some member needs
// more than the index; "" when some member holds for every row (the group is then true).
std::optional<std::string> combinedMatch(const Condition& group, const SearchContext& ctx, bool& impossible)
{
    std::string match;
    impossible = true;
    for (const auto& sub : group.anyOf) {
        if (sub.op != CompareOp::TextSearch) {
            return std::nullopt;
        }
        const auto& col = findColumn(ctx, sub.column);
        if (!*col.fts) {
            return std::nullopt;
        }
        const std::string* text = std::get_if<std::string>(&sub.value);
        auto plan = detail::planTextSearch(text ? *text : std::string(), "", ctx.ftsTable, col.fts);
        if (plan.impossible) {
            continue; // false: adds nothing to the group
        }
        if (!plan.extraSql.empty()) {
            return std::nullopt;
        }
        impossible = false;
        if (plan.match.empty()) {
            return std::string(); // true for every row
        }
        match += (match.empty() ? "(" : " OR (") + plan.match + ")";
    }
    return match;
}

// One condition as SQL over the alias t; its parameters are appended to params. Word-index
// matches of top-level conditions are collected in topMatch (one MATCH drives the query), as are
// top-level OR groups that the index answers alone; other matches inside an OR group become
// subqueries.
std::string compileCondition(const Condition& c, const SearchContext& ctx, std::vector<QueryValue>& params,
                             std::string* topMatch)
{
    if (c.op == CompareOp::AnyOf && topMatch) {
        bool impossible = false;
        if (auto match = combinedMatch(c, ctx, impossible)) {
            if (impossible) {
                return "0";
            }
            if (!match->empty()) {
                *topMatch += (topMatch->empty() ? "(" : " AND (") + *match + ")";
            }
            return "1";
        }
    }
    if (c.op == CompareOp::AnyOf) {
        std::string sql;
        for (const auto& sub : c.anyOf) {
            sql += (sql.empty() ? "" : " OR ") + compileCondition(sub, ctx, params, nullptr);
        }
        return sql.empty() ? "0" : "(" + sql + ")";
    }
    const auto& col = findColumn(ctx, c.column);
    std::string colSql = fmt::format("t.\"{}\"", col.name);
    if (c.op != CompareOp::TextSearch) {
        params.push_back(c.value);
        return fmt::format("{} {} ?", colSql, compareOperatorText(c.op));
    }
    const std::string* text = std::get_if<std::string>(&c.value);
    auto plan = detail::planTextSearch(text ? *text : std::string(), colSql, *col.fts ? ctx.ftsTable : "", col.fts);
    if (plan.impossible) {
        return "0";
    }
    std::string sql;
    if (!plan.match.empty()) {
        if (topMatch) {
            *topMatch += (topMatch->empty() ? "" : " AND ") + plan.match;
        } else {
            sql = fmt::format("t.rowid IN (SELECT rowid FROM \"{0}\" WHERE \"{0}\" MATCH ?)", ctx.ftsTable);
            params.emplace_back(plan.match);
        }
    }
    if (!plan.extraSql.empty()) {
        sql += (sql.empty() ? "" : " AND ") + plan.extraSql;
        for (auto& p : plan.extraParams) {
            params.emplace_back(std::move(p));
        }
    }
    return sql.empty() ? "1" : sql;
}

// Where a word search's rows come from. ByWords: the word index finds the rows (then sorted when
// key order is asked); ByKey: the rows are read in key order and each is looked up in the word
// index, so the first rows of a word found in most rows come at once instead of after a sort of
// all of them.
enum class Drive { ByWords, ByKey };

struct SearchTable
{
    const char* table;
    const std::vector<detail::ColumnInfo>& columns;
    std::vector<const char*> keyColumns;
    const char* ftsTable;
};

struct CompiledSearch
{
    std::string match; // the FTS expression that drives the search; empty: none
    std::string where;
    std::vector<QueryValue> whereParams;
};

CompiledSearch compileSearch(const SearchQuery& query, const SearchTable& st)
{
    SearchContext ctx{st.table, st.columns, st.ftsTable};
    CompiledSearch c;
    for (const auto& cond : query.conditions) {
        std::string part = compileCondition(cond, ctx, c.whereParams, &c.match);
        if (part != "1") {
            c.where += (c.where.empty() ? "" : " AND ") + part;
        }
    }
    return c;
}

// The statement of a compiled search; after, when given, holds the key of a row that every row
// must follow in key order (the search goes on from there).
BuiltQuery buildSearch(const SearchQuery& query, const SearchTable& st, const CompiledSearch& c, Drive drive,
                       const std::vector<std::string>* after = nullptr)
{
    std::string cols;
    for (const auto& col : st.columns) {
        cols += fmt::format("{}t.\"{}\"", cols.empty() ? "" : ", ", col.name);
    }
    BuiltQuery b;
    std::string where = c.where;
    const char* joiner = " WHERE ";
    if (c.match.empty()) {
        b.sql = fmt::format("SELECT {} FROM \"{}\" AS t", cols, st.table);
    } else if (drive == Drive::ByKey) {
        b.sql = fmt::format("SELECT {} FROM \"{}\" AS t", cols, st.table);
        // Each row read in key order is looked up in the word index. A word's rows are found at
        // once by rowid; a prefix's would be gathered from every word it begins anew for each row
        // (milliseconds each), so its rows are gathered once, before the first row.
        const bool prefix = c.match.find('*') != std::string::npos;
        std::string found =
            prefix ? fmt::format("t.rowid IN (SELECT rowid FROM \"{0}\" WHERE \"{0}\" MATCH ?)", st.ftsTable)
                   : fmt::format("EXISTS (SELECT 1 FROM \"{0}\" WHERE \"{0}\" MATCH ? AND \"{0}\".rowid = t.rowid)",
                                 st.ftsTable);
        where = where.empty() ? found : found + " AND " + where;
        b.params.emplace_back(c.match);
    } else {
        // The word index drives the query: rows come as the index finds them, so a limit ends
        // the search early.
        b.sql =
            fmt::format("SELECT {0} FROM \"{1}\" JOIN \"{2}\" AS t ON t.rowid = \"{1}\".rowid WHERE \"{1}\" MATCH ?",
                        cols, st.ftsTable, st.table);
        b.params.emplace_back(c.match);
        joiner = " AND ";
    }
    std::string order;
    std::string marks;
    for (const char* k : st.keyColumns) {
        order += fmt::format("{}t.\"{}\"", order.empty() ? "" : ", ", k);
        marks += marks.empty() ? "?" : ", ?";
    }
    if (after) {
        const std::string follows = fmt::format("({}) > ({})", order, marks);
        where = where.empty() ? follows : where + " AND " + follows;
    }
    if (!where.empty()) {
        b.sql += joiner + where;
    }
    b.params.insert(b.params.end(), c.whereParams.begin(), c.whereParams.end());
    if (after) {
        b.params.insert(b.params.end(), after->begin(), after->end());
    }
    if (query.orderByKey) {
        b.sql += " ORDER BY " + order;
    }
    if (query.limit > 0) {
        b.sql += " LIMIT ?";
        b.params.emplace_back(query.limit);
    }
    return b;
}

void bindAll(Query& q, const std::vector<QueryValue>& params)
{
    int i = 1;
    for (const auto& p : params) {
        std::visit([&](const auto& v) { q.bind(i, v); }, p);
        ++i;
    }
}

// Key order over a word found in one row of fifty or more reads the table in key order: the
// sort of every found row would come before the first row otherwise. Counting stops at that
// share, so the choice costs at most a fiftieth of the table's rows from the index.
Drive chooseDrive(detail::Db& db, const SearchQuery& query, const SearchTable& st, const CompiledSearch& c)
{
    if (c.match.empty() || !query.orderByKey) {
        return Drive::ByWords;
    }
    Query size(db, fmt::format("SELECT max(rowid) FROM \"{}\"", st.table));
    int64_t rows = size.step() ? size.integer(0) : 0;
    int64_t enough = std::max<int64_t>(1000, rows / 50);
    if (rows < enough) {
        return Drive::ByWords;
    }
    Query count(db,
                fmt::format("SELECT count(*) FROM (SELECT 1 FROM \"{0}\" WHERE \"{0}\" MATCH ? LIMIT ?)", st.ftsTable));
    count.bind(1, c.match).bind(2, enough);
    return count.step() && count.integer(0) >= enough ? Drive::ByKey : Drive::ByWords;
}

// Rows read through the table in key order come first, this many at most; the word index finds
// the rest, after the last of them. Looking each row up in the word index is what makes the first
// rows quick, but it costs more per row than letting the index find them all.
constexpr int64_t kKeyOrderHead = 1000;

// Runs a statement, handing each row to fn; false when fn stopped the search. rows counts the
// rows handed over; lastKey, when given, receives the key of the last of them.
template <class Record, class Read>
bool runStatement(detail::Db& db, const BuiltQuery& b, const SearchTable& st, Read read,
                  const std::function<bool(const Record&)>& fn, int64_t& rows, std::vector<std::string>* lastKey)
{
    Query q(db, b.sql);
    bindAll(q, b.params);
    while (q.step()) {
        ++rows;
        if (lastKey) {
            lastKey->clear();
            for (size_t k = 0; k < st.keyColumns.size(); ++k) {
                lastKey->push_back(q.text(static_cast<int>(k))); // the key columns come first
            }
        }
        if (!fn(read(q))) {
            return false;
        }
    }
    return true;
}

template <class Record, class Read>
void forEachRow(detail::Db& db, const SearchQuery& query, const SearchTable& st, Read read,
                const std::function<bool(const Record&)>& fn)
{
    CompiledSearch c = compileSearch(query, st);
    int64_t rows = 0;
    if (chooseDrive(db, query, st, c) == Drive::ByWords) {
        runStatement(db, buildSearch(query, st, c, Drive::ByWords), st, read, fn, rows, nullptr);
        return;
    }
    SearchQuery head = query;
    head.limit = query.limit > 0 ? std::min(query.limit, kKeyOrderHead) : kKeyOrderHead;
    std::vector<std::string> lastKey;
    if (!runStatement(db, buildSearch(head, st, c, Drive::ByKey), st, read, fn, rows, &lastKey) || rows < head.limit ||
        (query.limit > 0 && rows >= query.limit)) {
        return;
    }
    SearchQuery rest = query;
    rest.limit = query.limit > 0 ? query.limit - rows : 0;
    runStatement(db, buildSearch(rest, st, c, Drive::ByWords, &lastKey), st, read, fn, rows, nullptr);
}

} // namespace

void Catalogue::forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const
{
    SearchTable st{"Documents",
                   detail::documentColumns(),
                   {"DriveMap", "Parent folders", "Folder", "File name"},
                   detail::kDocumentWords};
    forEachRow<DocumentRecord>(*m_impl->db, query, st, readDocument, fn);
}

void Catalogue::forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const
{
    SearchTable st{"Folders", detail::folderColumns(), {"DriveMap", "Parent folders", "Folder"}, detail::kFolderWords};
    forEachRow<FolderRecord>(*m_impl->db, query, st, readFolder, fn);
}

Condition Condition::compare(std::string column, CompareOp op, QueryValue value)
{
    return Condition{std::move(column), op, std::move(value), {}};
}

Condition Condition::textSearch(std::string column, std::string words)
{
    return Condition{std::move(column), CompareOp::TextSearch, std::move(words), {}};
}

Condition Condition::anyOfConditions(std::vector<Condition> conditions)
{
    return Condition{{}, CompareOp::AnyOf, std::string(), std::move(conditions)};
}

} // namespace kiv::catalogue
