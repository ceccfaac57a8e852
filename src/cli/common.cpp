/*
 * Opens the catalogue for a command and turns its results into text on standard output. The
 * options resolve to a location, the location opens as a store, and the login user is then checked
 * against that same store before the command receives it. The table, list and text printers choose
 * between plain text and JSON by options.json. Keys travel the other way: typed text becomes a key
 * struct, and an Error is thrown when a required part is empty.
 */
#include "cli/common.h"

#include "catalogue/drive_maps.h"
#include "catalogue/location.h"
#include "catalogue/users.h"
#include "cli/table_writer.h"
#include "util/error.h"
#include "util/system.h"

#include <fmt/format.h>
#include <iostream>
#include <nlohmann/json.hpp>

namespace kiv::cli {

catalogue::CatalogueLocation catalogueLocation(const GlobalOptions& options)
{
    return catalogue::resolveCatalogueLocation(options.catalogueDir);
}

std::string catalogueDir(const GlobalOptions& options)
{
    return catalogueLocation(options).directory;
}

std::string currentUserId()
{
    return sys::getLoginUser();
}

std::unique_ptr<catalogue::Store> openCatalogue(const GlobalOptions& options, Access access)
{
    const catalogue::CatalogueLocation location = catalogueLocation(options);
    auto cat = catalogue::openCatalogueStore(location);
    // Goes to stderr so that table or JSON output stays parseable, and comes before the access
    // check, so Access::None gets it too.
    if (!location.onServer() && cat->onNetwork()) {
        std::cerr << "kiv: note: the catalogue lies on a network file system and is opened for one workstation at "
                     "a time; several workstations need the server backend\n";
    }
    // Returns before any user lookup, so the login name need not be known to the catalogue.
    if (access == Access::None) {
        return cat;
    }
    catalogue::UserRecord user = catalogue::checkUser(*cat, currentUserId());
    if (access == Access::Admin && !user.isAdmin()) {
        throw Error("This command needs Admin rights");
    }
    return cat;
}

void printTable(const GlobalOptions& options, const Table& table)
{
    if (options.json) {
        // The ordered variant keeps the header's column order; plain json would sort the keys by
        // name.
        nlohmann::ordered_json arr = nlohmann::ordered_json::array();
        for (const auto& row : table.rows) {
            nlohmann::ordered_json obj = nlohmann::ordered_json::object();
            for (size_t i = 0; i < table.header.size(); ++i) {
                // A row shorter than the header is padded: with three columns and two cells, the
                // third key gets "". Cells beyond the header are dropped.
                obj[table.header[i]] = i < row.size() ? row[i] : std::string();
            }
            arr.push_back(std::move(obj));
        }
        // File names need not be valid UTF-8; the replace handler substitutes bad bytes where the
        // default would throw.
        std::cout << arr.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    writeTsvLine(std::cout, table.header);
    for (const auto& row : table.rows) {
        writeTsvLine(std::cout, row);
    }
}

void printList(const GlobalOptions& options, const std::vector<std::string>& items)
{
    if (options.json) {
        std::cout << nlohmann::json(items).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    for (const auto& s : items) {
        std::cout << escapeCell(s) << '\n';
    }
}

void printText(const GlobalOptions& options, const std::string& text)
{
    if (options.json) {
        std::cout << nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return;
    }
    std::cout << text << '\n';
}

void printBool(const GlobalOptions& options, bool value)
{
    (void)options;
    // Both formats share this line, as true and false are also the JSON literals.
    std::cout << (value ? "true" : "false") << '\n';
}

catalogue::DocumentKey parseDocumentKey(std::string_view text)
{
    auto k = catalogue::parseKeyPath(text);
    if (k.driveMap.empty() || k.fileName.empty()) {
        throw Error(fmt::format("'{}' is not a document key (DRIVEMAP/FOLDERS.../FILE)", text));
    }
    return k;
}

catalogue::FolderKey parseFolderKey(std::string_view text)
{
    auto k = catalogue::parseFolderKey(text);
    if (k.driveMap.empty()) {
        throw Error(fmt::format("'{}' is not a folder key (DRIVEMAP[/FOLDERS...])", text));
    }
    return k;
}

std::string showKey(std::string_view keyText)
{
    return catalogue::displayPath(keyText);
}

std::string showDateTime(const DateTime& d)
{
    return d.isZero() ? std::string() : d.toIso();
}

std::string showDate(const DateTime& d)
{
    // The first ten characters are the date: "2024-03-05 14:07:09" gives "2024-03-05".
    return d.isZero() ? std::string() : d.toIso().substr(0, 10);
}

} // namespace kiv::cli
