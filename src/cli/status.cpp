// kiv status: every document with one review status (Checked, Unchecked, Rescan), by folder.

#include "cli/common.h"
#include "cli/search_options.h"
#include "search/status_query.h"

namespace kiv::cli {
namespace {

struct StatusArgs
{
    std::string kind;
    // Stays in force when --format is absent, so printRows takes its table path.
    std::string format = "tsv";
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<StatusArgs>();
    auto* cmd = app.add_subcommand("status", "List the documents with a review status");
    cmd->add_option("KIND", a->kind, "checked, unchecked or rescan")->required();
    addFormatOption(cmd, a->format);
    cmd->callback([&options, a]() {
        // Parsed before the catalogue is opened, so a word that makes the parse throw costs no
        // catalogue access.
        search::StatusKind kind = search::parseStatusKind(a->kind);
        auto cat = openCatalogue(options);
        std::vector<std::vector<std::string>> rows;
        for (const auto& rec : search::statusDocuments(*cat, kind)) {
            // Cells are built with the system locale, and their order must match statusHeaders,
            // which labels them below.
            rows.push_back(search::statusCells(rec, Locale::system()));
        }
        printRows(options, a->format, search::statusHeaders(), rows);
    });
}

const Registrar reg("status", setup);

} // namespace
} // namespace kiv::cli
