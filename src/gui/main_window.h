#pragma once

// The main window's frame: menus, tool bars, popup menus, the left pane (folder tool bar and folder
// tree), the right pane (the "Folder Info" / "Extended Metadata " pages, the command strip with the
// quick filter, the document list) and the three-panel status bar with the hint line. Its logic lives in
// MainPresenter; this class only shows the presenter's state and raises its commands.

#include "gui/main_presenter.h"

#include <QMainWindow>
#include <QMultiHash>
#include <QStyle>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QVBoxLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace kiv::gui {

class FirstStartPage;
class FolderInfoPage;
class HtmlView;
class QuickFilterStrip;

class MainWindow : public QMainWindow
{
    Q_OBJECT

  public:
    // presenter must outlive the window. The window sets the handlers of "Exit", "Contents" and
    // "About"; every other command keeps the handler its owner sets (or reports "Not available yet").
    explicit MainWindow(MainPresenter& presenter, QWidget* parent = nullptr);

    MainPresenter& presenter() { return m_presenter; }

    // The "Search" menu's saved searches, between two separators above "Organise saved searches…":
    // names is asked each time the menu opens (another workstation may have saved one meanwhile),
    // one entry a name; choosing one calls run with its name. Failures of either show in the error
    // box.
    void setSavedSearchEntries(std::function<std::vector<std::string>()> names,
                               std::function<void(const std::string&)> run);
    // The "Search" menu; opening it (aboutToShow) fills the saved-search entries.
    QMenu* searchMenu() const { return m_searchMenu; }

    // The first QAction of a command (objectName = the command's name); nullptr for an unknown name.
    QAction* action(const QString& name) const;
    // Every QAction bound to a command (a command may sit in a menu and on a tool bar under two captions).
    QList<QAction*> actions(const QString& name) const;
    // Runs a command as its menu item does: a failure is shown in an error box.
    void runCommand(const QString& name);

    // Runs a dialog of the main window modally, then the activation steps (a refused user ends the
    // program). Returns the dialog's result. Every dialog opened from the main window goes through here.
    int execDialog(QDialog& dialog);
    // The activation steps; on a refusal shows "You have no rights to use the application" and emits
    // userRefused(). Returns false when refused.
    bool activate();
    bool isRefused() const { return m_refused; }

    // Brings the window to the front (a second start of the program asks for this).
    void bringToFront();

    // Widgets the folder tree, Folder Info page and document list fill in.
    QTreeView* folderTree() const { return m_folderTree; }
    QTreeView* docTree() const { return m_docTree; }
    QTabWidget* pageControl() const { return m_pageControl; }
    FolderInfoPage* folderInfoPage() const { return m_folderInfoPage; }
    // The extended metadata form's view, made the first time it is asked for: the web engine
    // then starts when a folder with a form is first shown, not before the window shows.
    HtmlView* metadataViewer();
    // The view once it was made; nullptr before.
    HtmlView* existingMetadataViewer() const { return m_htmlViewer; }
    // The "Extended Metadata " tab is shown only while a form is shown.
    void setMetadataPageVisible(bool visible);
    // The extended metadata form takes input only while the folder record is edited or inserted
    // (nothing else would save it); while read-only a note above it says how to change it.
    void setMetadataEditable(bool editable);
    bool isMetadataEditable() const;
    // The first-start page (a note and "Add folder...") in place of the tree, form and list; shown
    // while the catalogue has no drive map.
    void setFirstStartShown(bool shown);
    bool isFirstStartShown() const;
    FirstStartPage* firstStartPage() const { return m_firstStart; }
    QMenu* folderTreePopup() const { return m_folderTreePopup; }
    QMenu* docListPopup() const { return m_docListPopup; }
    QWidget* commandStrip() const { return m_commandStrip; }
    // The quick filter strip and the "Files in sub-folders" box of the command strip.
    QuickFilterStrip* quickFilter() const { return m_filterStrip; }
    QCheckBox* showSubFoldersCheck() const { return m_showSubFolders; }
    // Status bar panels 0, 1 and 2 (sharing the bar 5 : 3 : 4, none of a fixed width).
    QLabel* statusPanel(int index) const;
    // Status panel 0: "N documents", or "N of M shown" while the quick filter hides rows; empty for a
    // negative total (no folder listed).
    void setDocumentCount(int shown, int total);
    // The status bar's text while a hint is shown, empty otherwise.
    QString hintText() const;

  signals:
    // The activation refused the user: the program must end without writing the settings.
    void userRefused();
    // The activation steps ran and admitted the user (at start and after each dialog).
    void activated();
    // The window became the active window again (the user came back from another program): choices
    // that other programs may have changed meanwhile are read again.
    void windowActivated();

    // The DriveMap table may have changed (the "Drive mapping" dialog closed): the Folder Info page
    // reloads its drive-map choices.
    void driveMapsChanged();
    // The settings record was replaced (the options dialog closed with Save).
    void settingsChanged();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void createActions();
    // The desktop theme's icon themeName, or the style's fallback when the theme has none.
    QIcon themedIcon(const char* themeName, QStyle::StandardPixmap fallback) const;
    QAction* addCommandAction(const QString& name, const QString& captionOverride = {});
    QToolButton* addMenuButton(QToolBar* bar, const QString& name, const QString& text, const QString& hint,
                               QMenu* menu, const QIcon& icon);
    void buildMenus();
    void buildLeftPane(QSplitter* splitter);
    void buildRightPane(QSplitter* splitter);
    QWidget* buildCommandStrip();
    void buildStatusBar();
    void addFocusKeys();
    void refreshActions();
    void fillSavedSearchEntries();
    void showHint(const QString& hint);

    MainPresenter& m_presenter;
    QMultiHash<QString, QAction*> m_actions;
    bool m_refused = false;
    bool m_activatedOnce = false;

    QStackedWidget* m_central = nullptr;
    FirstStartPage* m_firstStart = nullptr;
    QLabel* m_metadataNote = nullptr;
    QVBoxLayout* m_metadataLayout = nullptr;
    bool m_metadataEditable = false;
    QTreeView* m_folderTree = nullptr;
    QTreeView* m_docTree = nullptr;
    QTabWidget* m_pageControl = nullptr;
    FolderInfoPage* m_folderInfoPage = nullptr;
    HtmlView* m_htmlViewer = nullptr;
    QWidget* m_commandStrip = nullptr;
    QuickFilterStrip* m_filterStrip = nullptr;
    QCheckBox* m_showSubFolders = nullptr;
    QMenu* m_folderTreePopup = nullptr;
    QMenu* m_docListPopup = nullptr;
    QMenu* m_searchMenu = nullptr;
    QAction* m_savedSearchEnd = nullptr; // the separator below the saved searches
    QList<QAction*> m_savedSearchEntries;
    std::function<std::vector<std::string>()> m_savedSearchNames;
    std::function<void(const std::string&)> m_runSavedSearch;
    QLabel* m_panels[3] = {nullptr, nullptr, nullptr};
};

} // namespace kiv::gui
