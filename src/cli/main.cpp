// kiv: the command-line face of the WynKiv catalogue.

#include "util/error.h"

#include <CLI/CLI.hpp>
#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"kiv - the WynKiv document catalogue on the command line"};
    app.set_version_flag("--version", std::string("kiv (WynKiv) ") + KIV_VERSION);
    app.require_subcommand(0, 1);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }
    try {
        if (app.get_subcommands().empty()) {
            std::cout << app.help();
        }
    } catch (const kiv::Error& e) {
        std::cerr << "kiv: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
