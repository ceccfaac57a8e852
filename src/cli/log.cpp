// kiv log: the activity log files.

#include "catalogue/activity_log.h"
#include "cli/common.h"

#include <iostream>

namespace kiv::cli {
namespace {

// Adds entries to the activity log, lists its files and prints one of them. Each subcommand opens
// the catalogue with Access::User inside its callback, so usage errors and help come out before a
// catalogue is opened.
struct LogArgs
{
    std::string text;
    std::string file;
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<LogArgs>();
    auto* grp = app.add_subcommand("log", "The activity log");
    // Exactly one subcommand is needed: a bare kiv log is a usage error.
    grp->require_subcommand(1);

    auto* append = grp->add_subcommand("append", "Append an entry to today's activity log");
    append->add_option("TEXT", a->text, "Entry text")->required();
    append->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::User);
        cat->logActivity(a->text);
    });

    auto* list = grp->add_subcommand("list", "List the activity log files");
    list->callback([&options]() {
        auto cat = openCatalogue(options, Access::User);
        Table t{{"File"}, {}};
        for (const auto& f : cat->activityLogNames()) {
            t.add({f});
        }
        printTable(options, t);
    });

    auto* show = grp->add_subcommand("show", "Print an activity log file");
    show->add_option("FILE", a->file, "File name as listed")->required();
    show->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::User);
        std::string text = cat->activityLogText(a->file);
        // JSON gives the text as a list of lines; the other form prints it as it stands.
        if (options.json) {
            printList(options, catalogue::logLines(text));
            return;
        }
        std::cout << text;
        // Ends the output with a line break without doubling one. The empty check comes first
        // because back() needs at least one character.
        if (!text.empty() && text.back() != '\n') {
            std::cout << '\n';
        }
    });
}

const Registrar reg("log", setup);

} // namespace
} // namespace kiv::cli
