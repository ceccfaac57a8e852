#pragma once

// MainPresenter: the main window's logic without its widgets. It holds the window's shared state, the
// table of named commands (caption, hint, shortcut, enabling and visibility rules), the handlers that
// run them, and the activation steps. The widgets (MainWindow) show this state and raise commands; all
// of it can be exercised without showing a window.
//
// Everything the activation needs from the catalogue goes through ActivationSource, so the window frame
// runs before (and without) a catalogue, and the catalogue-backed source plugs in later.

#include "catalogue/settings.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::gui {

// The folder shown in the main window (all empty when none).
struct FolderKey
{
    std::string driveMap;
    std::string parentFolders;
    std::string folder;
    bool operator==(const FolderKey&) const = default;
};

// The folder table's state as the Folder Info page's navigator leaves it.
enum class FolderTableState { Closed, Browse, Edit, Insert };

enum class FileListMode { Copy, Cut };

// The window's shared state for the lifetime of the process. Everyone reads it through
// MainPresenter::state(); it changes only through MainPresenter's setters, which tell the window.
struct MainState
{
    // Fixed at start-up.
    std::string programDir;    // where the catalogue is, for the status bar: its directory or its server
    std::string privateDir;    // per-process scratch directory
    bool networkPaths = false; // drive maps resolve through their network path
    std::string robotProgram;  // full path of the robot program beside wynkiv

    // Re-read at every activation.
    std::string userId;
    bool userIsAdmin = false;
    std::vector<std::string> folderTypes;        // choices of "Folder type" (without the empty entry)
    std::vector<std::string> excludedExtensions; // sorted, duplicates (ignoring case) left out

    // Kept by the folder tree, the document list and the file commands.
    FolderKey currentFolder;
    std::string rootPath;
    std::vector<std::string> fileList; // key paths picked by Copy, Cut or Send
    FileListMode fileListMode = FileListMode::Copy;
    bool treeFollow = false;

    // Facts of the widgets that the enabling rules read; the widgets keep them current.
    FolderTableState folderTable = FolderTableState::Closed;
    int selectedDocuments = 0;         // selected rows of the document list
    bool driveMapNodeSelected = false; // the folder tree's selected node is a drive map (top level)

    // The user options: loaded from wynkiv.ini before the window is made, written back at close.
    catalogue::UserSettings settings;
    // Whether the robot program exists; decided each time the "File" menu opens.
    bool robotPresent = false;

    bool driveMapSet() const { return !currentFolder.driveMap.empty(); }
    bool documentSelected() const { return selectedDocuments > 0; }
    bool folderTableOpen() const { return folderTable != FolderTableState::Closed; }
    bool folderEditing() const
    {
        return folderTable == FolderTableState::Edit || folderTable == FolderTableState::Insert;
    }
};

using StateRule = std::function<bool(const MainState&)>;

// One named command.
struct Command
{
    std::string name;                                         // e.g. "ImportFolder"; also the objectName of its QAction
    std::string caption;                                      // menu and button text, empty for none
    std::string hint;                                         // status-bar hint and tool tip
    std::string shortcut;                                     // key sequence text such as "F2", empty for none
    StateRule enabled;                                        // empty: always enabled
    StateRule visible;                                        // empty: always visible
    bool adminOnly = false;                                   // needs a user whose Security is "Admin"
    std::function<std::string(const MainState&)> dynamicHint; // replaces hint when set
};

// Who the user is and what they may do.
struct UserAccess
{
    bool admitted = false;    // a record exists and is not disabled
    bool admin = false;       // Security "Admin"
    std::string refusal = {}; // refused: the message to show (empty: the standard refusal)
};

// What activation needs from the catalogue. CatalogueSession (catalogue_session.h) reads the users,
// FolderCfg and FileExt tables; NoCatalogueSource stands in where no catalogue is wanted.
class ActivationSource
{
  public:
    virtual ~ActivationSource() = default;
    // The current user id: the login name (networkPaths: the network user). previous is kept when the
    // login name cannot be read.
    virtual std::string userId(bool networkPaths, const std::string& previous);
    // The folder types for the "Folder type" choices: non-empty FolderType values in key order.
    virtual std::vector<std::string> folderTypes() = 0;
    // Every non-empty "File Extension" value of the excluded-extension table.
    virtual std::vector<std::string> excludedExtensions() = 0;
    // Looks the user id up (ignoring case); a disabled record is refused.
    virtual UserAccess checkUser(const std::string& userId) = 0;
    // The main window is closing: writes the settings record to the settings file.
    virtual void writeSettings(const catalogue::UserSettings&) {}
    // The main window is closing (after writeSettings).
    virtual void windowClosing() {}
};

// Stands in for the catalogue: no folder types, no excluded extensions, every user admitted as Admin.
class NoCatalogueSource : public ActivationSource
{
  public:
    std::vector<std::string> folderTypes() override { return {}; }
    std::vector<std::string> excludedExtensions() override { return {}; }
    UserAccess checkUser(const std::string&) override { return {true, true}; }
};

class MainPresenter
{
  public:
    static constexpr const char* kRefusedMessage = "You have no rights to use the application";
    static constexpr const char* kNotAvailableMessage = "Not available yet";

    // source must outlive the presenter.
    explicit MainPresenter(ActivationSource& source);

    // The shared state, read-only: the setters below change it.
    const MainState& state() const { return m_state; }
    // Called after every change of the state (the window re-applies the rules).
    void setChangeListener(std::function<void()> listener) { m_changeListener = std::move(listener); }

    // Setters of the shared state. Each tells the change listener, only when the value changed.
    void setProgramDir(std::string dir) { assign(&MainState::programDir, std::move(dir)); }
    void setPrivateDir(std::string dir) { assign(&MainState::privateDir, std::move(dir)); }
    void setNetworkPaths(bool on) { assign(&MainState::networkPaths, on); }
    void setRobotProgram(std::string path) { assign(&MainState::robotProgram, std::move(path)); }
    void setUserIsAdmin(bool admin) { assign(&MainState::userIsAdmin, admin); }
    void setExcludedExtensions(std::vector<std::string> list)
    {
        assign(&MainState::excludedExtensions, std::move(list));
    }
    void setCurrentFolder(FolderKey key) { assign(&MainState::currentFolder, std::move(key)); }
    void setRootPath(std::string path) { assign(&MainState::rootPath, std::move(path)); }
    void setFileList(std::vector<std::string> keyPaths) { assign(&MainState::fileList, std::move(keyPaths)); }
    void setFileListMode(FileListMode mode) { assign(&MainState::fileListMode, mode); }
    void setTreeFollow(bool on) { assign(&MainState::treeFollow, on); }
    void setFolderTable(FolderTableState state) { assign(&MainState::folderTable, state); }
    void setSelectedDocuments(int count) { assign(&MainState::selectedDocuments, count); }
    void setDriveMapNodeSelected(bool on) { assign(&MainState::driveMapNodeSelected, on); }
    void setRobotPresent(bool present) { assign(&MainState::robotPresent, present); }
    // Replaces the user options (after the options dialog, at start).
    void setSettings(const catalogue::UserSettings& settings);
    // The user options record itself, for the widgets that keep it current as the user switches
    // options (the catalogue browser and the document list hold it by reference); call
    // settingsChanged() after changing what a rule reads (UseThumbNails).
    catalogue::UserSettings& settings() { return m_state.settings; }
    void settingsChanged() { notify(); }

    // The command table, in menu order.
    const std::vector<Command>& commands() const { return m_commands; }
    // The command of that name, nullptr for an unknown name.
    const Command* command(std::string_view name) const;
    // The rules on the current state. An unknown name is disabled and invisible.
    bool isEnabled(std::string_view name) const;
    bool isVisible(std::string_view name) const;
    // The hint to show: the command's hint, or why it is disabled when the user lacks the rights.
    std::string hint(std::string_view name) const;
    // Items of the "Populate" menu: "Update", "Clean-up" and "Write summary info for list" are enabled,
    // when that menu opens, only while a current drive map is set; the others follow their rules.
    bool isEnabledInPopulateMenu(std::string_view name) const;

    // Binds a command to the code that does its work.
    void setHandler(const std::string& name, std::function<void()> handler);
    bool hasHandler(std::string_view name) const;
    // Runs a command when it is visible and enabled; returns whether it ran. A command without a handler
    // reports "Not available yet" through the message sink. Failures of the handler propagate: the
    // window runs commands through runGuarded().
    bool execute(std::string_view name);
    // Where messages go (the window shows them in a message box): text and the command's caption.
    void setMessageSink(std::function<void(const std::string& text, const std::string& caption)> sink)
    {
        m_messageSink = std::move(sink);
    }

    // The activation steps, run when the window becomes active at start and after each of its dialogs
    // closes: user id, folder types, excluded extensions, user check. False when the user is refused:
    // the caller shows kRefusedMessage and ends the program without writing the settings.
    bool activate();
    // Why the last activation refused the user: the source's message, or kRefusedMessage.
    std::string refusalMessage() const;
    // The "File" menu is opening: decides whether the robot program is present.
    void fileMenuOpening();
    // The window is closing (not after a refusal): the source writes the settings record.
    void windowClosing();

    // The text the status bar shows for a hint: a space and the hint; empty for an empty hint.
    static std::string hintLine(const std::string& hint);
    // Adds extensions to a sorted list that ignores duplicates (letter case ignored).
    static void addExtensions(std::vector<std::string>& list, const std::vector<std::string>& extensions);

  private:
    template <typename T> void assign(T MainState::*field, T value)
    {
        if (m_state.*field == value) {
            return;
        }
        m_state.*field = std::move(value);
        notify();
    }
    void notify();

    ActivationSource& m_source;
    MainState m_state;
    std::vector<Command> m_commands;
    std::map<std::string, std::function<void()>, std::less<>> m_handlers;
    std::function<void()> m_changeListener;
    std::function<void(const std::string&, const std::string&)> m_messageSink;
    std::string m_refusal;
};

} // namespace kiv::gui
