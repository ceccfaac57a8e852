// Search statements of the SQLite catalogue: a SearchQuery compiled into one SELECT with bound
// parameters (typed text never becomes SQL); word conditions go through the word index.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/fts.h"
#include "catalogue/record_columns.h"
#include "catalogue/schema.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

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

// One condition as SQL over the alias t; its parameters are appended to params. Word-index
// matches of top-level conditions are collected in topMatch (one MATCH drives the query), those
// inside an OR group become subqueries.
std::string compileCondition(const Condition& c, const SearchContext& ctx, std::vector<QueryValue>& params,
                             std::string* topMatch)
{
    if (c.op == CompareOp::AnyOf) {
        std::string sql;
        for (const auto& sub : c.anyOf) {
            sql += (sql.empty() ? "" : " OR ") + compileCondition(sub, ctx, params, nullptr);
        }
        return sql.empty() ? "0" : "(" + sql + ")";
    }
    const auto& col = findColumn(ctx.columns, c.column, ctx.table);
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

BuiltQuery buildSearch(const SearchQuery& query, const char* table, const std::vector<detail::ColumnInfo>& columns,
                       const std::vector<const char*>& keyColumns, const char* ftsTable)
{
    SearchContext ctx{table, columns, ftsTable};
    std::vector<QueryValue> whereParams;
    std::string where;
    std::string match;
    for (const auto& c : query.conditions) {
        std::string part = compileCondition(c, ctx, whereParams, &match);
        if (part != "1") {
            where += (where.empty() ? "" : " AND ") + part;
        }
    }
    std::string cols;
    for (const auto& c : columns) {
        cols += fmt::format("{}t.\"{}\"", cols.empty() ? "" : ", ", c.name);
    }
    BuiltQuery b;
    if (match.empty()) {
        b.sql = fmt::format("SELECT {} FROM \"{}\" AS t", cols, table);
        if (!where.empty()) {
            b.sql += " WHERE " + where;
        }
    } else {
        // The word index drives the query: rows come as the index finds them, so a limit ends
        // the search early.
        b.sql =
            fmt::format("SELECT {0} FROM \"{1}\" JOIN \"{2}\" AS t ON t.rowid = \"{1}\".rowid WHERE \"{1}\" MATCH ?",
                        cols, ftsTable, table);
        b.params.emplace_back(match);
        if (!where.empty()) {
            b.sql += " AND " + where;
        }
    }
    b.params.insert(b.params.end(), whereParams.begin(), whereParams.end());
    if (query.orderByKey) {
        std::string order;
        for (const char* k : keyColumns) {
            order += fmt::format("{}t.\"{}\"", order.empty() ? "" : ", ", k);
        }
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

} // namespace

void Catalogue::forEachDocument(const SearchQuery& query, const std::function<bool(const DocumentRecord&)>& fn) const
{
    BuiltQuery b = buildSearch(query, "Documents", detail::documentColumns(),
                               {"DriveMap", "Parent folders", "Folder", "File name"}, detail::kDocumentWords);
    Query q(*m_impl->db, b.sql);
    bindAll(q, b.params);
    while (q.step()) {
        if (!fn(readDocument(q))) {
            return;
        }
    }
}

void Catalogue::forEachFolder(const SearchQuery& query, const std::function<bool(const FolderRecord&)>& fn) const
{
    BuiltQuery b = buildSearch(query, "Folders", detail::folderColumns(), {"DriveMap", "Parent folders", "Folder"},
                               detail::kFolderWords);
    Query q(*m_impl->db, b.sql);
    bindAll(q, b.params);
    while (q.step()) {
        if (!fn(readFolder(q))) {
            return;
        }
    }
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
