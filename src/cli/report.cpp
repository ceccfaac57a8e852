// kiv report: the HTML reports of the program, written to stdout or to a file (-o FILE):
// folder, folder info page, status, folder and document search results, thumbnails, and the
// configuration of a folder or document type.

#include "catalogue/file_extensions.h"
#include "catalogue/settings.h"
#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/search_options.h"
#include "reports/folder_report.h"
#include "reports/search_reports.h"
#include "reports/status_report.h"
#include "reports/thumbnail_report.h"
#include "reports/type_report.h"
#include "search/display.h"
#include "search/status_query.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <iostream>

namespace kiv::cli {
namespace {

// One object serves all report subcommands. Fields such as key, kind and subFolders are bound in
// several of them, which works because exactly one subcommand runs per call.
struct ReportArgs
{
    std::string key;
    bool metadata = false;
    bool subFolders = false;
    // Holds the status kind for "status" and the type kind for "type"; each of the two interprets
    // the word itself.
    std::string kind;
    std::string name;
    std::string extension;
    std::string filter;
    FolderSearchArgs folders;
    DocumentSearchArgs documents;
    std::string out;
};

// Gives a subcommand the same -o option. When it is not used, out stays empty and is passed to
// writeReport() like that.
void addOut(CLI::App* cmd, ReportArgs& a)
{
    cmd->add_option("-o,--output", a.out, "Write the report to this file instead of stdout");
}

// Declares the subcommands and their callbacks. Most follow one path: open the catalogue, collect
// rows or data, convert them to cells for the system locale, build the HTML and hand it to
// writeReport().
void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<ReportArgs>();
    auto* cmd = app.add_subcommand("report", "Print an HTML report");
    // Exactly one report must be named; a bare "kiv report" is a usage error.
    cmd->require_subcommand(1);

    auto* folder = cmd->add_subcommand("folder", "Folder report: the folder record and its document list");
    folder->add_option("KEY", a->key, "DRIVEMAP[/FOLDERS...]")->required();
    folder->add_flag("--metadata", a->metadata, "Add each document's metadata");
    folder->add_flag("--subfolders", a->subFolders, "List the documents of the folders below it too");
    addOut(folder, *a);
    // The copy of a keeps the arguments alive until the callback runs, long after setup() has
    // returned. The options are captured by reference and have to outlive the parser.
    folder->callback([&options, a]() {
        auto cat = openCatalogue(options);
        XmlWarnings warnings;
        auto settings = catalogue::loadUserSettings(cat->directory());
        // The metadata flag goes both to the data collection and to the builder below. The two
        // must agree, or the page would ask for details that were not gathered.
        auto data = reports::folderReportData(*cat, parseFolderKey(a->key), settings, a->subFolders, a->metadata,
                                              Locale::system());
        writeReport(reports::buildFolderReport(data, a->metadata, reports::ReportContext::current()), a->out);
    });

    auto* info = cmd->add_subcommand("folderinfo", "The folder search's \"Folder info\" page of a folder");
    info->add_option("KEY", a->key, "DRIVEMAP[/FOLDERS...]")->required();
    info->add_flag("--subfolders", a->subFolders, "List the documents of the folders below it too");
    addOut(info, *a);
    info->callback([&options, a]() {
        auto cat = openCatalogue(options);
        auto key = parseFolderKey(a->key);
        auto rec = cat->findFolder(key);
        // The page is built around the folder's own record, so a folder without one is an error
        // and not an empty report.
        if (!rec) {
            throw Error(fmt::format("Folder {} not found", showKey(search::folderText(key))));
        }
        std::vector<reports::Cells> rows;
        // The document rows are fetched separately from the record, and --subfolders widens this
        // list alone.
        for (const auto& row : search::foundFolderDocuments(*cat, key, a->subFolders)) {
            rows.push_back(search::folderDocumentCells(row, Locale::system()));
        }
        writeReport(reports::buildFolderInfoReport(reports::folderInfoData(*rec, Locale::system()), rows,
                                                   reports::ReportContext::current()),
                    a->out);
    });

    auto* status = cmd->add_subcommand("status", "Document status report");
    status->add_option("KIND", a->kind, "checked, unchecked or rescan")->required();
    addOut(status, *a);
    status->callback([&options, a]() {
        // The typed word is converted before the catalogue is opened, as the conversion does not
        // need it.
        search::StatusKind kind = search::parseStatusKind(a->kind);
        auto cat = openCatalogue(options);
        std::vector<std::vector<std::string>> rows;
        for (const auto& rec : search::statusDocuments(*cat, kind)) {
            rows.push_back(search::statusCells(rec, Locale::system()));
        }
        // Without rows a note replaces the report. The function returns before writeReport(), so a
        // file named with -o is not touched.
        if (rows.empty()) {
            printNotes({reports::kNoRecordsToPrint});
            return;
        }
        writeReport(reports::buildStatusReport(kind, rows, reports::ReportContext::current()), a->out);
    });

    auto* folders = cmd->add_subcommand("folders", "Folder search results report (options of kiv search folders)");
    addFolderSearchOptions(folders, a->folders);
    addOut(folders, *a);
    folders->callback([&options, a]() {
        auto cat = openCatalogue(options);
        // Building a folder search needs the catalogue, whereas the document search below is built
        // from the arguments alone.
        auto result = search::runFolderSearch(*cat, buildFolderSearch(*cat, a->folders));
        // Problems go to stderr, because stdout may be carrying the HTML page. They are printed
        // before the test for an empty result, so they show even when nothing was found.
        for (const auto& p : result.problems) {
            std::cerr << "kiv: warning: " << p << '\n';
        }
        if (result.rows.empty()) {
            printNotes({search::kNoResults}); // nothing found is an answer: no report, status 0
            return;
        }
        std::vector<reports::Cells> rows;
        for (const auto& rec : result.rows) {
            rows.push_back(search::folderResultCells(rec, Locale::system()));
        }
        writeReport(reports::buildFolderResultsReport(rows, reports::ReportContext::current()), a->out);
    });

    auto* documents =
        cmd->add_subcommand("documents", "Document search results report (options of kiv search documents)");
    addDocumentSearchOptions(documents, a->documents);
    addOut(documents, *a);
    documents->callback([&options, a]() {
        auto cat = openCatalogue(options);
        auto found = search::runDocumentSearch(*cat, buildDocumentSearch(a->documents));
        if (found.empty()) {
            printNotes({search::kNoResults}); // nothing found is an answer: no report, status 0
            return;
        }
        std::vector<reports::Cells> rows;
        for (const auto& rec : found) {
            rows.push_back(search::documentResultCells(rec, Locale::system()));
        }
        // The search text is passed on with a flag that tells whether it was a full-text search; a
        // search by criteria leaves the text empty and the flag false.
        writeReport(reports::buildDocumentSearchReport(rows, !a->documents.text.empty(), a->documents.text,
                                                       reports::ReportContext::current()),
                    a->out);
    });

    auto* thumbs = cmd->add_subcommand("thumbnails", "Thumbnail report of a folder");
    thumbs->add_option("KEY", a->key, "DRIVEMAP[/FOLDERS...]")->required();
    thumbs->add_flag("--subfolders", a->subFolders, "Add the thumbnails of the folders below it");
    thumbs->add_option("--ext", a->extension, "Only files with this extension (such as .jpg)");
    thumbs->add_option("--filter", a->filter, "Only files whose names contain this text");
    addOut(thumbs, *a);
    thumbs->callback([&options, a]() {
        auto cat = openCatalogue(options);
        auto key = parseFolderKey(a->key);
        // Brings the typed extension into the catalogue's form before the rows are compared with
        // it.
        std::string ext = catalogue::normaliseExtension(a->extension);
        auto list = reports::thumbnailListRows(*cat, key, a->subFolders);
        // True as soon as one row has a caption: captions "", "B" and "" give true. It is worked
        // out from the full list, before the extension and name filters, so filtering does not
        // change it.
        bool sub = false;
        for (const auto& r : list) {
            sub = sub || !r.caption.empty();
        }
        auto rows = reports::thumbnailReportRows(list, ext, a->filter, Locale::system());
        writeReport(reports::buildThumbnailReport(showKey(search::folderText(key)), sub, rows,
                                                  reports::ReportContext::current()),
                    a->out);
    });

    auto* type = cmd->add_subcommand("type", "Configuration report of a folder type or document type");
    // Other words are refused while parsing, which is why the callback can treat everything that
    // is not "folder" as a document type. Letter case is ignored in both places.
    type->add_option("KIND", a->kind, "folder or document")
        ->required()
        ->check(CLI::IsMember({"folder", "document"}, CLI::ignore_case));
    type->add_option("NAME", a->name, "The type's name")->required();
    addOut(type, *a);
    type->callback([&options, a]() {
        auto cat = openCatalogue(options);
        auto kind = str::sameTextStr(a->kind, "folder") ? catalogue::TypeKind::Folder : catalogue::TypeKind::Document;
        auto rec = cat->findType(kind, a->name);
        // The kind is part of the lookup, so a folder type and a document type are searched for
        // separately even under the same name.
        if (!rec) {
            throw Error(fmt::format("{} {} not found",
                                    kind == catalogue::TypeKind::Folder ? "Folder type" : "Document type", a->name));
        }
        writeReport(reports::buildTypeReport(kind, *rec, Locale::system()), a->out);
    });
}

// Registers the group through its constructor before main() starts; the object is not used
// afterwards.
const Registrar reg("report", setup);

} // namespace
} // namespace kiv::cli
