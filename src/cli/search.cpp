// kiv search: the folder search and the document search, full-text (--text) or by criteria,
// printing the result columns of the search dialogs; --explain prints the statement instead.
// Searches saved under a name in the catalogue are stored (save), listed (saved), renamed,
// deleted (forget) and run (--saved NAME) here too.

#include "catalogue/saved_searches.h"
#include "catalogue/users.h"
#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/search_options.h"
#include "util/error.h"

#include <iostream>

namespace kiv::cli {
namespace {

// Builds a search from options or loads a saved one, then either prints its statement or runs it
// and prints the rows. All subcommands write into one shared argument object, and their callbacks
// read it after parsing. The same option sets serve running and saving, so a search can be saved
// with the options it was run with. --saved belongs to the parent command and excludes every
// subcommand.
struct SearchArgs
{
    FolderSearchArgs folders;
    DocumentSearchArgs documents;
    bool explain = false;
    int64_t limit = 0;
    std::string format = "tsv";
    std::string saved;   // --saved NAME: run this saved search
    std::string name;    // the saved search that save, rename and forget work on
    std::string newName; // rename's new name
    bool replace = false;
};

// Called for search itself and for its folders and documents subcommands with the same fields, so
// --limit has the same effect before or after the subcommand's name.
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

// With --explain prints the statement and returns true.
bool explained(const GlobalOptions& options, const SearchArgs& a, const std::string& statement)
{
    // The result tells the caller to skip the search, so the statement and the rows are never both
    // printed.
    if (a.explain) {
        printText(options, statement);
    }
    return a.explain;
}

void listFolders(const GlobalOptions& options, const catalogue::Store& cat, const search::FolderSearch& s,
                 const SearchArgs& a)
{
    search::FolderSearchResult r = search::runFolderSearch(cat, s, runOptions(a));
    // Problems are warnings only: the rows found are still printed and the exit status does not
    // change.
    for (const auto& p : r.problems) {
        std::cerr << "kiv: warning: " << p << '\n';
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& rec : r.rows) {
        rows.push_back(search::folderResultCells(rec, Locale::system()));
    }
    printRows(options, a.format, search::folderResultHeaders(), rows);
    // The note goes to stderr, so output read by another program holds no message in place of
    // rows.
    if (rows.empty()) {
        printNotes({search::kNoResults});
    }
}

// Same course as listFolders, but this search returns its rows directly, with no list of problems.
void listDocuments(const GlobalOptions& options, const catalogue::Store& cat, const search::DocumentSearch& s,
                   const SearchArgs& a)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& rec : search::runDocumentSearch(cat, s, runOptions(a))) {
        rows.push_back(search::documentResultCells(rec, Locale::system()));
    }
    printRows(options, a.format, search::documentResultHeaders(), rows);
    if (rows.empty()) {
        printNotes({search::kNoResults});
    }
}

void runSaved(const GlobalOptions& options, const SearchArgs& a)
{
    auto cat = openCatalogue(options);
    const search::SavedSearch saved = search::loadSavedSearch(*cat, a.saved);
    // The stored kind decides which search is rebuilt and which columns are printed. Any kind
    // other than Folders is treated as a document search.
    if (saved.kind == search::SavedSearchKind::Folders) {
        const search::FolderSearch s = search::savedFolderSearch(saved);
        if (!explained(options, a, s.statement)) {
            listFolders(options, *cat, s, a);
        }
        return;
    }
    const search::DocumentSearch s = search::savedDocumentSearch(saved);
    if (!explained(options, a, s.statement)) {
        listDocuments(options, *cat, s, a);
    }
}

// --saved runs a saved search on its own: a subcommand after it is refused before it runs.
void refuseSaved(const SearchArgs& a)
{
    // CLI11 runs a subcommand's callback before its parent's, so each subcommand has to make this
    // check itself; in the parent it would come too late. As a CLI11 parse error it ends in
    // kExitUsage.
    if (!a.saved.empty()) {
        throw CLI::ValidationError("--saved", "runs a saved search on its own, without a subcommand");
    }
}

// Stores s under the typed name as the current user's.
void saveAs(catalogue::Store& cat, const SearchArgs& a, const search::SavedSearch& s)
{
    // The current user's record goes along with the replace flag, since replacing another user's
    // search needs Admin rights.
    search::saveSearch(cat, a.name, s, a.replace, catalogue::checkUser(cat, currentUserId()), DateTime::now());
}

// Both kinds are saved without being run: the callbacks turn the options into a saved search and
// store it.
void setupSave(CLI::App* cmd, GlobalOptions& options, const std::shared_ptr<SearchArgs>& a)
{
    auto* save = cmd->add_subcommand("save", "Save a folder or document search under a name for every workstation");
    save->add_option("NAME", a->name, "The name (letter case ignored)")->required();
    save->add_flag("--replace", a->replace,
                   "Replace a saved search of the same name (another user's needs Admin rights)");
    // The kind has to be named, as nothing else tells a folder search from a document search.
    save->require_subcommand(1);

    auto* folders = save->add_subcommand("folders", "Save a folder search (options of kiv search folders)");
    addFolderSearchOptions(folders, a->folders);
    // Lets options of save itself stand after the kind, as in kiv search save NAME folders
    // --replace.
    folders->fallthrough();
    folders->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        saveAs(*cat, *a, folderSearchOf(*cat, a->folders));
    });

    auto* documents = save->add_subcommand("documents", "Save a document search (options of kiv search documents)");
    addDocumentSearchOptions(documents, a->documents);
    documents->fallthrough();
    documents->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        saveAs(*cat, *a, documentSearchOf(a->documents));
    });
}

// Adds the commands that manage stored searches. Listing asks for no user, while rename and forget
// pass the current user on for the rights check.
void setupSavedList(CLI::App* cmd, GlobalOptions& options, const std::shared_ptr<SearchArgs>& a)
{
    auto* list = cmd->add_subcommand("saved", "List the saved searches: name, kind, who saved it and when");
    list->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        Table t{{"Name", "Kind", "User", "Date"}, {}};
        for (const auto& r : cat->savedSearches()) {
            t.add({r.name, r.kind, r.userId, showDateTime(r.date)});
        }
        printTable(options, t);
    });

    auto* rename = cmd->add_subcommand("rename", "Rename a saved search (another user's needs Admin rights)");
    rename->add_option("NAME", a->name, "The saved search")->required();
    rename->add_option("NEW_NAME", a->newName, "Its new name")->required();
    rename->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        catalogue::renameSavedSearch(*cat, a->name, a->newName, catalogue::checkUser(*cat, currentUserId()));
    });

    auto* forget = cmd->add_subcommand("forget", "Delete a saved search (another user's needs Admin rights)");
    forget->add_option("NAME", a->name, "The saved search")->required();
    forget->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        catalogue::forgetSavedSearch(*cat, a->name, catalogue::checkUser(*cat, currentUserId()));
    });
}

void setup(CLI::App& app, GlobalOptions& options)
{
    // One object is enough for all subcommands because at most one of them is accepted in a run,
    // so name cannot be filled by two.
    auto a = std::make_shared<SearchArgs>();
    auto* cmd = app.add_subcommand("search", "Search the catalogue for folders or documents, or run a saved search");
    // None is allowed too, because --saved works without a subcommand; the callback below refuses
    // a call that has neither.
    cmd->require_subcommand(0, 1);
    cmd->add_option("--saved", a->saved, "Run the search saved under this name (kiv search saved lists them)");
    addCommon(cmd, *a);
    // Also runs after a subcommand has done its work; then --saved is empty and a subcommand is
    // present, so neither branch is taken.
    cmd->callback([&options, a, cmd]() {
        if (!a->saved.empty()) {
            runSaved(options, *a);
        } else if (cmd->get_subcommands().empty()) {
            throw CLI::RequiredError("A subcommand or --saved NAME");
        }
    });

    auto* folders = cmd->add_subcommand("folders", "Folder search: full text (--text) or by criteria");
    addFolderSearchOptions(folders, a->folders);
    addCommon(folders, *a);
    folders->callback([&options, a]() {
        refuseSaved(*a);
        auto cat = openCatalogue(options);
        // Building a folder search needs the catalogue, so it is opened even for --explain.
        search::FolderSearch s = buildFolderSearch(*cat, a->folders);
        if (!explained(options, *a, s.statement)) {
            listFolders(options, *cat, s, *a);
        }
    });

    auto* documents = cmd->add_subcommand("documents", "Document search: full text (--text) or by criteria");
    addDocumentSearchOptions(documents, a->documents);
    addCommon(documents, *a);
    documents->callback([&options, a]() {
        refuseSaved(*a);
        search::DocumentSearch s = buildDocumentSearch(a->documents);
        if (!explained(options, *a, s.statement)) {
            // Opened only when the search really runs, so --explain works without a catalogue. The
            // temporary lives until the end of this statement, which covers the whole listing.
            listDocuments(options, *openCatalogue(options), s, *a);
        }
    });

    setupSave(cmd, options, a);
    setupSavedList(cmd, options, a);
}

const Registrar reg("search", setup);

} // namespace
} // namespace kiv::cli
