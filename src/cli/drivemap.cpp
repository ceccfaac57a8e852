// kiv drivemap: the drive maps of the catalogue.

#include "catalogue/drive_maps.h"
#include "cli/common.h"

#include <iostream>

namespace kiv::cli {
namespace {

// Connects the drive map subcommands to the catalogue functions that do the work. Listing and
// resolving need an ordinary user, while adding, editing and removing open the catalogue with
// Admin access. The parser fills one shared DriveMapArgs before the chosen callback runs.
struct DriveMapArgs
{
    std::string name;
    std::string path;
    std::string network;
    bool purge = false;
    bool useNetwork = false;
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<DriveMapArgs>();
    auto* grp = app.add_subcommand("drivemap", "List, add, change, remove and resolve drive maps");
    grp->require_subcommand(1);

    auto* list = grp->add_subcommand("list", "List the drive maps");
    list->callback([&options]() {
        auto cat = openCatalogue(options, Access::User);
        Table t{{"DriveMap", "Path", "Network Path"}, {}};
        for (const auto& d : cat->driveMaps()) {
            t.add({d.driveMap, d.path, d.networkPath});
        }
        printTable(options, t);
    });

    auto* add = grp->add_subcommand("add", "Add a drive map (Admin)");
    add->add_option("NAME", a->name, "Drive map name (at most 12 characters)")->required();
    add->add_option("PATH", a->path, "Absolute folder path of the root")->required();
    add->add_option("--network", a->network, "Absolute network path of the root");
    add->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::Admin);
        // Without --network the network path is passed on as empty text.
        catalogue::addDriveMap(*cat, {a->name, a->path, a->network});
    });

    auto* edit = grp->add_subcommand("edit", "Change the paths of a drive map (Admin)");
    edit->add_option("NAME", a->name, "Drive map name")->required();
    auto* pathOpt = edit->add_option("--path", a->path, "New absolute folder path");
    auto* netOpt = edit->add_option("--network", a->network, "New network path (empty text removes it)");
    edit->callback([&options, a, pathOpt, netOpt]() {
        auto cat = openCatalogue(options, Access::Admin);
        // An option that was not given must differ from one given as empty text, and the strings
        // alone cannot show this. With --network "" the count is 1, so net holds an empty text,
        // which removes the path; without the option net has no value.
        std::optional<std::string> path;
        std::optional<std::string> net;
        if (pathOpt->count()) {
            path = a->path;
        }
        if (netOpt->count()) {
            net = a->network;
        }
        catalogue::editDriveMap(*cat, a->name, path, net);
    });

    auto* remove = grp->add_subcommand("remove", "Delete a drive map (Admin)");
    remove->add_option("NAME", a->name, "Drive map name")->required();
    remove->add_flag("--purge", a->purge,
                     "Also remove every folder, document and thumbnail record of the drive map (files untouched)");
    remove->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::Admin);
        // The purge flag selects a different catalogue function; it is not passed on as an
        // argument, so a change to one kind of removal does not reach the other.
        if (a->purge) {
            catalogue::removeDriveMap(*cat, a->name);
        } else {
            catalogue::deleteDriveMap(*cat, a->name);
        }
    });

    auto* resolve = grp->add_subcommand("resolve", "Print the root path of a drive map (\"Error\" when unknown)");
    resolve->add_option("NAME", a->name, "Drive map name")->required();
    resolve->add_flag("--network", a->useNetwork, "Resolve through the Network Path");
    resolve->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::User);
        // The Network Path is used when asked for by the flag, and also without it when the
        // catalogue itself is on a network.
        std::string root = catalogue::driveMapPath(*cat, a->name, a->useNetwork || cat->onNetwork());
        printText(options, root);
        // The text is printed before this test, so a script gets "Error" on standard output as
        // well as an exception carrying exit status 1.
        if (root == catalogue::kUnknownDriveMap) {
            throw CLI::RuntimeError(1);
        }
    });
}

const Registrar reg("drivemap", setup);

} // namespace
} // namespace kiv::cli
