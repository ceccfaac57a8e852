#pragma once

// Options shared by kiv search and kiv report: the criteria of the folder and document
// searches, building the search they describe, CSV output (reports::csvText), and writing a report.

#include "catalogue/store.h"
#include "cli/registry.h"
#include "search/document_search.h"
#include "search/folder_search.h"
#include "search/saved_search.h"

#include <memory>
#include <string>
#include <vector>

namespace kiv::cli {

// What a person types for a folder search.
struct FolderSearchArgs
{
    std::string text; // --text: full-text mode
    search::FolderCriteria criteria;
    std::vector<std::string> xmp; // --xmp NAME=VALUE lines of the folder type's form
};

// What a person types for a document search.
struct DocumentSearchArgs
{
    std::string text; // --text: full-text mode
    search::DocumentCriteria criteria;
    std::vector<std::string> xmp; // --xmp VALUE
};

// Adds the options of a folder or document search to a command.
void addFolderSearchOptions(CLI::App* cmd, FolderSearchArgs& args);
void addDocumentSearchOptions(CLI::App* cmd, DocumentSearchArgs& args);

// The search the options describe, as a saved search holds it (what kiv search save stores).
// The folder type's form counts as shown when --xmp lines are given or the chosen folder type has
// a form, as in the search dialog. Throws kiv::Error for --text together with criteria.
search::SavedSearch folderSearchOf(const catalogue::Store& catalogue, const FolderSearchArgs& args);
search::SavedSearch documentSearchOf(const DocumentSearchArgs& args);

// The search the options describe, built. Throws as folderSearchOf / documentSearchOf do, and for
// whatever the search refuses.
search::FolderSearch buildFolderSearch(const catalogue::Store& catalogue, const FolderSearchArgs& args);
search::DocumentSearch buildDocumentSearch(const DocumentSearchArgs& args);

// Output of a listing: "tsv" (the usual tab-separated text, or JSON with --json) or "csv".
void printRows(const GlobalOptions& options, const std::string& format, const std::vector<std::string>& header,
               const std::vector<std::vector<std::string>>& rows);

// Adds --format tsv|csv to a command.
void addFormatOption(CLI::App* cmd, std::string& format);

// Writes a report to outFile, or to stdout when outFile is empty.
void writeReport(const std::string& text, const std::string& outFile);

// While it lives, parse errors of packets and style sheets go to stderr as warnings.
class XmlWarnings
{
  public:
    XmlWarnings();
    ~XmlWarnings();
    XmlWarnings(const XmlWarnings&) = delete;
    XmlWarnings& operator=(const XmlWarnings&) = delete;

  private:
    struct Reporter;
    std::unique_ptr<Reporter> m_reporter;
};

} // namespace kiv::cli
