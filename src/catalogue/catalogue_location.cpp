// Where a catalogue is, and opening it there.

#include "catalogue/catalogue_location.h"

#include "catalogue/catalogue.h"
#include "catalogue/location.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue/settings_update.h"
#include "catalogue/users.h"
#include "util/error.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>

namespace kiv::catalogue {
namespace {

constexpr const char* kGeneral = "General";

std::string settingsPathOf(const std::string& dir)
{
    return dir + "/" + kSettingsFile;
}

// The user-information part of an address (between "://" and "@" in its authority), and where it
// starts; npos when it has none.
std::pair<size_t, size_t> userInfoSpan(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos) {
        return {std::string::npos, 0};
    }
    const size_t start = scheme + 3;
    const size_t end = address.find_first_of("/?#", start);
    const size_t at = address.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) {
        return {std::string::npos, 0};
    }
    return {start, at - start};
}

// Where the value of a password= parameter starts and how long it is; npos when there is none.
std::pair<size_t, size_t> passwordParameterSpan(const std::string& address)
{
    const size_t query = address.find('?');
    if (query == std::string::npos) {
        return {std::string::npos, 0};
    }
    for (size_t pos = query + 1; pos < address.size();) {
        // The last parameter has no '&' after it; min turns npos into the end of the address, and
        // the loop then stops.
        const size_t end = std::min(address.find('&', pos), address.size());
        if (address.compare(pos, 9, "password=") == 0) {
            // In "?a=1&password=xy" the parameter starts at 5, so this gives {14, 2}. An empty
            // value gives length 0 with a real start, which is why callers test the start and not
            // the length.
            return {pos + 9, end - pos - 9};
        }
        pos = end + 1;
    }
    return {std::string::npos, 0};
}

// The first schema of the search path that an address's options parameter sets
// ("options=-csearch_path%3Dsales", also with a blank after -c); empty when it sets none.
std::string searchPathSchema(const std::string& address)
{
    const size_t query = address.find('?');
    if (query == std::string::npos) {
        return {};
    }
    for (size_t pos = query + 1; pos < address.size();) {
        const size_t end = std::min(address.find('&', pos), address.size());
        if (address.compare(pos, 8, "options=") == 0) {
            std::string options = address.substr(pos + 8, end - pos - 8);
            // Only the escapes for the equals sign and the blank are decoded, in the copy, so that
            // the search below finds "search_path=" in either spelling.
            for (const auto& [code, text] : {std::pair{"%3D", "="}, {"%3d", "="}, {"%20", " "}, {"+", " "}}) {
                for (size_t at = options.find(code); at != std::string::npos; at = options.find(code, at)) {
                    options.replace(at, std::strlen(code), text);
                }
            }
            const size_t set = options.find("search_path=");
            if (set == std::string::npos) {
                return {};
            }
            const size_t start = set + 12;
            // The name ends at a comma or blank: "-csearch_path=sales,public" gives "sales". When
            // neither follows, the count is larger than what is left and substr stops at the end
            // of the text.
            return options.substr(start, options.find_first_of(", ", start) - start);
        }
        pos = end + 1;
    }
    return {};
}

// The server named by the Catalogue key of dir's wynkiv.ini; empty for none.
std::string configuredServer(const std::string& dir)
{
    SettingsFile file(settingsPathOf(dir));
    file.load();
    // A missing key and an empty value both mean that the directory uses no server.
    const std::string server = file.value(kGeneral, kCatalogueServerKey).value_or("");
    if (server.empty()) {
        return {};
    }
    if (!isServerLocation(server)) {
        throw Error(fmt::format("The Catalogue setting of {} is not a postgresql:// address: {}", settingsPathOf(dir),
                                showServerAddress(server)));
    }
    // This message names the settings file only, so the password is not repeated in it.
    if (serverAddressHasPassword(server)) {
        throw Error(fmt::format("The Catalogue setting of {} holds a password: keep it in ~/.pgpass instead",
                                settingsPathOf(dir)));
    }
    return server;
}

} // namespace

bool isServerLocation(const std::string& text)
{
    // The match is at position 0 and minds letter case; resolveCatalogueLocation takes any other
    // text as a directory option.
    return text.rfind("postgresql://", 0) == 0 || text.rfind("postgres://", 0) == 0;
}

bool serverAddressHasPassword(const std::string& address)
{
    const auto [start, length] = userInfoSpan(address);
    // The npos test must come first, since substr throws for a start beyond the text. A colon is
    // enough: "ann:" with nothing after it counts as holding a password.
    const bool inUserInfo = start != std::string::npos && address.substr(start, length).find(':') != std::string::npos;
    return inUserInfo || passwordParameterSpan(address).first != std::string::npos;
}

std::string showServerAddress(const std::string& address)
{
    std::string shown = address;
    if (const auto [start, length] = passwordParameterSpan(shown); start != std::string::npos) {
        shown.replace(start, length, "****");
    }
    if (const auto [start, length] = userInfoSpan(shown); start != std::string::npos) {
        const size_t colon = shown.find(':', start);
        // Without the upper bound, the colon of a port, as in "ann@db:5432", would be taken for
        // the one before a password.
        if (colon != std::string::npos && colon < start + length) {
            shown.replace(colon + 1, start + length - colon - 1, "****");
        }
    }
    return shown;
}

std::string compactServerAddress(const std::string& address)
{
    std::string shown = showServerAddress(address);
    const std::string schema = searchPathSchema(shown);
    shown = shown.substr(0, shown.find('?'));
    const size_t scheme = shown.find("://");
    shown = scheme == std::string::npos ? shown : shown.substr(scheme + 3);
    return schema.empty() ? shown : shown + ", schema " + schema;
}

CatalogueLocation resolveCatalogueLocation(const std::string& option)
{
    // An address given as the option wins over the Catalogue setting, which is not read then; the
    // directory is the one resolved without an option. Otherwise the option picks the directory,
    // and that directory's settings may still lead to a server.
    if (isServerLocation(option)) {
        return {resolveCatalogueDir(), option};
    }
    CatalogueLocation location{resolveCatalogueDir(option), {}};
    location.server = configuredServer(location.directory);
    return location;
}

std::string serverTablePassword(const CatalogueLocation& location)
{
    // The environment variable goes before the settings file; set but empty, it counts as not set.
    if (const char* env = std::getenv("KIV_TABLE_PASSWORD"); env && *env) {
        return env;
    }
    std::string password = loadUserSettings(location.directory).tablePassword;
    if (password.empty()) {
        throw Error(fmt::format("The catalogue on {} needs its TablePassword: run \"kiv connect\" with it, or set "
                                "KIV_TABLE_PASSWORD",
                                showServerAddress(location.server)));
    }
    return password;
}

std::unique_ptr<Store> openCatalogueStore(const CatalogueLocation& location)
{
    if (!location.onServer()) {
        return Catalogue::open(location.directory);
    }
    // The password is looked up before the store is opened, so a missing one is reported without
    // trying the server.
    return PgStore::open(location.server, serverTablePassword(location), location.directory);
}

// Checks the address and the directory, then opens the server's catalogue with the given password
// and checks the user, and only after that writes the settings. An exception from any of these
// steps leaves wynkiv.ini without the new address and password.
void connectToServer(const std::string& directory, const std::string& server, const std::string& tablePassword,
                     const std::string& userId)
{
    if (!isServerLocation(server)) {
        throw Error(fmt::format("Not a postgresql:// address: {}", showServerAddress(server)));
    }
    if (serverAddressHasPassword(server)) {
        throw Error("Keep the server's password in ~/.pgpass (or PGPASSFILE), not in the catalogue's address");
    }
    // Once the Catalogue key is set, resolveCatalogueLocation leads to the server, and a catalogue
    // file in the same directory would no longer be opened through it.
    if (Catalogue::exists(directory)) {
        throw Error(
            fmt::format("{} holds a catalogue of its own; connect a directory without one to the server", directory));
    }
    {
        // The block closes this trial connection before the settings are written.
        auto store = PgStore::open(server, tablePassword, directory);
        checkUser(*store, userId);
    }
    ensureCatalogueDir(directory);
    const std::string path = settingsPathOf(directory);
    // The TablePassword changes here, which updateSettingsFile never does: write under its lock.
    withSettingsLock(path, [&] {
        // Loading inside the lock keeps what another holder of the lock saved just before.
        SettingsFile file(path);
        file.load();
        if (!file.exists()) {
            // A new file gets the default settings first; written after the two values below, they
            // would replace the TablePassword with the default one.
            file.write(UserSettings{});
        }
        // configuredServer reads this same section and key, so both must change together.
        file.setValue(kGeneral, kCatalogueServerKey, server);
        file.setValue(kGeneral, "TablePassword", tablePassword);
        file.save();
    });
}

} // namespace kiv::catalogue
