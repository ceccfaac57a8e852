// kiv init: installs a new catalogue.

#include "catalogue/catalogue.h"
#include "cli/common.h"

#include <iostream>

namespace kiv::cli {
namespace {

// Registers the init command, which creates a catalogue in a directory and names its first user.
// CLI11 fills the shared argument object while parsing, and the callback then turns down server
// catalogues before it creates anything.
struct InitArgs
{
    std::string user;
    std::string name;
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto args = std::make_shared<InitArgs>();
    auto* cmd = app.add_subcommand("init", "Create a new catalogue (all tables, settings file, first Admin user)");
    cmd->add_option("--user", args->user, "UserID of the first user (default: your login name)");
    cmd->add_option("--name", args->name, "UserName of the first user (default: the UserID)");
    cmd->callback([&options, args]() {
        if (catalogue::isServerLocation(options.catalogueDir)) {
            throw Error("kiv init makes a catalogue directory; a catalogue on a server is filled with kiv migrate");
        }
        const catalogue::CatalogueLocation location = catalogueLocation(options);
        // A typed directory may itself be connected to a server, which shows only once the
        // location is resolved, so the check on the option alone is not enough.
        if (location.onServer()) {
            throw Error(location.directory + " is connected to the catalogue on " +
                        catalogue::showServerAddress(location.server) +
                        "; kiv init makes a new catalogue in a directory of its own");
        }
        const std::string& dir = location.directory;
        // The login name is looked up only when --user is empty.
        std::string user = args->user.empty() ? currentUserId() : args->user;
        auto cat = catalogue::Catalogue::create(dir, user, args->name);
        std::cout << "Created catalogue " << cat->directory() << " with Admin user " << cat->users().front().userId
                  << '\n';
    });
}

const Registrar reg("init", setup);

} // namespace
} // namespace kiv::cli
