// The SavedSearches table of the SQLite catalogue; the rules are in saved_searches.cpp.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/record_columns.h"
#include "util/error.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using detail::Query;

namespace {

// readSavedSearch takes these columns by position, so both change together. Callers append their
// clause directly, which is why each clause starts with a space.
constexpr const char* kSelect = R"(SELECT "Name", "Kind", "Definition", "UserID", "Date" FROM "SavedSearches")";

SavedSearchRecord readSavedSearch(const Query& q)
{
    SavedSearchRecord r;
    r.name = q.text(0);
    r.kind = q.text(1);
    r.definition = q.text(2);
    r.userId = q.text(3);
    r.date = q.dateTime(4);
    return r;
}

std::string clashMessage(const std::string& name)
{
    return fmt::format("A saved search named {} already exists", name);
}

} // namespace

std::vector<SavedSearchRecord> Catalogue::savedSearches() const
{
    m_impl->requireTable(Table::SavedSearches);
    std::vector<SavedSearchRecord> out;
    // The order follows the NOCASE collation of the Name column, so beta comes before Gamma.
    Query q(*m_impl->db, std::string(kSelect) + R"( ORDER BY "Name")");
    while (q.step()) {
        out.push_back(readSavedSearch(q));
    }
    return out;
}

std::optional<SavedSearchRecord> Catalogue::findSavedSearch(const std::string& name) const
{
    m_impl->requireTable(Table::SavedSearches);
    Query q(*m_impl->db, std::string(kSelect) + R"( WHERE "Name" = ?)");
    q.bind(1, name);
    // Name is the primary key, so at most one row can match and a single step is enough.
    if (!q.step()) {
        return std::nullopt;
    }
    return readSavedSearch(q);
}

// Makes no check of owner or name form; storeSavedSearch does that first. With replace, the stored
// name takes the new spelling: saving Plans over plans leaves one row, Plans.
void Catalogue::putSavedSearchRecord(const SavedSearchRecord& rec, bool replace)
{
    m_impl->requireTable(Table::SavedSearches);
    // REPLACE deletes the row whose Name clashes (letter case ignored) and inserts this one.
    Query q(*m_impl->db, fmt::format(R"({} INTO "SavedSearches" ("Name", "Kind", "Definition", "UserID", "Date")
 VALUES (?, ?, ?, ?, ?))",
                                     replace ? "REPLACE" : "INSERT"));
    q.bind(1, rec.name).bind(2, rec.kind).bind(3, rec.definition).bind(4, rec.userId).bind(5, rec.date);
    // The message is made from rec.name, the spelling just asked for, which may differ in letter
    // case from the stored one.
    detail::runWrite(q, [&] { return clashMessage(rec.name); });
}

void Catalogue::renameSavedSearchRecord(const std::string& oldName, const std::string& newName)
{
    m_impl->requireTable(Table::SavedSearches);
    // Changing only the letter case of a name updates the same row and does not clash with itself.
    Query q(*m_impl->db, R"(UPDATE "SavedSearches" SET "Name" = ? WHERE "Name" = ?)");
    q.bind(1, newName).bind(2, oldName);
    detail::runWrite(q, [&] { return clashMessage(newName); });
    // SQLite counts matched rows even when the value stays the same, so zero means that no row has
    // the old name.
    if (q.changes() == 0) {
        throw Error(fmt::format("Saved search {} not found", oldName));
    }
}

bool Catalogue::deleteSavedSearchRecord(const std::string& name)
{
    m_impl->requireTable(Table::SavedSearches);
    Query q(*m_impl->db, R"(DELETE FROM "SavedSearches" WHERE "Name" = ?)");
    q.bind(1, name).run();
    // A missing name is no error here; the caller learns of it from false.
    return q.changes() > 0;
}

} // namespace kiv::catalogue
