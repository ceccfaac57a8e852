/*
 * Turns typed command-line options into folder and document searches and writes out their results.
 * The option-adding functions bind options to fields of the caller's argument struct, so that
 * struct must stay in place until parsing is done. folderSearchOf and documentSearchOf then read
 * it, let fullTextOr choose between full-text and metadata mode, and fill in criteria only for
 * metadata mode; the build functions pass the result to the search layer. Rows and reports go to
 * stdout or a file, and XML errors go to stderr while an XmlWarnings object lives.
 */
#include "cli/search_options.h"

#include "cli/common.h"
#include "metadata/xml_util.h"
#include "reports/csv.h"
#include "util/error.h"
#include "util/strings.h"

#include <iostream>

namespace kiv::cli {

namespace {

// Folder paths typed by a person may use "/" between names.
std::string keyNotation(const std::string& typed)
{
    return str::replaceChar(typed, '/', '\\');
}

bool anyFilled(std::initializer_list<const std::string*> fields)
{
    for (const auto* f : fields) {
        if (!f->empty()) {
            return true;
        }
    }
    return false;
}

// A full-text search of kind when --text is given (refused together with criteria), else an empty
// metadata search of kind for the caller to fill.
search::SavedSearch fullTextOr(search::SavedSearchKind kind, const std::string& text, bool criteria)
{
    // Only the metadata branch sets mode; a full-text search keeps the mode a new SavedSearch
    // starts with, so that default matters here.
    search::SavedSearch s;
    s.kind = kind;
    // Criteria are checked only after this return, so they are refused only when there is text
    // too. With neither, the result is a metadata search with no criteria.
    if (text.empty()) {
        s.mode = search::SavedSearchMode::Metadata;
        return s;
    }
    if (criteria) {
        throw Error("Use either --text or the search criteria, not both");
    }
    s.text = text;
    return s;
}

} // namespace

void addFolderSearchOptions(CLI::App* cmd, FolderSearchArgs& a)
{
    // CLI11 keeps references to these fields and writes to them during parsing, so a must outlive
    // the command's parse.
    auto& c = a.criteria;
    cmd->add_option("--text", a.text, "Full-text search: words in title, description, keywords or folder names");
    cmd->add_option("--drive", c.driveMap, "Drive map equals");
    cmd->add_option("--parent", c.parentFolders, "Parent folders equal (\"/\" or \"\\\" between names)");
    cmd->add_option("--type", c.folderType,
                    "Folder type equals; a type with a metadata form also checks the folders' metadata against "
                    "the --xmp fields, as the search dialog does (folders without metadata are left out)");
    cmd->add_option("--folder", c.folder, "Words in the folder name");
    cmd->add_option("--owner", c.owner, "Owner equals");
    cmd->add_option("--title", c.folderTitle, "Words in the folder title");
    cmd->add_option("--description", c.description, "Words in the description");
    cmd->add_option("--keywords", c.keywords, "Words in the keywords");
    cmd->add_option("--date", c.date, "Date criterion, such as \">='2005-01-01',<='2005-01-31'\"");
    cmd->add_option("--xmp", a.xmp, "A field of the folder type's form as FIELD-PATH=VALUE (repeatable)");
}

void addDocumentSearchOptions(CLI::App* cmd, DocumentSearchArgs& a)
{
    auto& c = a.criteria;
    cmd->add_option("--text", a.text,
                    "Full-text search: words in title, file name, subject, description, keywords or metadata");
    cmd->add_option("--file-name", c.fileName, "Words in the file name");
    cmd->add_option("--title", c.title, "Words in the title");
    cmd->add_option("--type", c.documentType, "Document type equals");
    cmd->add_option("--subject", c.subject, "Words in the subject");
    cmd->add_option("--category", c.category, "Words in the category");
    cmd->add_option("--author", c.author, "Words in the author");
    cmd->add_option("--description", c.description, "Words in the description");
    cmd->add_option("--keywords", c.keywords, "Words in the keywords");
    cmd->add_option("--date", c.fileDate, "File date criterion, such as \">='2005-01-01',<='2005-01-31'\"");
    cmd->add_option("--size", c.fileSize, "File size criterion, such as \"<=102400\"");
    cmd->add_option("--xmp", a.xmp, "A value of the document type's form (repeatable)");
}

search::SavedSearch folderSearchOf(const catalogue::Store& catalogue, const FolderSearchArgs& a)
{
    const auto& t = a.criteria;
    // A new criterion option has to be added to this list as well; otherwise combining it with
    // --text would drop it silently instead of raising the error.
    const bool criteria = anyFilled({&t.driveMap, &t.parentFolders, &t.folderType, &t.folder, &t.owner, &t.folderTitle,
                                     &t.description, &t.keywords, &t.date}) ||
                          !a.xmp.empty();
    search::SavedSearch s = fullTextOr(search::SavedSearchKind::Folders, a.text, criteria);
    if (s.mode == search::SavedSearchMode::Metadata) {
        auto& c = s.folders;
        c = a.criteria;
        // Must follow the copy of a.criteria above, which would overwrite it. A typed "A/B"
        // becomes "A\B"; text already using backslashes is unchanged.
        c.parentFolders = keyNotation(c.parentFolders);
        c.formLines = a.xmp;
        // The catalogue is asked only when there are no --xmp lines and a folder type is given. A
        // type with a form thus counts as shown even with no lines to compare.
        c.formShown = !a.xmp.empty() || (!c.folderType.empty() && !catalogue.folderTypeHtmlForm(c.folderType).empty());
    }
    return s;
}

search::SavedSearch documentSearchOf(const DocumentSearchArgs& a)
{
    const auto& t = a.criteria;
    const bool criteria = anyFilled({&t.fileName, &t.title, &t.documentType, &t.subject, &t.category, &t.author,
                                     &t.description, &t.keywords, &t.fileDate, &t.fileSize}) ||
                          !a.xmp.empty();
    search::SavedSearch s = fullTextOr(search::SavedSearchKind::Documents, a.text, criteria);
    if (s.mode == search::SavedSearchMode::Metadata) {
        auto& c = s.documents;
        c = a.criteria;
        c.formShown = !a.xmp.empty();
        c.formLines.clear();
        for (const auto& v : a.xmp) {
            // Document form lines carry a fixed name, so --xmp Draft becomes "value=Draft"; folder
            // lines are passed on as typed because they already hold a path and a value.
            c.formLines.push_back("value=" + v);
        }
    }
    return s;
}

search::FolderSearch buildFolderSearch(const catalogue::Store& catalogue, const FolderSearchArgs& args)
{
    return search::savedFolderSearch(folderSearchOf(catalogue, args));
}

search::DocumentSearch buildDocumentSearch(const DocumentSearchArgs& args)
{
    return search::savedDocumentSearch(documentSearchOf(args));
}

void printRows(const GlobalOptions& options, const std::string& format, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows)
{
    // CSV is written without looking at options, so --json has no effect on it. Any other format
    // value goes to printTable.
    if (format == "csv") {
        std::cout << reports::csvText(header, rows);
        return;
    }
    Table t{header, rows};
    printTable(options, t);
}

void addFormatOption(CLI::App* cmd, std::string& format)
{
    cmd->add_option("--format", format, "Output format: tsv (default; --json for JSON) or csv (RFC 4180)")
        ->check(CLI::IsMember({"tsv", "csv"}));
}

void writeReport(const std::string& text, const std::string& outFile)
{
    if (outFile.empty()) {
        std::cout << text;
        std::cout.flush();
        return;
    }
    str::saveStrToFile(outFile, text);
}

struct XmlWarnings::Reporter : metadata::XmlErrorReporter
{
    // Takes this object as the reporter for as long as the Reporter exists, which ties the
    // redirection to the life of XmlWarnings.
    metadata::ScopedXmlErrorReporter scope{this};
    void showError(const std::string& message) override
    {
        std::cerr << "kiv: warning: " << str::replaceAll("\r\n", "\n", message) << '\n';
    }
    // Returns an empty answer at once, so a command never stops to wait for a reply.
    std::string askSaveFile(const std::string&) override { return {}; }
};

XmlWarnings::XmlWarnings() : m_reporter(std::make_unique<Reporter>())
{
}

// Defined here and not in the header because unique_ptr needs the complete Reporter type to delete
// it.
XmlWarnings::~XmlWarnings() = default;

} // namespace kiv::cli
