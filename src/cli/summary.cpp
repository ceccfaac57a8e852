// kiv summary: the summary information of document files.

#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/registry.h"
#include "cli/table_writer.h"
#include "population/document_list.h"
#include "population/summary_commands.h"
#include "population/summary_info.h"
#include "util/error.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace kiv::cli {

namespace {

void summaryShow(const std::string& file, const GlobalOptions& options)
{
    // stat follows symbolic links, so a link to a regular file is accepted, while a directory, a
    // device or a missing path gives the error.
    struct stat st;
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        throw Error("File " + file + " not available");
    }
    // A file without summary information and one with an empty list are treated alike from here
    // on: JSON shows an empty array, text output shows a message.
    population::PropertyList list = population::summaryToShow(file).value_or(population::PropertyList{});
    if (options.json) {
        nlohmann::ordered_json props = nlohmann::ordered_json::array();
        for (const auto& p : list) {
            // Each pair list becomes an object, and ordered_json keeps "name" before "value" in
            // the output.
            props.push_back({{"name", p.name}, {"value", p.value}});
        }
        nlohmann::ordered_json j = {{"file", file}, {"properties", props}};
        // The replace handler puts U+FFFD in place of bytes that are not valid UTF-8; the default
        // handler would throw and lose the whole output.
        std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    if (list.empty()) {
        std::cout << population::summaryMessage({}) << '\n';
        return;
    }
    writeTsvLine(std::cout, {"Property", "Value"});
    for (const auto& p : list) {
        writeTsvLine(std::cout, {p.name, p.value});
    }
}

struct WriteArgs
{
    std::vector<std::string> keys;
    std::string folder;
    bool subFolders = false;
};

// Writes the catalogue's fields into the files' summary information: the documents named, or
// the document list of a folder.
void summaryWrite(const WriteArgs& a, const GlobalOptions& options)
{
    // The two sides are equal when both are empty or both are filled, so this one test refuses
    // naming nothing as well as naming both.
    if (a.keys.empty() == a.folder.empty()) {
        throw Error("Name the documents (KEYPATH...) or a folder (--folder), not both");
    }
    auto cat = openCatalogue(options, Access::User);
    std::vector<catalogue::DocumentKey> keys;
    if (!a.folder.empty()) {
        catalogue::FolderKey folder = parseFolderKey(a.folder);
        // Only this branch looks at subFolders; with named documents the flag changes nothing.
        for (const auto& row : population::documentListRows(*cat, folder, a.subFolders)) {
            keys.push_back(row.record.key());
        }
    } else {
        for (const auto& k : a.keys) {
            // All names are parsed before the first file is written, so a malformed one that
            // throws leaves every document untouched.
            keys.push_back(parseDocumentKey(k));
        }
    }
    population::SummaryListResult r = population::writeListSummaryInformation(*cat, keys, cat->onNetwork());
    Table t{{"Written", "Skipped"}, {}};
    t.add({std::to_string(r.written), std::to_string(r.skipped)});
    printTable(options, t);
}

// The callbacks run after this function has returned, so they hold shared pointers to the argument
// values. The options are captured by reference and must outlive the parse.
Registrar reg("summary", [](CLI::App& app, GlobalOptions& options) {
    auto* summary = app.add_subcommand("summary", "Summary information of document files");
    summary->require_subcommand(1);
    auto* show = summary->add_subcommand("show", "Show the summary information of a file");
    auto file = std::make_shared<std::string>();
    show->add_option("FILE", *file, "Document file")->required();
    show->callback([file, &options] { summaryShow(*file, options); });
    auto wa = std::make_shared<WriteArgs>();
    auto* write = summary->add_subcommand("write", "Write the catalogue's fields into documents' summary information");
    // Not marked as required, because --folder can take its place; summaryWrite checks that
    // exactly one of them was given.
    write->add_option("KEYPATH", wa->keys, "DRIVEMAP/PARENT.../FOLDER/FILE");
    write->add_option("--folder", wa->folder,
                      "Every document of the folder's document list DRIVEMAP[/PARENT.../FOLDER]");
    write->add_flag("--subfolders", wa->subFolders, "With --folder: also the documents of the folders below");
    write->callback([wa, &options] { summaryWrite(*wa, options); });
});

} // namespace

} // namespace kiv::cli
