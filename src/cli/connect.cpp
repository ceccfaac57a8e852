// kiv connect: makes a workstation's catalogue directory name a catalogue on a PostgreSQL server.

#include "catalogue/catalogue_location.h"
#include "catalogue/location.h"
#include "cli/common.h"

#include <cstdlib>
#include <iostream>

namespace kiv::cli {
namespace {

// The server catalogue's TablePassword: KIV_TABLE_PASSWORD, else one line of standard input
// (so that it shows neither on the command line nor in the shell's history).
std::string tablePasswordToConnect()
{
    if (const char* env = std::getenv("KIV_TABLE_PASSWORD"); env && *env) {
        return env;
    }
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    if (line.empty()) {
        throw Error("Give the catalogue's TablePassword in KIV_TABLE_PASSWORD or on standard input");
    }
    return line;
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto address = std::make_shared<std::string>();
    auto* cmd = app.add_subcommand(
        "connect", "Make the catalogue directory name a catalogue on a PostgreSQL server (its TablePassword from "
                   "KIV_TABLE_PASSWORD or standard input)");
    cmd->add_option("ADDRESS", *address, "postgresql://user@host/database of the catalogue")->required();
    cmd->callback([&options, address]() {
        if (catalogue::isServerLocation(options.catalogueDir)) {
            throw Error("Give the workstation's catalogue directory with --catalogue DIR, not a server address");
        }
        const std::string dir = catalogue::resolveCatalogueDir(options.catalogueDir);
        catalogue::connectToServer(dir, *address, tablePasswordToConnect(), currentUserId());
        std::cout << "Connected " << dir << " to the catalogue on " << catalogue::showServerAddress(*address) << '\n';
    });
}

const Registrar reg("connect", setup);

} // namespace
} // namespace kiv::cli
