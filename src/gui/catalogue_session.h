#pragma once

// CatalogueSession: the open catalogue of one run of wynkiv and the main window's ActivationSource over
// it. It owns the Catalogue (the database connection) and the settings file held in memory, answers the
// activation steps from the users, FolderCfg and FileExt tables, and writes the settings record back
// when the window closes.

#include "catalogue/catalogue_location.h"
#include "catalogue/settings.h"
#include "gui/main_presenter.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kiv::gui {

class CatalogueSession : public ActivationSource
{
  public:
    // Shown at start when the catalogue lies on a network file system.
    static constexpr const char* kNetworkNote =
        "The catalogue lies on a network drive. It is opened for one workstation at a time; "
        "several workstations sharing one catalogue need the server backend.";

    // Opens the catalogue at location: on its server, or in its directory. When the directory holds
    // none (a new or empty directory), a new catalogue is made there with creatorId as its first
    // user, Security "Admin". Throws kiv::Error when the catalogue cannot be opened or made.
    static std::unique_ptr<CatalogueSession> openOrCreate(const catalogue::CatalogueLocation& location,
                                                          const std::string& creatorId);

    explicit CatalogueSession(std::unique_ptr<catalogue::Store> catalogue, bool created = false,
                              std::string server = {});

    catalogue::Store& catalogue() { return *m_catalogue; }
    const catalogue::Store& catalogue() const { return *m_catalogue; }
    // The catalogue directory (no trailing "/").
    const std::string& directory() const { return m_catalogue->directory(); }
    // The network-paths flag: the catalogue lies on a network file system.
    bool networkPaths() const { return m_catalogue->onNetwork(); }
    // True when openOrCreate made a new catalogue.
    bool created() const { return m_created; }
    // The address of the catalogue's server (its password hidden); empty for a catalogue file.
    const std::string& server() const { return m_server; }
    // True when the catalogue is a file on a network file system, which one workstation at a time
    // may open (kNetworkNote).
    bool fileOnNetwork() const { return m_server.empty() && networkPaths(); }

    // Reads wynkiv.ini of the catalogue directory into memory and returns the settings record
    // (every default, SingleClick off, when there is no file). Throws kiv::Error when the file
    // cannot be read.
    catalogue::UserSettings loadSettings();
    // Puts PollingInterval into the settings file held in memory and rewrites the file at once, so
    // the robot program sees it. When there was no settings file at load the value stays in memory
    // and reaches the file at close. Throws kiv::Error when the file cannot be written.
    void writePollingInterval(int32_t minutes);
    // The settings file as held in memory.
    const catalogue::SettingsFile& settingsFile() const { return m_settingsFile; }

    // ActivationSource: non-empty FolderType values in key order (none, with one error box per
    // session, when FolderCfg is missing).
    std::vector<std::string> folderTypes() override;
    // Every excluded extension (none, with one error box, when FileExt is missing).
    std::vector<std::string> excludedExtensions() override;
    // Admits a known user whose record is not Disabled; Admin when Security is "Admin". A failure of
    // the users table (a damaged record, a missing table password) refuses with that failure's text.
    UserAccess checkUser(const std::string& userId) override;
    // Writes the record's persisted keys into the settings file (keys of the file the program does
    // not know are kept) and saves it.
    void writeSettings(const catalogue::UserSettings& settings) override;

  private:
    std::string settingsPath() const;
    void reportOnce(const std::string& message);

    std::unique_ptr<catalogue::Store> m_catalogue;
    bool m_created = false;
    std::string m_server;
    catalogue::SettingsFile m_settingsFile;
    bool m_settingsFileExisted = false;
    std::set<std::string> m_reported;
};

} // namespace kiv::gui
