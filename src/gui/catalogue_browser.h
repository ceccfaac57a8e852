#pragma once

// CatalogueBrowser: the main window working on a catalogue. It connects the folder tree, the "Folder
// Info" page with its navigator, the "Extended Metadata " page and the document list, keeps the folder
// record shown (the folder table's current record), and does the folder commands (Reset, Add folder,
// Re-populate, Remove drive map, Today) and "Edit" on a document.
//
// "Add folder" and "Re-populate" open the population dialog. The update of a folder's document list
// from disk and the document metadata editor come in through hooks (see each setter).

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "gui/main_presenter.h"
#include "population/folder_deletion.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QStandardItem;

namespace kiv::gui {

class DocumentList;
class FolderInfoPage;
class FolderTree;
class HtmlView;
class MainWindow;

// What the population dialog is opened with.
struct PopulationRequest
{
    std::string driveMap;    // empty: the user chooses
    std::string rootPath;    // the drive map's root, empty when not preset
    std::string networkPath; // always empty from the main window
    std::string startPath;   // folder below the root to start from ("\" between names), empty: all
};

// What the document metadata editor is opened with.
struct DocumentEditRequest
{
    catalogue::DocumentKey key;
    std::string rootPath;
    std::string userId;
    catalogue::UserSettings settings; // a copy
    bool updatePdfXmp = false;
};

// The editor's request for one document: its drive map's root (through the Network Path when
// networkPaths is set), the user id and a copy of the settings with their UpdatePdfXmp switch.
DocumentEditRequest documentEditRequest(const catalogue::Store& catalogue, const catalogue::DocumentKey& key,
                                        const std::string& userId, const catalogue::UserSettings& settings,
                                        bool networkPaths);

class CatalogueBrowser : public QObject
{
    Q_OBJECT

  public:
    static constexpr const char* kOutOfDateQuestion = "Folder information is out of date.  Do you want to update?";
    static constexpr const char* kHasSubFolders = population::kHasSubFolders;
    static constexpr const char* kRemoveDriveQuestion =
        "This will remove the drive mapping from WynKiv.\r\nAll metadata entered into WynKiv will be lost.\r\n"
        "Do you want to continue?";

    // Opens the population dialog; true when the run may have changed the catalogue (OK, or an abort
    // that kept the records read before it).
    using PopulationDialogFn = std::function<bool(const PopulationRequest&)>;
    // Updates the document records of one folder from its directory (the "Update" command's work).
    using FolderUpdateFn = std::function<void(const catalogue::FolderKey& folder, const std::string& rootPath)>;
    // Opens the document metadata editor; true when it closed with OK.
    using DocumentEditorFn = std::function<bool(const DocumentEditRequest&)>;

    // Takes over the window's folder tree, Folder Info page, metadata page and document list, and binds
    // the folder commands and "Edit" to the window's presenter. window, catalogue and settings must
    // outlive the browser.
    CatalogueBrowser(MainWindow& window, catalogue::Store& catalogue, catalogue::UserSettings& settings,
                     QObject* parent = nullptr);
    ~CatalogueBrowser() override;

    // Replaces the population dialog of "Add folder" and "Re-populate" (tests answer it this way).
    void setPopulationDialog(PopulationDialogFn fn) { m_populationDialog = std::move(fn); }
    // Without an update hook, answering Yes to the out-of-date question runs the update of the core.
    void setFolderUpdate(FolderUpdateFn fn) { m_folderUpdate = std::move(fn); }
    // The IncludeHiddenFiles setting (read from the settings file) for runs and sub-folder choices.
    void setIncludeHiddenFiles(bool on) { m_includeHidden = on; }
    // Without an editor hook, "Edit" opens the document metadata editor (DocMetaDialog).
    void setDocumentEditor(DocumentEditorFn fn) { m_documentEditor = std::move(fn); }
    // Opens the document metadata editor (the hook, else DocMetaDialog) for request, over the topmost
    // modal dialog or else the main window, and returns true when it closed with OK (the record may
    // have changed). Every window that edits a document goes through here. Throws kiv::Error when the
    // editor finds no record.
    bool openDocumentEditor(const DocumentEditRequest& request);

    MainWindow& window() { return m_window; }
    FolderTree& folderTree() { return *m_tree; }
    DocumentList& documentList() { return *m_docs; }
    FolderInfoPage& folderInfo() { return *m_info; }

    // The folder record shown (the folder table's current record); empty while the table is closed.
    const std::optional<catalogue::FolderRecord>& currentRecord() const { return m_current; }
    FolderTableState tableState() const;
    // True while the "Extended Metadata " page shows a form.
    bool formShown() const { return !m_form.isEmpty(); }
    // The form text shown (after filling).
    const QString& shownForm() const { return m_form; }

    // The window's first fill: the drive map nodes, the choices and the settings.
    void start();
    // Activation: reloads the folder type and drive map choices.
    void activated();

    // SelectFolderNode: makes node's folder record current (closing the folder table when it has none).
    void selectFolderNode(QStandardItem* node);
    // Positions on a folder found elsewhere (the folder search): sets the tree-follow flag and shows it.
    void gotoFolder(const catalogue::FolderKey& key);
    // Shows the current folder again as stored, after a command changed its documents or its record:
    // the selected node's record is read again (SelectFolderNode), so a record the command kept up to
    // date with its directory offers no update.
    void showFolderAgain();
    // ShowFolder: shows the current record on the pages, asks the out-of-date question, fills the list.
    void showFolder();

    // The folder commands.
    void reset();
    void addFolder();
    void repopulate();
    void removeDrive();
    void setToday();
    void editDocProp();
    // "Files in sub-folders" switched: the setting flips and the folder is shown again.
    void toggleShowSubFolders();
    // "Files in sub-folders" set to on (the box's state after a click): the folder is shown again.
    void setShowSubFolders(bool on);
    // The options dialog replaced the settings record: the box, the list's columns and colours follow.
    void settingsReplaced();

    // The navigator's buttons.
    void insertFolder();
    void editFolder();
    void postFolder();
    void cancelFolder();
    void deleteFolder();
    void refreshFolder();

    // LoadFolderTypes and the drive-map choices of the Folder Info page.
    void loadFolderTypes();
    void loadDriveMapChoices();

  private:
    void setCurrent(std::optional<catalogue::FolderRecord> record);
    void closeFolderTable();
    void setTableState(FolderTableState state);
    void showForm(const std::string& folderType, const std::string& xmp);
    void clearForm();
    std::string packetToStore();
    void syncTree();
    void checkBrowseMode();
    void driveMapChosen(const QString& driveMap);
    void parentFoldersChanged(const QString& parentFolders);
    bool runPopulation(const PopulationRequest& request);
    bool populationDialog(const PopulationRequest& request);
    void updateFolder(const catalogue::FolderKey& key);
    std::string rootOf(const std::string& driveMap) const;
    void updateSelectionState();

    MainWindow& m_window;
    MainPresenter& m_presenter;
    catalogue::Store& m_catalogue;
    catalogue::UserSettings& m_settings;
    std::unique_ptr<FolderTree> m_tree;
    FolderInfoPage* m_info; // the window's page
    std::unique_ptr<DocumentList> m_docs;
    QCheckBox* m_subFoldersBox;

    std::optional<catalogue::FolderRecord> m_current;
    FolderTableState m_state = FolderTableState::Closed;
    std::string m_xmp;        // the shown folder's "XMP data"
    QString m_form;           // the form shown on the "Extended Metadata " page, empty for none
    std::string m_insertRoot; // the root of the drive map chosen while inserting
    bool m_includeHidden = false;

    PopulationDialogFn m_populationDialog;
    FolderUpdateFn m_folderUpdate;
    DocumentEditorFn m_documentEditor;
};

} // namespace kiv::gui
