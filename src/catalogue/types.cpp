// Folder and document types (FolderCfg, DocCfg) and the excluded file extensions (FileExt).

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_impl.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <fmt/format.h>
#include <sqlite3.h>

namespace kiv::catalogue {

using detail::Query;

namespace {

// What differs between the two type tables, so that each query below is written once for both
// kinds. The strings are literals, so copies of the struct can share the pointers.
struct TypeTable
{
    Table table;
    const char* name;
    const char* key;
    const char* what;
};

// Any kind other than Folder is treated as a document type.
TypeTable typeTable(TypeKind kind)
{
    return kind == TypeKind::Folder ? TypeTable{Table::FolderCfg, "FolderCfg", "FolderType", "Folder type"}
                                    : TypeTable{Table::DocCfg, "DocCfg", "DocumentType", "Document type"};
}

// The column numbers are those of the list in typeSelect; a column added or moved there must be
// changed here as well.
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

// Ends after the table name without a WHERE or ORDER BY, so that findType and types can each
// append their own clause. The key column comes first under its own name, FolderType or
// DocumentType.
std::string typeSelect(const TypeTable& t)
{
    return fmt::format(R"(SELECT "{}", "Description", "XMP Definition", "HTMLForm", "XSL Doc", "Date", "UserID"
 FROM "{}")",
                       t.key, t.name);
}

} // namespace

std::optional<TypeConfigRecord> Catalogue::findType(TypeKind kind, const std::string& name) const
{
    TypeTable t = typeTable(kind);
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
    TypeTable t = typeTable(kind);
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
    TypeTable t = typeTable(kind);
    m_impl->requireTable(t.table);
    std::vector<std::string> out;
    Query q(*m_impl->db, fmt::format(R"(SELECT "{0}" FROM "{1}" ORDER BY "{0}")", t.key, t.name));
    while (q.step()) {
        out.push_back(q.text(0));
    }
    return out;
}

// Unlike a plain record write, this checks the name itself: a blank one is refused before any SQL
// runs. The name is stored as given, since trimming serves only the check.
void Catalogue::insertType(TypeKind kind, const TypeConfigRecord& rec)
{
    TypeTable t = typeTable(kind);
    m_impl->requireTable(t.table);
    if (str::trimBlanks(rec.typeName).empty()) {
        throw Error(fmt::format("Field '{}' must have a value", t.key));
    }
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
        // The insert doubles as the test for an existing name. Only the two key violations become
        // the "already exists" message; a full disk or a locked database, for example, keeps its
        // own error.
        if (q.errorCode() == SQLITE_CONSTRAINT_PRIMARYKEY || q.errorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            throw Error(fmt::format("{} {} already exists", t.what, rec.typeName));
        }
        throw;
    }
}

// Finds the record by rec.typeName and replaces the other six columns, so a changed name is looked
// up as a different type and not treated as a rename.
void Catalogue::updateType(TypeKind kind, const TypeConfigRecord& rec)
{
    TypeTable t = typeTable(kind);
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, fmt::format(R"(UPDATE "{}" SET "Description" = ?, "XMP Definition" = ?, "HTMLForm" = ?,
 "XSL Doc" = ?, "Date" = ?, "UserID" = ? WHERE "{}" = ?)",
                                     t.name, t.key));
    q.bind(1, rec.description)
        .bind(2, rec.xmpDefinition)
        .bind(3, rec.htmlForm)
        .bind(4, rec.xslDoc)
        .bind(5, rec.date)
        .bind(6, rec.userId)
        .bind(7, rec.typeName)
        .run();
    // An update that matches nothing is no error in SQL, so the row count has to be checked. A
    // matched row counts even if its values stay the same.
    if (q.changes() == 0) {
        throw Error(fmt::format("{} {} not found", t.what, rec.typeName));
    }
}

bool Catalogue::deleteType(TypeKind kind, const std::string& name)
{
    TypeTable t = typeTable(kind);
    m_impl->requireTable(t.table);
    Query q(*m_impl->db, fmt::format(R"(DELETE FROM "{}" WHERE "{}" = ?)", t.name, t.key));
    q.bind(1, name).run();
    return q.changes() > 0;
}

// An unknown type and a type with an empty form both give an empty string; a caller that must tell
// them apart needs findType. The error for a missing table still comes through from there. The
// three functions below work the same way.
std::string Catalogue::folderTypeHtmlForm(const std::string& folderType) const
{
    auto r = findType(TypeKind::Folder, folderType);
    return r ? r->htmlForm : std::string();
}

std::string Catalogue::folderTypeXslDoc(const std::string& folderType) const
{
    auto r = findType(TypeKind::Folder, folderType);
    return r ? r->xslDoc : std::string();
}

std::string Catalogue::docTypeHtmlForm(const std::string& docType) const
{
    auto r = findType(TypeKind::Document, docType);
    return r ? r->htmlForm : std::string();
}

std::string Catalogue::docTypeXslDoc(const std::string& docType) const
{
    auto r = findType(TypeKind::Document, docType);
    return r ? r->xslDoc : std::string();
}

// --- FileExt -----------------------------------------------------------------------------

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

// Returns each extension once, ignoring letter case, in lower-case order. If the table yields
// ".TMP", ".bak" and ".tmp" in that order, sorting gives ".bak", ".TMP", ".tmp" and the result is
// ".bak", ".TMP".
std::vector<std::string> Catalogue::excludedExtensions() const
{
    std::vector<std::string> out;
    for (auto& r : fileExtensions()) {
        if (!r.fileExtension.empty()) {
            // The loop runs over a temporary list that nothing else uses, so its strings can be
            // moved out instead of copied.
            out.push_back(std::move(r.fileExtension));
        }
    }
    auto less = [](const std::string& a, const std::string& b) { return str::lowerStr(a) < str::lowerStr(b); };
    // std::unique drops only neighbouring duplicates, so spellings that differ in case must be
    // brought together first. The stable sort keeps them in the order read, which decides that the
    // first one survives.
    std::stable_sort(out.begin(), out.end(), less);
    out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return str::sameTextStr(a, b); }),
              out.end());
    return out;
}

// Brings the extension into one form before storing it: trimmed and with a leading dot, so "tmp"
// and ".tmp" both become ".tmp" and the second is refused as a duplicate. rec is a copy, so the
// caller's record does not change.
void Catalogue::insertFileExtension(FileExtRecord rec)
{
    m_impl->requireTable(Table::FileExt);
    rec.fileExtension = str::trimBlanks(rec.fileExtension);
    // A lone dot names no extension and is refused like an empty value. This must precede the
    // front() call below, which is undefined on an empty string.
    if (rec.fileExtension.empty() || rec.fileExtension == ".") {
        throw Error("Field 'File extension' must have a value");
    }
    if (rec.fileExtension.front() != '.') {
        rec.fileExtension.insert(0, ".");
    }
    Query q(*m_impl->db, R"(INSERT INTO "FileExt" ("File extension", "Description") VALUES (?, ?))");
    q.bind(1, rec.fileExtension).bind(2, rec.description);
    try {
        q.run();
    } catch (const Error&) {
        if (q.errorCode() == SQLITE_CONSTRAINT_PRIMARYKEY || q.errorCode() == SQLITE_CONSTRAINT_UNIQUE) {
            // The message shows the extension in its stored form, which may differ from what was
            // typed.
            throw Error(fmt::format("File extension {} is already excluded", rec.fileExtension));
        }
        throw;
    }
}

// Applies the same trimming and leading dot as insertFileExtension, so that "tmp" deletes the
// record stored as ".tmp".
bool Catalogue::deleteFileExtension(const std::string& extension)
{
    m_impl->requireTable(Table::FileExt);
    std::string ext = str::trimBlanks(extension);
    // An empty value gets no dot; the test also keeps front() from being called on an empty
    // string.
    if (!ext.empty() && ext.front() != '.') {
        ext.insert(0, ".");
    }
    Query q(*m_impl->db, R"(DELETE FROM "FileExt" WHERE "File extension" = ?)");
    q.bind(1, ext).run();
    return q.changes() > 0;
}

} // namespace kiv::catalogue
