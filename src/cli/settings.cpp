// kiv settings: the user options of wynkiv.ini.

#include "catalogue/settings.h"

#include "catalogue/settings_update.h"
#include "cli/common.h"

#include <filesystem>
#include <iostream>

namespace kiv::cli {
namespace {

// The option parser writes into these strings, and the callback of "set" reads them later.
struct SettingsArgs
{
    std::string key;
    std::string value;
};

std::string settingsPath(const std::string& dir)
{
    return (std::filesystem::path(dir) / catalogue::kSettingsFile).string();
}

catalogue::SettingsFile loadFile(const std::string& dir)
{
    // Building the object only names the file; load must come before the warnings and before any
    // read by the caller. Warnings go to stderr so that the table on stdout stays unmixed.
    catalogue::SettingsFile f(settingsPath(dir));
    f.load();
    for (const auto& w : f.warnings()) {
        std::cerr << "kiv: " << w << '\n';
    }
    return f;
}

void setup(CLI::App& app, GlobalOptions& options)
{
    // Shared ownership keeps the strings alive after setup returns: the options refer to them and
    // the callback holds a copy of the pointer.
    auto a = std::make_shared<SettingsArgs>();
    auto* grp = app.add_subcommand("settings", "Show or change the user options (wynkiv.ini)");
    grp->require_subcommand(1);

    auto* show = grp->add_subcommand("show", "Show every setting");
    show->callback([&options]() {
        auto cat = openCatalogue(options, Access::User);
        auto f = loadFile(cat->directory());
        Table t{{"Setting", "Value"}, {}};
        for (auto& [k, v] : catalogue::settingsForDisplay(f.read())) {
            t.add({k, v});
        }
        printTable(options, t);
    });

    auto* set = grp->add_subcommand("set", "Change one setting and save the file");
    set->add_option("KEY", a->key, "Setting name (as shown by settings show)")->required();
    set->add_option("VALUE", a->value, "New value")->required();
    set->callback([&options, a]() {
        auto cat = openCatalogue(options, Access::User);
        // Re-read and written under the settings lock: only this key changes.
        catalogue::updateSettingsFile(settingsPath(cat->directory()), [a](catalogue::SettingsFile& f) {
            for (const auto& w : f.warnings()) {
                std::cerr << "kiv: " << w << '\n';
            }
            // All settings are read, one is changed and all are written back. If
            // setSettingFromText throws on the key or the value, write is not reached.
            catalogue::UserSettings s = f.read();
            catalogue::setSettingFromText(s, a->key, a->value);
            f.write(s);
        });
    });
}

// Constructed during static initialisation, which is how setup gets attached to the command name.
const Registrar reg("settings", setup);

} // namespace
} // namespace kiv::cli
