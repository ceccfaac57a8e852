// kiv: the command-line face of the WynKiv catalogue.

#include "cli/common.h"
#include "cli/registry.h"
#include "population/library_logs.h"
#include "util/error.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file size limit (ulimit -f) must not kill kiv without a word: with the signal ignored,
    // the write that passes the limit fails with "File too large" and is reported.
    std::signal(SIGXFSZ, SIG_IGN);
    kiv::population::quietLibraryMessages();
    CLI::App app{"kiv - the WynKiv document catalogue on the command line"};
    app.set_version_flag("--version", std::string("kiv (WynKiv) ") + KIV_VERSION);
    app.require_subcommand(0, 1);

    kiv::cli::GlobalOptions options;
    app.add_option("--catalogue", options.catalogueDir, "Catalogue directory (default: the usual catalogue)");
    app.add_flag("--json", options.json, "Print JSON instead of tab-separated text");
    for (auto& [name, setup] : kiv::cli::registeredGroups()) {
        setup(app, options);
    }

    try {
        app.parse(argc, argv);
        if (app.get_subcommands().empty()) {
            std::cout << app.help();
        }
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with CLI11's success code, a command's own
        // CLI::RuntimeError with its status; CLI11's parse errors have codes from 100.
        int status = app.exit(e);
        return status >= 100 ? kiv::cli::kExitUsage : status;
    } catch (const kiv::cli::FinishedWithProblems& e) {
        std::cerr << "kiv: " << e.what() << '\n';
        return kiv::cli::kExitWithProblems;
    } catch (const std::exception& e) {
        std::cerr << "kiv: " << e.what() << '\n';
        return kiv::cli::kExitFailed;
    }
    return kiv::cli::kExitDone;
}
