// kiv: the command-line face of the WynKiv catalogue.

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
        return app.exit(e);
    } catch (const kiv::Error& e) {
        std::cerr << "kiv: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "kiv: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
