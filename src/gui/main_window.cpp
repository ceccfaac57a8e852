/*
 * Builds the main window's menus, panes and status bar and keeps them in step with the presenter.
 * A triggered action goes through runCommand() to the presenter, and changes of the shared state
 * come back through the change listener to refreshActions(), which applies the rules to the
 * actions and widgets again. Activation runs at start and after dialogs opened by execDialog(). A
 * refusal is kept in m_refused, which ends later activations and skips the closing step that
 * writes the settings.
 */
#include "gui/main_window.h"

#include "gui/error_handler.h"
#include "gui/first_start_page.h"
#include "gui/folder_info_page.h"
#include "gui/help_window.h"
#include "gui/html_view.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/quick_filter_bar.h"
#include "gui/splash.h"
#include "gui/tool_buttons.h"
#include "util/help.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplashScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// Commands of the "Populate" menu that follow that menu's own rule rather than their command's.
bool followsPopulateRule(const QString& name)
{
    // The choice goes by command name, so it holds for an action of these commands wherever it is
    // shown, not only inside the menu.
    return name == "UpdateList" || name == "CleanUp" || name == "WriteListSummaryInfo";
}

// The folder tool bar is narrow: its buttons show pictures, their captions come as tool tips.
void makeIconOnly(QToolBar* bar)
{
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(22, 22));
}

} // namespace

MainWindow::MainWindow(MainPresenter& presenter, QWidget* parent) : QMainWindow(parent), m_presenter(presenter)
{
    setObjectName("Mainform");
    setWindowTitle("WynKiv");
    setWindowIcon(applicationIcon());

    // The presenter keeps this handler and the change listener below, and both capture the window,
    // so neither may be called once the window is gone.
    m_presenter.setHandler("Exit", [this] { close(); });
    m_presenter.setHandler("HelpContents", [] { HelpWindow::showHelp(help::Contents); });
    m_presenter.setHandler("About", [] {
        prompts().showMessage(QString("WynKiv\nDocument catalogue\nVersion %1").arg(QApplication::applicationVersion()),
                              "About WynKiv");
    });
    m_presenter.setMessageSink([](const std::string& text, const std::string& caption) {
        prompts().showMessage(qs(text), caption.empty() ? QString("WynKiv") : qs(caption));
    });
    m_presenter.setChangeListener([this] { refreshActions(); });

    // The order from here on matters. The menus and panes look up by name the actions made here,
    // and addFocusKeys() needs the filter field, the tree and the list that the panes create.
    createActions();
    buildMenus();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter1");
    splitter->setChildrenCollapsible(false);
    buildLeftPane(splitter);
    buildRightPane(splitter);
    // The left pane keeps its width when the window grows and the right pane takes the extra
    // space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({270, 1030});
    m_central = new QStackedWidget(this);
    m_central->setObjectName("CentralPages");
    // The splitter has to be added first, because setFirstStartShown(false) goes back to page 0.
    m_central->addWidget(splitter);
    m_firstStart = new FirstStartPage(action("AddFolder"));
    m_central->addWidget(m_firstStart);
    setCentralWidget(m_central);
    buildStatusBar();

    installHelpKey(this, help::MainWindow);
    addFocusKeys();
    // The listener speaks up only when a value changes, so the rules are applied once here for the
    // starting state.
    refreshActions();
}

void MainWindow::addFocusKeys()
{
    // Keys that take the focus where work starts: the quick filter, the folder tree, the list.
    auto focusKey = [this](const QKeySequence& key, QWidget* target) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        // The target is also the context of the connection, so the key does nothing once that
        // widget has been deleted.
        connect(shortcut, &QShortcut::activated, target, [target] { target->setFocus(Qt::ShortcutFocusReason); });
    };
    focusKey(QKeySequence::Find, m_filterStrip->field());
    focusKey(QKeySequence(Qt::CTRL | Qt::Key_T), m_folderTree);
    focusKey(QKeySequence(Qt::CTRL | Qt::Key_L), m_docTree);
}

// ---- commands --------------------------------------------------------------------------------------

QAction* MainWindow::addCommandAction(const QString& name, const QString& captionOverride)
{
    const Command* command = m_presenter.command(name.toStdString());
    // The name must be one from the command table. The assertion checks this in debug builds only,
    // and the pointer is used without a further test.
    Q_ASSERT(command);
    auto* action = new QAction(this);
    // Object names stay unique when a command has several actions: the first for "AddFolder" is
    // named "AddFolder", the second "AddFolder2" (one present, plus one).
    action->setObjectName(m_actions.contains(name) ? name + QString::number(m_actions.count(name) + 1) : name);
    action->setText(captionOverride.isEmpty() ? qs(command->caption) : captionOverride);
    // Only the first action of a command gets the key. Two actions with the same key in one window
    // would be ambiguous to Qt, and pressing it would trigger neither.
    if (!command->shortcut.empty() && !m_actions.contains(name)) {
        action->setShortcut(QKeySequence(qs(command->shortcut)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // the shortcut works wherever the focus is in the window
    }
    // The command's name is captured rather than read from the object name, which has a number
    // added on second and later actions.
    connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
    // The insertion comes last because the tests above ask whether the command already had an
    // action.
    m_actions.insert(name, action);
    return action;
}

void MainWindow::createActions()
{
    // Each command gets its plain action before any menu is built. A later addCommandAction() for
    // the same name makes a further action with its own caption and leaves this one alone.
    for (const Command& c : m_presenter.commands()) {
        addCommandAction(qs(c.name));
    }
    // This reaches only the first action of a name. Further actions get their icons where they are
    // made, as in buildLeftPane().
    auto setIcon = [this](const char* name, const char* themeName, QStyle::StandardPixmap pixmap) {
        action(name)->setIcon(themedIcon(themeName, pixmap));
    };
    setIcon("EditDocProp", "document-properties", QStyle::SP_FileDialogDetailedView);
    setIcon("DeleteDoc", "edit-delete", QStyle::SP_TrashIcon);
    setIcon("RemoveDrive", "list-remove", QStyle::SP_DialogDiscardButton);
    setIcon("ResetFolders", "view-refresh", QStyle::SP_BrowserReload);
    setIcon("AddFolder", "folder-new", QStyle::SP_FileDialogNewFolder);
    setIcon("Exit", "application-exit", QStyle::SP_DialogCloseButton);
    setIcon("HelpContents", "help-contents", QStyle::SP_DialogHelpButton);
}

QIcon MainWindow::themedIcon(const char* themeName, QStyle::StandardPixmap fallback) const
{
    // The qualifier is needed because this member hides the free function of the same name.
    return gui::themedIcon(this, themeName, fallback);
}

QAction* MainWindow::action(const QString& name) const
{
    // An unknown name gives a null pointer. With several actions the oldest is returned, which is
    // the one from createActions() that carries the shortcut.
    const QList<QAction*> list = actions(name);
    return list.isEmpty() ? nullptr : list.first();
}

QList<QAction*> MainWindow::actions(const QString& name) const
{
    QList<QAction*> list = m_actions.values(name);
    std::reverse(list.begin(), list.end()); // QMultiHash gives the newest first
    return list;
}

void MainWindow::runCommand(const QString& name)
{
    refreshActions();
    // A handler's exception comes out of execute(), and it must not travel on into Qt's signal
    // code, so the call is guarded here.
    runGuarded([this, &name] { m_presenter.execute(name.toStdString()); });
}

void MainWindow::refreshActions()
{
    const MainState& state = m_presenter.state();
    // The hash holds one entry for each action, so a command with two actions is visited twice and
    // both get the same state. The key is the command's name, not the action's object name.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const std::string name = it.key().toStdString();
        QAction* a = it.value();
        const bool enabled =
            followsPopulateRule(it.key()) ? m_presenter.isEnabledInPopulateMenu(name) : m_presenter.isEnabled(name);
        // A disabled or hidden action ignores its shortcut too, so these two calls also govern the
        // keyboard.
        a->setEnabled(enabled);
        a->setVisible(m_presenter.isVisible(name));
        const QString hint = qs(m_presenter.hint(name));
        a->setStatusTip(hint);
        // Without a hint the caption serves as the tool tip, minus its mnemonic marks. text()
        // returns a copy, so the caption itself keeps them.
        a->setToolTip(hint.isEmpty() ? a->text().remove('&') : hint);
    }
    // The idle rule of SelectDir: Parent folders and Folder are free-text drop-downs while the folder
    // record is inserted (an edited record keeps its key), plain fields otherwise; the quick filter
    // works only while the record is not edited.
    const bool editing = state.folderEditing();
    // The pointer tests let this method run before the panes exist. In Edit the key fields stay
    // plain and the filter is off, in Insert the key fields can be typed and the filter is off,
    // and in Browse or Closed the fields are plain and the filter works.
    if (m_folderInfoPage) {
        m_folderInfoPage->setKeyFieldsTyped(state.folderTable == FolderTableState::Insert);
    }
    if (m_filterStrip) {
        m_filterStrip->setEnabled(!editing);
    }
    // The three panels are made together, so testing one is enough. Panel 0 is left out here
    // because setDocumentCount() fills it.
    if (m_panels[1]) {
        m_panels[1]->setText(state.userId.empty() ? QString() : " User: " + qs(state.userId));
        m_panels[2]->setText(state.programDir.empty() ? QString() : " Catalogue: " + qs(state.programDir));
        // A narrow window cuts the panel's text; the whole of it shows on hovering.
        m_panels[2]->setToolTip(qs(state.programDir));
    }
}

// ---- menus and tool bars ---------------------------------------------------------------------------

void MainWindow::buildMenus()
{
    auto* bar = menuBar();
    auto* file = bar->addMenu("&File");
    file->setObjectName("FileMenu");
    file->addAction(action("DriveMapping"));
    file->addAction(action("ThumbnailImages"));
    auto* config = file->addMenu("Configuration");
    config->setObjectName("ConfigurationMenu");
    // A submenu has no command behind it, so refreshActions() never gives it a hint and the text
    // is set by hand.
    config->menuAction()->setStatusTip("KIV configuration");
    config->addAction(action("FolderTypeConfig"));
    config->addAction(action("DocTypeConfig"));
    config->addAction(action("UserOptions"));
    file->addAction(action("UsersMaintenance"));
    file->addAction(action("RobotActivityLog"));
    file->addSeparator();
    file->addAction(action("Exit"));
    // "Thumbnail images" and "Robot activity log" are shown or hidden each time the menu opens.
    connect(file, &QMenu::aboutToShow, this, [this] {
        // The presenter has to look for the robot program before the rules that depend on it are
        // applied. The explicit refresh is needed because an unchanged result does not call the
        // listener.
        m_presenter.fileMenuOpening();
        refreshActions();
    });

    auto* search = bar->addMenu("&Search");
    search->setObjectName("SearchMenu");
    auto* folderSearch = search->addMenu("Folder search");
    folderSearch->setObjectName("FolderSearchMenu");
    folderSearch->addAction(action("FolderFullTextSearch"));
    folderSearch->addAction(action("FolderMetadataSearch"));
    auto* docSearch = search->addMenu("Document search");
    docSearch->setObjectName("DocumentSearchMenu");
    docSearch->addAction(action("DocFullTextSearch"));
    docSearch->addAction(action("DocMetadataSearch"));
    auto* status = search->addMenu("Document status");
    status->setObjectName("DocumentStatusMenu");
    status->menuAction()->setStatusTip("Search based on document status");
    status->addAction(action("StatusUnchecked"));
    status->addAction(action("StatusRescan"));
    status->addAction(action("StatusChecked"));
    search->addSeparator();
    // The saved searches go between the two separators (which collapse into one without them).
    m_savedSearchEnd = search->addSeparator();
    search->addAction(action("OrganiseSavedSearches"));
    m_searchMenu = search;
    connect(search, &QMenu::aboutToShow, this, [this] {
        refreshActions();
        // The entries are made anew at every opening, so searches saved, renamed or removed since
        // the last time show correctly.
        fillSavedSearchEntries();
    });

    auto* helpMenu = bar->addMenu("&Help");
    helpMenu->setObjectName("HelpMenu");
    helpMenu->addAction(action("HelpContents"));
    helpMenu->addAction(action("About"));
}

void MainWindow::setSavedSearchEntries(std::function<std::vector<std::string>()> names,
                                       std::function<void(const std::string&)> run)
{
    // Both callbacks are kept and called much later, the first at each opening of the "Search"
    // menu and the second when an entry is picked, so whatever they refer to must still exist
    // then.
    m_savedSearchNames = std::move(names);
    m_runSavedSearch = std::move(run);
}

void MainWindow::fillSavedSearchEntries()
{
    // The old entries go before the names are read, so a failed read leaves an empty section and
    // not outdated searches.
    for (QAction* entry : std::as_const(m_savedSearchEntries)) {
        m_searchMenu->removeAction(entry);
        entry->deleteLater(); // the entry being triggered may still be on the stack
    }
    m_savedSearchEntries.clear();
    std::vector<std::string> names;
    if (!m_savedSearchNames || !runGuarded([this, &names] { names = m_savedSearchNames(); })) {
        return;
    }
    for (const std::string& name : names) {
        // A single ampersand would mark a mnemonic. A search named "R&D" is set as "R&&D", which
        // the menu displays as "R&D".
        auto* entry = new QAction(QString(qs(name)).replace('&', "&&"), m_searchMenu);
        entry->setObjectName("SavedSearchEntry");
        entry->setStatusTip("Run the saved search " + qs(name));
        // The outer lambda needs its own copy of the name, since the vector is gone by the time
        // the entry is picked. The inner one runs at once and can refer to that copy.
        connect(entry, &QAction::triggered, this,
                [this, name] { runGuarded([this, &name] { m_runSavedSearch(name); }); });
        // Inserting each entry just before the fixed closing separator keeps them in the order of
        // the names.
        m_searchMenu->insertAction(m_savedSearchEnd, entry);
        m_savedSearchEntries.append(entry);
    }
}

QToolButton* MainWindow::addMenuButton(QToolBar* bar, const QString& name, const QString& text, const QString& hint,
                                       QMenu* menu, const QIcon& icon)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(text);
    button->setIcon(icon);
    button->setToolTip(hint.isEmpty() ? text : hint);
    button->setStatusTip(hint);
    button->setMenu(menu);
    // The button has no command of its own, so a press opens the menu straight away.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The tool bar takes ownership of the button. The menu stays with the parent it was created
    // with, since setMenu() does not take it over.
    bar->addWidget(button);
    // The items are brought up to date just before they are seen, whatever changed since the last
    // refresh.
    connect(menu, &QMenu::aboutToShow, this, &MainWindow::refreshActions);
    return button;
}

void MainWindow::buildLeftPane(QSplitter* splitter)
{
    // A widget created with the splitter as its parent becomes the splitter's next pane. The left
    // pane must therefore be built before the right one, to be index 0 for the sizes and stretch
    // factors set in the constructor.
    auto* pane = new QWidget(splitter);
    pane->setObjectName("LeftPanel");
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(4, 4, 0, 4);
    layout->setSpacing(2);

    auto* bar = makeDialogToolBar(pane, "FolderToolBar");
    // This is a second action for the command with its own caption. The tree's popup menu below
    // uses the first, and refreshActions() keeps both alike.
    auto* addDriveMap = addCommandAction("AddFolder", "Add drivemap to folder");
    addDriveMap->setIcon(themedIcon("folder-new", QStyle::SP_FileDialogNewFolder));
    bar->addAction(addDriveMap);
    bar->addAction(action("RemoveDrive"));
    auto* reset = addCommandAction("ResetFolders", "Reset folders");
    reset->setIcon(themedIcon("view-refresh", QStyle::SP_BrowserReload));
    bar->addAction(reset);
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName("PrintMenu");
    printMenu->addAction(action("PrintFolder"));
    printMenu->addAction(action("PrintFolder2"));
    // addMenuButton() puts the text beside the icon, so the style is changed back to match the
    // other buttons of this bar.
    addMenuButton(bar, "PrintButton", "Print", "Print folder with document list", printMenu,
                  themedIcon("document-print", QStyle::SP_FileIcon))
        ->setToolButtonStyle(Qt::ToolButtonIconOnly);
    makeIconOnly(bar);
    layout->addWidget(bar);

    m_folderTree = new QTreeView(pane);
    m_folderTree->setObjectName("FolderTree1");
    // An empty model with one header gives the tree its caption while it has no folders to show.
    // The tree is its parent and deletes it.
    auto* treeModel = new QStandardItemModel(0, 1, m_folderTree);
    treeModel->setHorizontalHeaderLabels({"Folder tree"});
    m_folderTree->setModel(treeModel);
    m_folderTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_folderTree, 1);

    m_folderTreePopup = new QMenu(this);
    m_folderTreePopup->setObjectName("FolderTreePopup");
    m_folderTreePopup->addAction(action("AddFolder"));
    m_folderTreePopup->addAction(action("ResetFolders"));
    m_folderTreePopup->addAction(action("Repopulate"));
    m_folderTreePopup->addSeparator();
    m_folderTreePopup->addAction(action("PasteToFolder"));
    connect(m_folderTreePopup, &QMenu::aboutToShow, this, &MainWindow::refreshActions);
    // The position arrives in the viewport's coordinates. Mapping it from the tree itself would
    // open the menu too high, by the height of the header.
    connect(m_folderTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_folderTreePopup->popup(m_folderTree->viewport()->mapToGlobal(pos)); });
    pane->setMinimumWidth(180);
}

QWidget* MainWindow::buildCommandStrip()
{
    // The strip starts without a parent and gets one when buildRightPane() adds it to its layout.
    auto* strip = new QWidget;
    strip->setObjectName("CommandStrip");
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(2);
    auto* commands = new QHBoxLayout;
    commands->setSpacing(6);
    layout->addLayout(commands);

    auto* bar = makeDialogToolBar(strip, "CommandToolBar");
    auto* populate = new QMenu(this);
    populate->setObjectName("PopulateMenu");
    populate->addAction(action("ImportFolder"));
    populate->addAction(action("ImportFile"));
    populate->addSeparator();
    populate->addAction(action("UpdateList"));
    populate->addAction(action("CleanUp"));
    populate->addSeparator();
    populate->addAction(action("WriteListSummaryInfo"));
    addMenuButton(bar, "PopulateButton", "&Populate", "Import folder", populate,
                  themedIcon("document-import", QStyle::SP_DialogOpenButton));
    auto* view = new QMenu(this);
    view->setObjectName("ViewMenu");
    view->addAction(action("ViewDoc"));
    view->addAction(action("Summaryinfo"));
    view->addSeparator();
    view->addAction(action("WriteSummaryInfo"));
    addMenuButton(bar, "ViewButton", "&View", "View document with associated program", view,
                  themedIcon("document-open", QStyle::SP_FileDialogContentsView));
    bar->addAction(action("EditDocProp"));
    bar->addAction(action("DeleteDoc"));
    // The command buttons never fold into an overflow menu: the row is short enough for a small screen.
    bar->setMinimumWidth(bar->sizeHint().width());
    commands->addWidget(bar);

    m_showSubFolders = new QCheckBox("Files in sub-f&olders");
    m_showSubFolders->setObjectName("ShowSubFoldersCheck");
    commands->addWidget(m_showSubFolders);
    commands->addStretch(1);

    // The quick filter has a row of its own, so the window stays narrow enough for a 1024 pixel screen.
    m_filterStrip = new QuickFilterStrip;
    layout->addWidget(m_filterStrip);
    return strip;
}

void MainWindow::buildRightPane(QSplitter* splitter)
{
    auto* vertical = new QSplitter(Qt::Vertical, splitter);
    vertical->setObjectName("RightPanel");
    vertical->setChildrenCollapsible(false);

    m_pageControl = new QTabWidget(vertical);
    m_pageControl->setObjectName("PageControl1");
    m_folderInfoPage = new FolderInfoPage(action("SetToday"));
    m_pageControl->addTab(m_folderInfoPage, "Folder Info");
    auto* metadataPage = new QWidget;
    metadataPage->setObjectName("MetadataPage");
    auto* metadataLayout = new QVBoxLayout(metadataPage);
    metadataLayout->setContentsMargins(0, 0, 0, 0);
    m_metadataNote = new QLabel("Read only: press Edit on the Folder Info page to change these values.");
    m_metadataNote->setObjectName("MetadataReadOnlyNote");
    m_metadataNote->setContentsMargins(6, 3, 6, 3);
    metadataLayout->addWidget(m_metadataNote);
    // This stretch has to remain the layout's last item, because metadataViewer() removes the last
    // item to make room for the viewer.
    metadataLayout->addStretch(1);
    m_metadataLayout = metadataLayout;
    // The page starts read-only. The call must follow the creation of the note, which it shows or
    // hides without testing the pointer.
    setMetadataEditable(false);
    // This must be the second tab, since setMetadataPageVisible() addresses it by the fixed index
    // 1.
    m_pageControl->addTab(metadataPage, "Extended Metadata ");
    setMetadataPageVisible(false);

    auto* lower = new QWidget(vertical);
    lower->setObjectName("DocumentPanel");
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(4, 0, 4, 0);
    lowerLayout->setSpacing(2);
    m_commandStrip = buildCommandStrip();
    lowerLayout->addWidget(m_commandStrip);

    m_docTree = new QTreeView(lower);
    m_docTree->setObjectName("DocTree1");
    m_docTree->setRootIsDecorated(false);
    m_docTree->setUniformRowHeights(true);
    m_docTree->setAlternatingRowColors(true);
    m_docTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_docTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The column numbers used below follow this header order. Hiding 0, 2 and 7 takes away
    // "Sub-folders", "Doc type" and "Status", which leaves the file name, title, date, time and
    // size.
    auto* docModel = new QStandardItemModel(0, 8, m_docTree);
    docModel->setHorizontalHeaderLabels(
        {"Sub-folders", "File name", "Doc type", "Title", "File date", "Time", "Size", "Status"});
    m_docTree->setModel(docModel);
    // Until the document list fills it: the columns shown by default.
    m_docTree->setColumnHidden(0, true);
    m_docTree->setColumnHidden(2, true);
    m_docTree->setColumnHidden(7, true);
    // The two wide columns are "File name" (1) and "Title" (3).
    m_docTree->header()->resizeSection(1, 220);
    m_docTree->header()->resizeSection(3, 320);
    lowerLayout->addWidget(m_docTree, 1);

    m_docListPopup = new QMenu(this);
    m_docListPopup->setObjectName("DocListPopup");
    auto* viewMenu = m_docListPopup->addMenu("View");
    viewMenu->setObjectName("DocListViewMenu");
    // These are the same action objects as in the "View" button's menu, so a single refresh
    // updates both places.
    viewMenu->addAction(action("ViewDoc"));
    viewMenu->addAction(action("Summaryinfo"));
    viewMenu->addSeparator();
    viewMenu->addAction(action("WriteSummaryInfo"));
    m_docListPopup->addAction(action("EditDocProp"));
    m_docListPopup->addSeparator();
    m_docListPopup->addAction(action("CopyDocs"));
    m_docListPopup->addAction(action("CutDocs"));
    m_docListPopup->addAction(action("PasteDocs"));
    m_docListPopup->addAction(action("DeleteDoc"));
    m_docListPopup->addSeparator();
    auto* send = m_docListPopup->addMenu("Send");
    send->setObjectName("SendMenu");
    send->addAction(action("SendToFolder"));
    send->addAction(action("SendAsEmail"));
    connect(m_docListPopup, &QMenu::aboutToShow, this, &MainWindow::refreshActions);
    connect(m_docTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_docListPopup->popup(m_docTree->viewport()->mapToGlobal(pos)); });

    // The page control keeps its height when the window grows and the document list takes the
    // rest.
    vertical->setStretchFactor(0, 0);
    vertical->setStretchFactor(1, 1);
    vertical->setSizes({250, 600});
}

HtmlView* MainWindow::metadataViewer()
{
    // The viewer is created at the first call and later calls return the same one. Code that only
    // needs to know whether the page can be edited should use isMetadataEditable(), which creates
    // nothing.
    if (!m_htmlViewer) {
        m_htmlViewer = new HtmlView;
        m_htmlViewer->setObjectName("HTMLViewer1");
        // setMetadataEditable() may have run while there was no viewer, so the stored setting is
        // applied now. Child widgets that the engine adds afterwards are covered by
        // HtmlView::childEvent().
        m_htmlViewer->setInputBlocked(!m_metadataEditable);
        // In place of the stretch that kept the note at the top.
        delete m_metadataLayout->takeAt(m_metadataLayout->count() - 1);
        m_metadataLayout->addWidget(m_htmlViewer, 1);
    }
    return m_htmlViewer;
}

void MainWindow::setMetadataEditable(bool editable)
{
    // The value is stored even without a viewer, because metadataViewer() reads it when it makes
    // one.
    m_metadataEditable = editable;
    if (m_htmlViewer) {
        m_htmlViewer->setInputBlocked(!editable);
    }
    m_metadataNote->setVisible(!editable);
}

bool MainWindow::isMetadataEditable() const
{
    return m_metadataEditable;
}

void MainWindow::setFirstStartShown(bool shown)
{
    m_central->setCurrentWidget(shown ? static_cast<QWidget*>(m_firstStart) : m_central->widget(0));
}

bool MainWindow::isFirstStartShown() const
{
    return m_central->currentWidget() == m_firstStart;
}

void MainWindow::setMetadataPageVisible(bool visible)
{
    // Only the tab is hidden. The page and its viewer stay in place with their content.
    m_pageControl->setTabVisible(1, visible);
}

// ---- status bar and hints -------------------------------------------------------------------------

void MainWindow::buildStatusBar()
{
    auto* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(true);
    // The panels share the bar in the ratio 5 : 3 : 4 and give way on a narrow window; a long text is
    // cut rather than widening the window.
    const int stretch[3] = {5, 3, 4};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        m_panels[i]->setMinimumWidth(60);
        m_panels[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // With 1200 pixels to share, the panels get roughly 500, 300 and 400. Widgets added this
        // way are covered while a hint is shown and reappear when the message is cleared.
        bar->addWidget(m_panels[i], stretch[i]);
    }
}

QLabel* MainWindow::statusPanel(int index) const
{
    // An index outside 0 to 2 gives a null pointer.
    return index >= 0 && index < 3 ? m_panels[index] : nullptr;
}

void MainWindow::setDocumentCount(int shown, int total)
{
    QString text;
    // A negative total means there is no count to show and empties the panel. Otherwise 3 of 10
    // gives " 3 of 10 shown", 1 of 1 gives " 1 document", and 0 of 0 gives " 0 documents".
    if (total >= 0 && shown < total) {
        text = QString(" %1 of %2 shown").arg(shown).arg(total);
    } else if (total >= 0) {
        text = total == 1 ? QString(" 1 document") : QString(" %1 documents").arg(total);
    }
    m_panels[0]->setText(text);
}

QString MainWindow::hintText() const
{
    return statusBar()->currentMessage();
}

void MainWindow::showHint(const QString& hint)
{
    // Qt sends an empty tip when the pointer leaves an item, which ends up in the branch that
    // clears the message and uncovers the panels.
    const QString line = qs(MainPresenter::hintLine(hint.toStdString()));
    if (line.isEmpty()) {
        statusBar()->clearMessage();
    } else {
        statusBar()->showMessage(line);
    }
}

bool MainWindow::event(QEvent* event)
{
    // The event ends here. Passed on, QMainWindow would show the tip itself, without the leading
    // space that hintLine() adds.
    if (event->type() == QEvent::StatusTip) {
        showHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    // The signal is held back until the first activation has been started or done, and for good
    // after a refusal. The event still goes on to the base class.
    if (event->type() == QEvent::WindowActivate && m_activatedOnce && !m_refused) {
        emit windowActivated();
    }
    return QMainWindow::event(event);
}

// ---- activation and life cycle --------------------------------------------------------------------

bool MainWindow::activate()
{
    // A refusal is final for this window: later calls return at once, without asking the catalogue
    // or showing the message again.
    if (m_refused) {
        return false;
    }
    if (m_presenter.activate()) {
        // An activation before the window is shown (the user check at start) stands for the first.
        m_activatedOnce = true;
        emit activated();
        return true;
    }
    // The flag is set before the message box opens. The box runs its own event loop, and a close
    // or window activation arriving meanwhile must already see the refusal.
    m_refused = true;
    // The splash stays on top of everything: it must not hide the message.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<QSplashScreen*>(top)) {
            top->close();
        }
    }
    prompts().showMessage(qs(m_presenter.refusalMessage()));
    // This comes after the message has been dismissed, so a receiver that ends the program does
    // not cut it short.
    emit userRefused();
    return false;
}

int MainWindow::execDialog(QDialog& dialog)
{
    // The dialog may have changed what activation reads, such as the folder types or the user's
    // record, so everything is read again once it closes. The dialog's result is returned even
    // when that activation refuses the user.
    const int result = dialog.exec();
    activate();
    return result;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_activatedOnce) {
        // The flag is set now and not when the timer fires, so that a second show event in between
        // does not queue another activation.
        m_activatedOnce = true;
        // The first activation runs once the window is up and the event loop turns.
        QTimer::singleShot(0, this, [this] { activate(); });
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refused user ends the program without the close step: nothing is written.
    if (!m_refused) {
        // A failure while writing the settings is caught here, so the window still closes.
        runGuarded([this] { m_presenter.windowClosing(); });
    }
    event->accept();
    // An open guide would keep the program running without its main window.
    HelpWindow::closeHelp();
}

void MainWindow::bringToFront()
{
    if (isMinimized()) {
        // Only the minimized bit is cleared, so a window that was maximized before comes back
        // maximized.
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    }
    show();
    raise();
    activateWindow();
}

} // namespace kiv::gui
