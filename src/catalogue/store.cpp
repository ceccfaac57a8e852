// The parts of Store that every backend shares: collecting searches into vectors and the type
// look-ups that read one field.

#include "catalogue/store.h"

namespace kiv::catalogue {

namespace {

// Turns a callback-driven walk into a vector: each caller's lambda hands the visitor made here to
// one of the virtual forEach methods. Record appears in no parameter, so callers must name it. If
// the walk throws, the records gathered so far are lost with the exception.
template <typename Record, typename ForEach> std::vector<Record> collect(ForEach forEach)
{
    std::vector<Record> out;
    // Wrapping the visitor in a std::function copies it; capturing out by reference keeps every
    // copy appending to this one vector.
    forEach([&out](const Record& r) {
        out.push_back(r);
        // False would stop the walk after its first record.
        return true;
    });
    return out;
}

} // namespace

// A derived class that declares logActivity hides this overload for calls through its own type,
// unless a using declaration brings it in.
void Store::logActivity(const std::string& text)
{
    logActivity(text, DateTime::now());
}

std::vector<DocumentRecord> Store::folderDocuments(const FolderKey& folder) const
{
    return collect<DocumentRecord>([&](const auto& fn) { forEachFolderDocument(folder, fn); });
}

std::vector<DocumentRecord> Store::documentsBelow(const FolderKey& folder) const
{
    return collect<DocumentRecord>([&](const auto& fn) { forEachDocumentBelow(folder, fn); });
}

std::vector<DocumentRecord> Store::searchDocuments(const SearchQuery& query) const
{
    return collect<DocumentRecord>([&](const auto& fn) { forEachDocument(query, fn); });
}

std::vector<FolderRecord> Store::searchFolders(const SearchQuery& query) const
{
    return collect<FolderRecord>([&](const auto& fn) { forEachFolder(query, fn); });
}

std::string Store::folderTypeHtmlForm(const std::string& folderType) const
{
    auto r = findType(TypeKind::Folder, folderType);
    // An empty result can also mean a known type whose form is empty.
    return r ? r->htmlForm : std::string();
}

std::string Store::folderTypeXslDoc(const std::string& folderType) const
{
    auto r = findType(TypeKind::Folder, folderType);
    return r ? r->xslDoc : std::string();
}

std::string Store::docTypeHtmlForm(const std::string& docType) const
{
    auto r = findType(TypeKind::Document, docType);
    return r ? r->htmlForm : std::string();
}

std::string Store::docTypeXslDoc(const std::string& docType) const
{
    auto r = findType(TypeKind::Document, docType);
    return r ? r->xslDoc : std::string();
}

} // namespace kiv::catalogue
