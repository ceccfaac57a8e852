/*
 * Opens or makes a catalogue and answers the main window's activation questions from it.
 * loadSettings has to run before writePollingInterval: it fills the settings file held in memory
 * and records whether one was on disk, which decides if an interval is written at once. Listing
 * folder types or extensions turns a thrown Error into an empty list and a message box, whereas
 * checkUser turns it into a refusal carrying the text.
 */
#include "gui/catalogue_session.h"

#include "catalogue/catalogue.h"
#include "catalogue/file_extensions.h"
#include "catalogue/settings_update.h"
#include "catalogue/users.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "util/error.h"

#include <QString>
#include <filesystem>

namespace kiv::gui {

std::unique_ptr<CatalogueSession> CatalogueSession::openOrCreate(const catalogue::CatalogueLocation& location,
                                                                 const std::string& creatorId)
{
    if (location.onServer()) {
        // The address does more than label the session: fileOnNetwork() is true only while it is
        // empty.
        return std::make_unique<CatalogueSession>(catalogue::openCatalogueStore(location), false,
                                                  catalogue::showServerAddress(location.server));
    }
    const std::string& dir = location.directory;
    if (catalogue::Catalogue::exists(dir)) {
        return std::make_unique<CatalogueSession>(catalogue::Catalogue::open(dir));
    }
    return std::make_unique<CatalogueSession>(catalogue::Catalogue::create(dir, creatorId), true);
}

CatalogueSession::CatalogueSession(std::unique_ptr<catalogue::Store> catalogue, bool created, std::string server)
    : m_catalogue(std::move(catalogue)), m_created(created), m_server(std::move(server))
{
}

std::string CatalogueSession::settingsPath() const
{
    return (std::filesystem::path(directory()) / catalogue::kSettingsFile).string();
}

catalogue::UserSettings CatalogueSession::loadSettings()
{
    // Loaded into a local first, so a load that throws leaves m_settingsFile and its flag as they
    // were.
    catalogue::SettingsFile file(settingsPath());
    file.load();
    m_settingsFile = std::move(file);
    m_settingsFileExisted = m_settingsFile.exists();
    return m_settingsFile.read();
}

void CatalogueSession::writePollingInterval(int32_t minutes)
{
    m_settingsFile.setValue("General", "PollingInterval", std::to_string(minutes));
    if (m_settingsFileExisted) {
        // Re-read under the settings lock: the robot and other windows may have changed other keys.
        m_settingsFile = catalogue::updateSettingsFile(settingsPath(), [minutes](catalogue::SettingsFile& f) {
            f.setValue("General", "PollingInterval", std::to_string(minutes));
        });
    }
}

void CatalogueSession::writeSettings(const catalogue::UserSettings& settings)
{
    m_settingsFile =
        catalogue::updateSettingsFile(settingsPath(), [&settings](catalogue::SettingsFile& f) { f.write(settings); });
    // From here on there is a file, so a later writePollingInterval goes to disk at once.
    m_settingsFileExisted = true;
}

void CatalogueSession::reportOnce(const std::string& message)
{
    // insert().second is true only for a text not seen before. Both lookups share the set, so the
    // same failure met by each shows one box, while a different text still gets its own.
    if (m_reported.insert(message).second) {
        prompts().showError(qs(message));
    }
}

std::vector<std::string> CatalogueSession::folderTypes()
{
    try {
        return m_catalogue->typeNames(catalogue::TypeKind::Folder);
    } catch (const Error& e) {
        reportOnce(e.what());
        return {};
    }
}

std::vector<std::string> CatalogueSession::excludedExtensions()
{
    try {
        return catalogue::excludedExtensions(*m_catalogue);
    } catch (const Error& e) {
        reportOnce(e.what());
        return {};
    }
}

UserAccess CatalogueSession::checkUser(const std::string& userId)
{
    try {
        const catalogue::UserRecord user = catalogue::checkUser(*m_catalogue, userId);
        return {true, user.isAdmin(), {}};
    } catch (const Error& e) {
        // Handed back in the result instead of through reportOnce, so a repeated refusal still
        // carries its reason.
        return {false, false, e.what()};
    }
}

} // namespace kiv::gui
