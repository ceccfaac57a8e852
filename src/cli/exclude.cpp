// kiv exclude: file extensions excluded from population.

#include "catalogue/file_extensions.h"
#include "catalogue/store.h"
#include "cli/common.h"
#include "util/error.h"

namespace kiv::cli {
namespace {

// Filled by add and remove; list takes no arguments and does not capture it.
struct ExcludeArgs
{
    std::string ext;
    std::string description;
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<ExcludeArgs>();
    auto* grp = app.add_subcommand("exclude", "File extensions excluded from population");
    // Exactly one of list, add and remove must follow.
    grp->require_subcommand(1);

    auto* list = grp->add_subcommand("list", "List the excluded extensions");
    list->callback([&options]() {
        auto cat = openCatalogue(options, Access::User);
        Table t{{"File extension", "Description"}, {}};
        for (const auto& e : cat->fileExtensions()) {
            t.add({e.fileExtension, e.description});
        }
        printTable(options, t);
    });

    auto* add = grp->add_subcommand("add", "Exclude an extension (Admin)");
    add->add_option("EXT", a->ext, "Extension with its period, e.g. .tmp")->required();
    // Not required: when omitted, the extension is stored with an empty description.
    add->add_option("DESCRIPTION", a->description, "Description");
    add->callback([&options, a]() {
        // The Admin check happens while opening, so a user without the right is refused before
        // anything changes. Listing needs only Access::User.
        auto cat = openCatalogue(options, Access::Admin);
        catalogue::excludeExtension(*cat, {a->ext, a->description});
    });

    auto* remove = grp->add_subcommand("remove", "No longer exclude an extension (Admin)");
    remove->add_option("EXT", a->ext, "Extension")->required();
    remove->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::Admin);
        // A false result means there was nothing to remove. It is reported as an error so that a
        // mistyped extension does not look like success.
        if (!catalogue::removeExcludedExtension(*cat, a->ext)) {
            throw Error("File extension " + a->ext + " is not excluded");
        }
    });
}

const Registrar reg("exclude", setup);

} // namespace
} // namespace kiv::cli
