// kiv search: the folder search and the document search, full-text (--text) or by criteria,
// printing the result columns of the search dialogs; --explain prints the statement instead.

#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/search_options.h"
#include "util/error.h"

#include <iostream>

namespace kiv::cli {
namespace {

struct SearchArgs
{
    FolderSearchArgs folders;
    DocumentSearchArgs documents;
    bool explain = false;
    int64_t limit = 0;
    std::string format = "tsv";
};

void addCommon(CLI::App* cmd, SearchArgs& a)
{
    cmd->add_flag("--explain", a.explain, "Print the search statement instead of running it");
    cmd->add_option("--limit", a.limit, "At most this many rows (0: all)")->check(CLI::NonNegativeNumber);
    addFormatOption(cmd, a.format);
}

search::SearchOptions runOptions(const SearchArgs& a)
{
    search::SearchOptions o;
    o.limit = a.limit;
    return o;
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<SearchArgs>();
    auto* cmd = app.add_subcommand("search", "Search the catalogue for folders or documents");
    cmd->require_subcommand(1);

    auto* folders = cmd->add_subcommand("folders", "Folder search: full text (--text) or by criteria");
    addFolderSearchOptions(folders, a->folders);
    addCommon(folders, *a);
    folders->callback([&options, a]() {
        auto cat = openCatalogue(options);
        search::FolderSearch s = buildFolderSearch(*cat, a->folders);
        if (a->explain) {
            printText(options, s.statement);
            return;
        }
        search::FolderSearchResult r = search::runFolderSearch(*cat, s, runOptions(*a));
        for (const auto& p : r.problems) {
            std::cerr << "kiv: warning: " << p << '\n';
        }
        std::vector<std::vector<std::string>> rows;
        for (const auto& rec : r.rows) {
            rows.push_back(search::folderResultCells(rec, Locale::system()));
        }
        printRows(options, a->format, search::folderResultHeaders(), rows);
        if (rows.empty()) {
            printNotes({search::kNoResults});
        }
    });

    auto* documents = cmd->add_subcommand("documents", "Document search: full text (--text) or by criteria");
    addDocumentSearchOptions(documents, a->documents);
    addCommon(documents, *a);
    documents->callback([&options, a]() {
        search::DocumentSearch s = buildDocumentSearch(a->documents);
        if (a->explain) {
            printText(options, s.statement);
            return;
        }
        auto cat = openCatalogue(options);
        std::vector<std::vector<std::string>> rows;
        for (const auto& rec : search::runDocumentSearch(*cat, s, runOptions(*a))) {
            rows.push_back(search::documentResultCells(rec, Locale::system()));
        }
        printRows(options, a->format, search::documentResultHeaders(), rows);
        if (rows.empty()) {
            printNotes({search::kNoResults});
        }
    });
}

const Registrar reg("search", setup);

} // namespace
} // namespace kiv::cli
