// kiv migrate: a whole catalogue copied between a catalogue directory and a PostgreSQL server.

#include "catalogue/catalogue.h"
#include "catalogue/migration.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "cli/common.h"
#include "cli/interaction.h"

#include <cstdlib>

namespace kiv::cli {
namespace {

// Copies a whole catalogue in one direction, directory to server or server to directory, chosen by
// which of FROM and TO is a server location. The source is opened first and must grant the current
// user Admin rights before the target is opened or created. The callback then prints one row for
// each copied table and one for the activity log.
struct MigrateArgs
{
    std::string from;
    std::string to;
};

// The table password of the catalogue on the server: KIV_TABLE_PASSWORD when set, else fallback
// (the TablePassword of the catalogue directory copied from, which then opens both).
std::string serverTablePassword(const std::string& fallback)
{
    const char* env = std::getenv("KIV_TABLE_PASSWORD");
    // A variable that is set but empty counts as not set.
    if (env && *env) {
        return env;
    }
    if (fallback.empty()) {
        throw Error("Set KIV_TABLE_PASSWORD to the TablePassword of the catalogue on the server");
    }
    return fallback;
}

// Rights are judged by the users of the source catalogue, under the current login, and not by
// those of the target.
void requireAdmin(const catalogue::Store& from)
{
    if (!catalogue::checkUser(from, currentUserId()).isAdmin()) {
        throw Error("This command needs Admin rights");
    }
}

catalogue::Migration migrate(const MigrateArgs& a)
{
    // Equal answers mean directory to directory or server to server, and both are refused.
    if (catalogue::isServerLocation(a.from) == catalogue::isServerLocation(a.to)) {
        throw Error("A migration copies between a catalogue directory and a postgresql:// address");
    }
    if (!catalogue::isServerLocation(a.from)) {
        auto from = catalogue::Catalogue::open(a.from);
        requireAdmin(*from);
        const std::string password = catalogue::loadUserSettings(from->directory()).tablePassword;
        auto to = catalogue::openStore(a.to, serverTablePassword(password));
        return catalogue::migrateCatalogue(*from, *to);
    }
    // The source is the server here, so no directory offers a fallback password and
    // KIV_TABLE_PASSWORD must be set.
    auto from = catalogue::openStore(a.from, serverTablePassword({}));
    requireAdmin(*from);
    // Created only after the rights check, so a refused user leaves no new directory behind.
    auto to = catalogue::Catalogue::create(a.to, currentUserId());
    return catalogue::migrateCatalogue(*from, *to);
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<MigrateArgs>();
    auto* cmd = app.add_subcommand(
        "migrate", "Copy a whole catalogue from a directory to a PostgreSQL server or back, verified (Admin)");
    cmd->add_option("FROM", a->from, "Catalogue directory or postgresql:// address to copy")->required();
    cmd->add_option("TO", a->to, "postgresql:// address (an empty catalogue) or new catalogue directory")->required();
    cmd->callback([&options, a]() {
        const catalogue::Migration m = migrate(*a);
        Table t{{"Table", "Records", "Checksum"}, {}};
        for (const auto& sum : m.tables) {
            t.add({catalogue::tableName(sum.table), std::to_string(sum.count), sum.checksum});
        }
        // The activity log's line counts its entries.
        t.add({"Activity log", std::to_string(m.logs.entries), m.logs.checksum});
        std::vector<std::string> notes;
        for (const auto& name : m.logs.skipped) {
            notes.push_back("Not copied: " + name + " is not a day's activity log");
        }
        printNotes(notes);
        printTable(options, t);
    });
}

const Registrar reg("migrate", setup);

} // namespace
} // namespace kiv::cli
