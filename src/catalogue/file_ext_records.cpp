// The FileExt table (excluded file extensions) of the SQLite catalogue; the rules are in
// file_extensions.cpp.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "catalogue/record_columns.h"

#include <fmt/format.h>

namespace kiv::catalogue {

using detail::Query;

std::vector<FileExtRecord> Catalogue::fileExtensions() const
{
    m_impl->requireTable(Table::FileExt);
    std::vector<FileExtRecord> out;
    Query q(*m_impl->db, R"(SELECT "File extension", "Description" FROM "FileExt" ORDER BY "File extension")");
    while (q.step()) {
        out.push_back({q.text(0), q.text(1)});
    }
    return out;
}

// Binds the extension exactly as given. excludeExtension puts it in the stored form and refuses an
// empty one beforehand, so a direct caller has to do both.
void Catalogue::insertFileExtensionRecord(const FileExtRecord& rec)
{
    m_impl->requireTable(Table::FileExt);
    Query q(*m_impl->db, R"(INSERT INTO "FileExt" ("File extension", "Description") VALUES (?, ?))");
    q.bind(1, rec.fileExtension).bind(2, rec.description);
    detail::runWrite(q, [&] { return fmt::format("File extension {} is already excluded", rec.fileExtension); });
}

// Looks for the text as given, so "tmp" has to become ".tmp" first, which removeExcludedExtension
// does. The result comes from the number of deleted rows: an extension that was not listed gives
// false, not an error.
bool Catalogue::deleteFileExtensionRecord(const std::string& extension)
{
    m_impl->requireTable(Table::FileExt);
    Query q(*m_impl->db, R"(DELETE FROM "FileExt" WHERE "File extension" = ?)");
    q.bind(1, extension).run();
    return q.changes() > 0;
}

} // namespace kiv::catalogue
