// The folder type and document type tables (FolderCfg, DocCfg) of the SQLite catalogue; the rules
// are in type_records.cpp.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/record_columns.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace kiv::catalogue {

using detail::Query;

namespace {

// Reads by position, so the indexes 0 to 6 must follow the column order that typeSelect writes.
TypeConfigRecord readType(const Query& q)
{
    TypeConfigRecord r;
    r.typeName = q.text(0);
    r.description = q.text(1);
    r.xmpDefinition = q.text(2);
    r.htmlForm = q.text(3);
    r.xslDoc = q.text(4);
    r.date = q.dateTime(5);
    r.userId = q.text(6);
    return r;
}

// Only the table and its key column differ between the two kinds. They are formatted into the text
// because SQL placeholders can stand for values but not for identifiers; the names come from
// TypeTable, never from the caller's data.
std::string typeSelect(const detail::TypeTable& t)
{
    return fmt::format(R"(SELECT "{}", "Description", "XMP Definition", "HTMLForm", "XSL Doc", "Date", "UserID"
 FROM "{}")",
                       t.key, t.name);
}

} // namespace

std::optional<TypeConfigRecord> Catalogue::findType(TypeKind kind, const std::string& name) const
{
    detail::TypeTable t = detail::typeTable(kind);
    // Checked before the statement is prepared, so that a missing table is reported by name rather
    // than as an SQL error.
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, typeSelect(t) + fmt::format(R"( WHERE "{}" = ?)", t.key));
    q.bind(1, name);
    if (!q.step()) {
        return std::nullopt;
    }
    return readType(q);
}

std::vector<TypeConfigRecord> Catalogue::types(TypeKind kind) const
{
    detail::TypeTable t = detail::typeTable(kind);
    m_impl->requireTable(t.table);
    std::vector<TypeConfigRecord> out;
    Query q(*m_impl->db, typeSelect(t) + fmt::format(R"( ORDER BY "{}")", t.key));
    while (q.step()) {
        out.push_back(readType(q));
    }
    return out;
}

std::vector<std::string> Catalogue::typeNames(TypeKind kind) const
{
    detail::TypeTable t = detail::typeTable(kind);
    m_impl->requireTable(t.table);
    std::vector<std::string> out;
    // Reads the key column alone, which spares loading the XMP definitions and forms of every
    // type. The numbered fields {0} and {1} let the key name serve twice, in the column list and
    // in the ordering.
    Query q(*m_impl->db, fmt::format(R"(SELECT "{0}" FROM "{1}" ORDER BY "{0}")", t.key, t.name));
    while (q.step()) {
        out.push_back(q.text(0));
    }
    return out;
}

void Catalogue::insertTypeRecord(TypeKind kind, const TypeConfigRecord& rec)
{
    detail::TypeTable t = detail::typeTable(kind);
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, fmt::format(R"(INSERT INTO "{}" ("{}", "Description", "XMP Definition", "HTMLForm", "XSL Doc",
 "Date", "UserID") VALUES (?, ?, ?, ?, ?, ?, ?))",
                                     t.name, t.key));
    q.bind(1, rec.typeName)
        .bind(2, rec.description)
        .bind(3, rec.xmpDefinition)
        .bind(4, rec.htmlForm)
        .bind(5, rec.xslDoc)
        .bind(6, rec.date)
        .bind(7, rec.userId);
    try {
        q.run();
    } catch (const Error&) {
        // A taken name shows up as a key violation, under either code depending on whether a
        // primary key or a unique index enforces it. Leaving the check to the insert itself avoids
        // a gap between looking and writing. Any other failure is rethrown unchanged.
        if (q.errorCode() == SQLITE_CONSTRAINT_PRIMARYKEY || q.errorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            throw Error(fmt::format("{} {} already exists", t.what, rec.typeName));
        }
        throw;
    }
}

void Catalogue::updateTypeRecord(TypeKind kind, const TypeConfigRecord& rec)
{
    detail::TypeTable t = detail::typeTable(kind);
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, fmt::format(R"(UPDATE "{}" SET "Description" = ?, "XMP Definition" = ?, "HTMLForm" = ?,
 "XSL Doc" = ?, "Date" = ?, "UserID" = ? WHERE "{}" = ?)",
                                     t.name, t.key));
    // The key is bound last because it stands in the WHERE clause; it is not among the columns
    // set, so this statement cannot rename a type.
    q.bind(1, rec.description)
        .bind(2, rec.xmpDefinition)
        .bind(3, rec.htmlForm)
        .bind(4, rec.xslDoc)
        .bind(5, rec.date)
        .bind(6, rec.userId)
        .bind(7, rec.typeName)
        .run();
    // SQLite counts a matched row even when the new values equal the old ones, so 0 means that no
    // record has this name.
    if (q.changes() == 0) {
        throw Error(fmt::format("{} {} not found", t.what, rec.typeName));
    }
}

bool Catalogue::deleteType(TypeKind kind, const std::string& name)
{
    detail::TypeTable t = detail::typeTable(kind);
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, fmt::format(R"(DELETE FROM "{}" WHERE "{}" = ?)", t.name, t.key));
    q.bind(1, name).run();
    // False reports an unknown name; removeType turns that into an error.
    return q.changes() > 0;
}

} // namespace kiv::catalogue
