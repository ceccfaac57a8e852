/*
 * Keeps the window's shared state, the table of named commands and the handlers that carry them
 * out. The rules in the table are small predicates on MainState, so a question about a command is
 * answered from the state as it is at that moment. A caller binds work to a name with setHandler,
 * and execute tests the rules again before it runs that work. The setters, setSettings and
 * activate end in notify, which tells the one listener that answers may have changed. Until
 * activate has asked the ActivationSource about the user, the Admin commands stay disabled unless
 * setUserIsAdmin is called.
 */
#include "gui/main_presenter.h"

#include "catalogue/file_extensions.h"
#include "util/strings.h"
#include "util/system.h"

#include <algorithm>
#include <filesystem>

namespace kiv::gui {

namespace {

// Gives the same result as leaving the rule empty, which isEnabled also takes as enabled.
bool always(const MainState&)
{
    return true;
}
bool driveMapSet(const MainState& s)
{
    return s.driveMapSet();
}
bool documentSelected(const MainState& s)
{
    return s.documentSelected();
}
bool folderTableOpen(const MainState& s)
{
    return s.folderTableOpen();
}
bool folderEditing(const MainState& s)
{
    return s.folderEditing();
}
bool fileListFilled(const MainState& s)
{
    return !s.fileList.empty();
}

// The mode counts only once files have been picked: with an empty list, a Cut mode left from
// before still gives the general hint.
std::string pasteHint(const MainState& s)
{
    if (s.fileList.empty()) {
        return "Paste selected files to this folder";
    }
    return s.fileListMode == FileListMode::Cut ? "Cut and paste file list" : "Copy and paste file list";
}

// The order of the calls is the order of the table, and the names are the keys by which handlers,
// rules and the window's actions find a command.
std::vector<Command> buildCommands()
{
    std::vector<Command> c;
    // The returned reference points into the vector, and the next push_back may move its elements.
    // So it may be used only within the statement that made the call, as the adminOnly and visible
    // assignments below do.
    auto add = [&c](std::string name, std::string caption, std::string hint, StateRule enabled = {},
                    std::string shortcut = {}) -> Command& {
        // The values follow the field order of Command, where the shortcut stands before the
        // enabling rule, unlike the parameters of add.
        c.push_back({std::move(name),
                     std::move(caption),
                     std::move(hint),
                     std::move(shortcut),
                     std::move(enabled),
                     {},
                     false,
                     {}});
        return c.back();
    };

    // "File" menu.
    add("DriveMapping", "Drive mapping", "").adminOnly = true;
    add("ThumbnailImages", "Thumbnail images", "View thumbnail images").visible = [](const MainState& s) {
        return s.settings.useThumbNails;
    };
    add("FolderTypeConfig", "Folder type", "Folders metadata configuration").adminOnly = true;
    add("DocTypeConfig", "Document type", "Document type metadata configuration").adminOnly = true;
    add("UserOptions", "User options", "");
    add("UsersMaintenance", "Users maintenance", "").adminOnly = true;
    // Reads a stored flag, so asking the rule does not touch the disk; fileMenuOpening brings the
    // flag up to date.
    add("RobotActivityLog", "Robot activity log", "").visible = [](const MainState& s) { return s.robotPresent; };
    add("Exit", "Exit", "Exit application");

    // "Search" menu.
    add("FolderFullTextSearch", "Full text search", "");
    add("FolderMetadataSearch", "Metadata search", "");
    add("DocFullTextSearch", "Full-text search", "Full-text search");
    add("DocMetadataSearch", "Metadata search", "");
    add("StatusUnchecked", "Unchecked", "Search for unchecked documents");
    add("StatusRescan", "Rescan", "Check for documents marked for rescanning");
    add("StatusChecked", "Checked", "Search for checked documents");
    add("OrganiseSavedSearches", "Organise saved searches…", "Run, rename or delete the saved searches");

    // "Help" menu.
    add("HelpContents", "Contents", "Help contents");
    add("About", "About", "");

    // The "Populate" menu of the command tool bar.
    add("ImportFolder", "Import folder", "Import folder to archive", driveMapSet);
    add("ImportFile", "Import file", "Import selected files", driveMapSet);
    // Lets execute run the command without a current drive map; isEnabledInPopulateMenu adds that
    // condition for the menu.
    add("UpdateList", "Update", "Update file list from archive folder", always);
    add("CleanUp", "Clean-up", "", driveMapSet).adminOnly = true;
    add("WriteListSummaryInfo", "Write summary info for list", "Write summary info for document list", driveMapSet);

    // Documents: "View" menu, "Edit", "Delete" and the document list popup.
    add("ViewDoc", "View document", "View document with associated program", documentSelected, "F9");
    add("Summaryinfo", "Summary information", "View file summary information", documentSelected, "F10");
    add("WriteSummaryInfo", "Write summary information", "Write summary information of selected document",
        documentSelected);
    add("EditDocProp", "Edit", "Edit document properties", documentSelected, "F2");
    add("DeleteDoc", "Delete", "Delete selected documents from harddisk", documentSelected);
    add("CopyDocs", "Copy", "Copy and paste selected files to another folder", always);
    add("CutDocs", "Cut", "Cut and paste selected files to another folder", documentSelected);
    add("PasteDocs", "Paste", "Paste selected files to this folder", fileListFilled).dynamicHint = pasteHint;
    add("SendToFolder", "Any folder", "", documentSelected);
    add("SendAsEmail", "As email attachment", "", documentSelected);

    // Folders: the folder tool bar, the folder tree popup and the Folder Info page.
    add("AddFolder", "Add folder", "");
    // Two conditions must hold: the selected tree node is a drive map and, through adminOnly, the
    // user is an Admin.
    add("RemoveDrive", "Remove", "Remove drive mapping from WynKiv", [](const MainState& s) {
        return s.driveMapNodeSelected;
    }).adminOnly = true;
    add("ResetFolders", "Reset", "", {}, "F6");
    add("Repopulate", "Re-populate", "Re-populate KIV from selected folder");
    add("PasteToFolder", "Paste", "Paste selected files to this folder", fileListFilled).dynamicHint = pasteHint;
    add("PrintFolder", "Without document metadata", "Print folder with document list excluding metadata",
        folderTableOpen);
    add("PrintFolder2", "with document metadata", "Print folder with document list including metadata",
        folderTableOpen);
    // The same rule serves twice, so outside Edit and Insert the command is hidden as well as
    // disabled.
    add("SetToday", "Today", "Set today's date", folderEditing).visible = folderEditing;
    return c;
}

} // namespace

// The previous id matters only for the login name; with network paths it is not used.
std::string ActivationSource::userId(bool networkPaths, const std::string& previous)
{
    if (networkPaths) {
        return sys::getNetworkUser();
    }
    return sys::getLoginUser(previous);
}

// Asks nothing of the source yet; it keeps a reference and fills the table.
MainPresenter::MainPresenter(ActivationSource& source) : m_source(source), m_commands(buildCommands())
{
}

void MainPresenter::setSettings(const catalogue::UserSettings& settings)
{
    // Equal means the same display form and the same three fields compared here. A difference in
    // any one of them replaces the whole record and tells the listener.
    const bool same = catalogue::settingsForDisplay(settings) == catalogue::settingsForDisplay(m_state.settings) &&
                      settings.subFoldersColumn == m_state.settings.subFoldersColumn &&
                      settings.updatePdfXmp == m_state.settings.updatePdfXmp &&
                      settings.tablePassword == m_state.settings.tablePassword;
    if (same) {
        return;
    }
    m_state.settings = settings;
    notify();
}

// The listener runs before this returns, so a caller must have finished its change of the state
// first. Without a listener the change is just kept.
void MainPresenter::notify()
{
    if (m_changeListener) {
        m_changeListener();
    }
}

// The first entry with the name wins. The table is not changed after construction, so the pointer
// stays good as long as the presenter lives.
const Command* MainPresenter::command(std::string_view name) const
{
    for (const auto& c : m_commands) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

bool MainPresenter::isEnabled(std::string_view name) const
{
    const Command* c = command(name);
    if (!c) {
        return false;
    }
    // The right comes before the command's own rule: CleanUp stays disabled for a user without
    // Admin even when a drive map is set.
    if (c->adminOnly && !m_state.userIsAdmin) {
        return false;
    }
    return !c->enabled || c->enabled(m_state);
}

// The Admin right plays no part here: such a command stays in view, disabled, and its hint can say
// why.
bool MainPresenter::isVisible(std::string_view name) const
{
    const Command* c = command(name);
    return c && (!c->visible || c->visible(m_state));
}

std::string MainPresenter::hint(std::string_view name) const
{
    const Command* c = command(name);
    if (!c) {
        return {};
    }
    std::string text = c->dynamicHint ? c->dynamicHint(m_state) : c->hint;
    if (c->adminOnly && !m_state.userIsAdmin) {
        // A command without a hint falls back on its caption: DriveMapping then reads "Drive
        // mapping (only for users with Admin security)".
        text = (text.empty() ? c->caption : text) + " (only for users with Admin security)";
    }
    return text;
}

bool MainPresenter::isEnabledInPopulateMenu(std::string_view name) const
{
    // The extra condition changes the answer for UpdateList, whose own rule is always true; the
    // other two demand a drive map already.
    if (name == "UpdateList" || name == "CleanUp" || name == "WriteListSummaryInfo") {
        return m_state.driveMapSet() && isEnabled(name);
    }
    return isEnabled(name);
}

// A second call for the same name replaces the first handler. The name is not checked against the
// table, and execute does not reach a handler whose name is missing there.
void MainPresenter::setHandler(const std::string& name, std::function<void()> handler)
{
    m_handlers[name] = std::move(handler);
}

// Tells whether an entry exists; one bound to an empty function counts here, though execute treats
// it as having no handler.
bool MainPresenter::hasHandler(std::string_view name) const
{
    return m_handlers.find(name) != m_handlers.end();
}

bool MainPresenter::execute(std::string_view name)
{
    const Command* c = command(name);
    // Tested again at this point, because the state may have changed since the caller last asked.
    if (!c || !isVisible(name) || !isEnabled(name)) {
        return false;
    }
    auto it = m_handlers.find(name);
    if (it == m_handlers.end() || !it->second) {
        if (m_messageSink) {
            m_messageSink(kNotAvailableMessage, c->caption.empty() ? c->hint : c->caption);
        }
        // True means that the rules let the command through, not that work was done.
        return true;
    }
    // A copy: the handler may replace itself.
    auto handler = it->second;
    handler();
    return true;
}

// Returns the source's verdict on the user, after the user id, the folder types and the extensions
// have been renewed for a refused user too.
bool MainPresenter::activate()
{
    m_state.userId = m_source.userId(m_state.networkPaths, m_state.userId);
    m_state.folderTypes = m_source.folderTypes();
    // Merges into the list held so far, so entries put there by setExcludedExtensions are kept.
    addExtensions(m_state.excludedExtensions, m_source.excludedExtensions());
    const UserAccess access = m_source.checkUser(m_state.userId);
    // An admin flag counts only together with admission.
    m_state.userIsAdmin = access.admitted && access.admin;
    m_refusal = access.admitted ? std::string() : access.refusal;
    // One notification after all the fields are set, so the listener does not see the new user
    // with the old rights.
    notify();
    return access.admitted;
}

std::string MainPresenter::refusalMessage() const
{
    return m_refusal.empty() ? std::string(kRefusedMessage) : m_refusal;
}

void MainPresenter::fileMenuOpening()
{
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as absent instead of throwing
    // while a menu opens.
    const bool present = !m_state.robotProgram.empty() && std::filesystem::is_regular_file(m_state.robotProgram, ec);
    if (present != m_state.robotPresent) {
        m_state.robotPresent = present;
        notify();
    }
}

void MainPresenter::windowClosing()
{
    // The settings go first; if writing them throws, the source's closing step is not reached.
    m_source.writeSettings(m_state.settings);
    m_source.windowClosing();
}

std::string MainPresenter::hintLine(const std::string& hint)
{
    return hint.empty() ? std::string() : " " + hint;
}

void MainPresenter::addExtensions(std::vector<std::string>& list, const std::vector<std::string>& extensions)
{
    // Appends without looking for duplicates; the next line hands the whole list over for sorting
    // and removing them.
    list.insert(list.end(), extensions.begin(), extensions.end());
    list = catalogue::excludedExtensionList(std::move(list));
}

} // namespace kiv::gui
