/*
 * Keeps the folder tree, the record page, the metadata form and the document list on the same
 * folder. A choice in the tree reaches selectFolderNode, which posts a pending edit, looks up the
 * record and calls showFolder to fill the other views. The navigator moves the record between
 * Browse, Edit and Insert. m_current is the record as stored, m_state its mode and m_xmp the
 * extended metadata the form is filled from; they have to change together. The presenter's
 * tree-follow flag decides whether showing a record also moves the tree.
 */
#include "gui/catalogue_browser.h"

#include "catalogue/drive_maps.h"
#include "gui/doc_meta_dialog.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/folder_info_page.h"
#include "gui/folder_tree.h"
#include "gui/form_packet.h"
#include "gui/html_view.h"
#include "gui/input_memo_reports.h"
#include "gui/main_window.h"
#include "gui/navigator.h"
#include "gui/populate_dialog.h"
#include "gui/print_preview_pages.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "metadata/forms.h"
#include "population/archive.h"
#include "population/folder_deletion.h"
#include "population/population_inputs.h"
#include "population/sub_folders.h"
#include "util/error.h"
#include "util/files.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <QCheckBox>
#include <QStandardItem>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

namespace kiv::gui {

namespace fs = std::filesystem;

namespace {

FolderKey toStateKey(const catalogue::FolderKey& k)
{
    return {k.driveMap, k.parentFolders, k.folder};
}

// Suspends a widget's painting for a scope; painting resumes however the scope ends.
auto suspendPainting(QWidget& widget)
{
    // The earlier value is restored, not simply true, so scopes can nest: selectFolderNode holds
    // one while showFolder opens another, and the end of the inner one leaves painting off.
    const bool was = widget.updatesEnabled();
    widget.setUpdatesEnabled(false);
    return ScopeExit([&widget, was] { widget.setUpdatesEnabled(was); });
}

// The sub-directories of dir as population lists them, sorted for the choice lists; empty when dir
// cannot be read.
QStringList subDirectories(const std::string& dir, bool includeHidden)
{
    QStringList names;
    for (const std::string& name : population::subFolderNames(dir, includeHidden)) {
        names << qs(name);
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

// Connects signals and command handlers; start() does the first fill of the tree and the choice
// lists. The sub-folders check box may be null, which is why its uses are tested.
CatalogueBrowser::CatalogueBrowser(MainWindow& window, catalogue::Store& catalogue, catalogue::UserSettings& settings,
                                   QObject* parent)
    : QObject(parent), m_window(window), m_presenter(window.presenter()), m_catalogue(catalogue), m_settings(settings),
      m_info(window.folderInfoPage()), m_subFoldersBox(window.showSubFoldersCheck())
{
    m_tree = std::make_unique<FolderTree>(window.folderTree(), catalogue, settings);
    m_docs = std::make_unique<DocumentList>(window.docTree(), window.quickFilter(), catalogue, settings);

    connect(m_tree.get(), &FolderTree::nodeSelected, this,
            [this](QStandardItem* node) { runGuarded([this, node] { selectFolderNode(node); }); });
    // The tree-follow flag: off while the tree has the focus, on otherwise.
    connect(m_tree.get(), &FolderTree::focusChanged, this,
            [this](bool focused) { m_presenter.setTreeFollow(!focused); });
    connect(m_docs.get(), &DocumentList::selectionChanged, this, [this] { updateSelectionState(); });
    // A fill replaces the rows, so the number of selected documents is worked out again then too.
    connect(m_docs.get(), &DocumentList::filled, this, [this] { updateSelectionState(); });

    Navigator* nav = m_info->navigator();
    connect(nav, &Navigator::aboutToPress, this, [this](Navigator::Button b) {
        // Insert is left out because a record being entered has no node yet that the tree could
        // follow.
        if (b != Navigator::Insert) {
            m_presenter.setTreeFollow(true);
        }
    });
    connect(nav, &Navigator::pressed, this, [this](Navigator::Button b) {
        runGuarded([this, b] {
            switch (b) {
            case Navigator::Insert:
                insertFolder();
                break;
            case Navigator::Delete:
                deleteFolder();
                break;
            case Navigator::Edit:
                editFolder();
                break;
            case Navigator::Post:
                postFolder();
                break;
            case Navigator::Cancel:
                cancelFolder();
                break;
            case Navigator::Refresh:
                refreshFolder();
                break;
            default:
                break;
            }
        });
    });
    // The form of the new type is filled from m_xmp, not from what was typed into the form shown
    // before.
    connect(m_info, &FolderInfoPage::folderTypeChanged, this,
            [this](const QString& type) { runGuarded([this, type] { showForm(type.toStdString(), m_xmp); }); });
    connect(m_info, &FolderInfoPage::driveMapChosen, this,
            [this](const QString& d) { runGuarded([this, d] { driveMapChosen(d); }); });
    connect(m_info, &FolderInfoPage::parentFoldersChanged, this,
            [this](const QString& p) { runGuarded([this, p] { parentFoldersChanged(p); }); });
    if (m_subFoldersBox) {
        m_subFoldersBox->setChecked(m_settings.showSubFolders);
        // clicked is used rather than toggled: setChecked() does not emit it, so updating the box
        // from code cannot run setShowSubFolders again.
        connect(m_subFoldersBox, &QCheckBox::clicked, this,
                [this](bool checked) { runGuarded([this, checked] { setShowSubFolders(checked); }); });
    }
    connect(&window, &MainWindow::settingsChanged, this, [this] { runGuarded([this] { settingsReplaced(); }); });
    connect(&window, &MainWindow::activated, this, [this] { runGuarded([this] { activated(); }); });
    connect(&window, &MainWindow::windowActivated, this, [this] { runGuarded([this] { activated(); }); });
    // A total of -1 tells the window that no list is open, as distinct from an open list with 0
    // documents.
    connect(m_docs.get(), &DocumentList::countChanged, this,
            [this](int shown, int total) { m_window.setDocumentCount(shown, m_docs->isOpen() ? total : -1); });

    m_presenter.setHandler("ResetFolders", [this] { reset(); });
    m_presenter.setHandler("AddFolder", [this] { addFolder(); });
    m_presenter.setHandler("Repopulate", [this] { repopulate(); });
    m_presenter.setHandler("RemoveDrive", [this] { removeDrive(); });
    m_presenter.setHandler("SetToday", [this] { setToday(); });
    m_presenter.setHandler("EditDocProp", [this] { editDocProp(); });
    m_presenter.setHandler("PrintFolder",
                           [this] { showFolderReport(&m_window, m_catalogue, *m_docs, m_settings, false); });
    m_presenter.setHandler("PrintFolder2",
                           [this] { showFolderReport(&m_window, m_catalogue, *m_docs, m_settings, true); });
    // Previews start from the print settings of this record and leave their changes in it.
    setPrintSettingsRecord(&m_settings);
}

CatalogueBrowser::~CatalogueBrowser()
{
    // Takes back the pointer given in the constructor, so that previews do not go on using the
    // settings record after this object is gone.
    setPrintSettingsRecord(nullptr);
}

FolderTableState CatalogueBrowser::tableState() const
{
    return m_state;
}

void CatalogueBrowser::start()
{
    m_tree->fillDriveMapNodes();
    m_docs->applySettings();
    if (m_subFoldersBox) {
        m_subFoldersBox->setChecked(m_settings.showSubFolders);
    }
    loadDriveMapChoices();
    loadFolderTypes();
}

// Refreshes just the choice lists. The tree, the current record and the document list stay as they
// are; reset() is what rebuilds the tree.
void CatalogueBrowser::activated()
{
    loadFolderTypes();
    loadDriveMapChoices();
}

void CatalogueBrowser::loadFolderTypes()
{
    std::vector<std::string> types;
    // A catalogue without this table gets an empty choice list instead of a query on a missing
    // table.
    if (m_catalogue.tableExists(catalogue::Table::FolderCfg)) {
        types = m_catalogue.typeNames(catalogue::TypeKind::Folder);
    }
    m_info->setFolderTypeChoices(types);
}

void CatalogueBrowser::loadDriveMapChoices()
{
    std::vector<std::string> names;
    for (const auto& d : m_catalogue.driveMaps()) {
        names.push_back(d.driveMap);
    }
    m_info->setDriveMapChoices(names);
    // Until the first drive map exists the window shows how to start instead of an empty tree.
    m_window.setFirstStartShown(names.empty());
}

// Gathers what the document editor needs for one document. The root path is resolved at the time
// of the call, and networkPaths is passed on to that lookup, so a request should be built anew
// after that option changes.
DocumentEditRequest documentEditRequest(const catalogue::Store& catalogue, const catalogue::DocumentKey& key,
                                        const std::string& userId, const catalogue::UserSettings& settings,
                                        bool networkPaths)
{
    DocumentEditRequest request;
    request.key = key;
    request.rootPath = catalogue::driveMapPath(catalogue, key.driveMap, networkPaths);
    request.userId = userId;
    request.settings = settings;
    request.updatePdfXmp = settings.updatePdfXmp;
    return request;
}

// A drive map that does not resolve gives kUnknownDriveMap. The methods here that build a
// directory from the result compare it with that value first.
std::string CatalogueBrowser::rootOf(const std::string& driveMap) const
{
    return catalogue::driveMapPath(m_catalogue, driveMap, m_presenter.state().networkPaths);
}

void CatalogueBrowser::updateSelectionState()
{
    // A closed list counts as 0 selected without asking the view.
    const int selected =
        m_docs->isOpen() ? static_cast<int>(m_docs->view()->selectionModel()->selectedRows().size()) : 0;
    m_presenter.setSelectedDocuments(selected);
}

// ---- the folder table ------------------------------------------------------------------------------

void CatalogueBrowser::setTableState(FolderTableState state)
{
    // The single place where the mode changes, so that the page, the metadata form, the navigator
    // and the presenter agree. Edit and Insert differ for the page and the presenter, but the
    // navigator knows both as Editing.
    m_state = state;
    m_info->setMode(state);
    m_window.setMetadataEditable(state == FolderTableState::Edit || state == FolderTableState::Insert);
    m_info->navigator()->setState(state == FolderTableState::Closed   ? Navigator::State::Closed
                                  : state == FolderTableState::Browse ? Navigator::State::Browse
                                                                      : Navigator::State::Editing);
    m_presenter.setFolderTable(state);
}

void CatalogueBrowser::setCurrent(std::optional<catalogue::FolderRecord> record)
{
    // Sets the record and the matching mode, Browse with a record and Closed without. It does not
    // redraw the record's fields, the form or the list; callers follow it with showFolder,
    // showRecord or closeFolderTable.
    m_current = std::move(record);
    setTableState(m_current ? FolderTableState::Browse : FolderTableState::Closed);
}

void CatalogueBrowser::closeFolderTable()
{
    // Leaves the document list alone; callers that want it empty clear it themselves.
    m_current.reset();
    m_xmp.clear();
    clearForm();
    m_info->showRecord(nullptr);
    setTableState(FolderTableState::Closed);
}

// A record being edited or inserted is posted before the table moves elsewhere.
void CatalogueBrowser::checkBrowseMode()
{
    if (m_state == FolderTableState::Edit || m_state == FolderTableState::Insert) {
        // An error thrown by the post passes through to the caller, which then does not move to
        // the other folder.
        postFolder();
    }
}

void CatalogueBrowser::selectFolderNode(QStandardItem* node)
{
    // The choice came from the tree, so syncTree must not move the tree in response.
    m_presenter.setTreeFollow(false);
    // Nodes without a parent are the drive maps.
    m_presenter.setDriveMapNodeSelected(node && !node->parent());
    if (!node) {
        return;
    }
    const auto painting = suspendPainting(m_window);
    const catalogue::FolderKey key = FolderTree::nodeKey(node);
    checkBrowseMode();
    if (auto record = m_catalogue.findFolder(key)) {
        setCurrent(std::move(record));
        showFolder();
    } else {
        closeFolderTable();
    }
    // Needed for a node without a record, which still becomes the current folder. With a record,
    // showFolder has already set the record's key.
    m_presenter.setCurrentFolder(toStateKey(key));
}

void CatalogueBrowser::gotoFolder(const catalogue::FolderKey& key)
{
    m_presenter.setTreeFollow(true);
    checkBrowseMode();
    auto record = m_catalogue.findFolder(key);
    if (!record) {
        // Thrown before setCurrent, so the folder shown until now stays the current one. A pending
        // edit has already been posted by then.
        throw Error("Folder not found: " +
                    catalogue::displayPath(catalogue::keyPath({key.driveMap, key.parentFolders, key.folder, {}})));
    }
    setCurrent(std::move(record));
    showFolder();
}

void CatalogueBrowser::clearForm()
{
    m_form.clear();
    // There may be no viewer yet, and then there is nothing to clear.
    if (HtmlView* viewer = m_window.existingMetadataViewer()) {
        viewer->clear();
    }
    m_window.setMetadataPageVisible(false);
}

void CatalogueBrowser::showForm(const std::string& folderType, const std::string& xmp)
{
    // Clearing first means that an empty type, or a type without a form, ends with no form instead
    // of the previous folder's.
    clearForm();
    if (!folderType.empty()) {
        std::string form = m_catalogue.folderTypeHtmlForm(folderType);
        if (!form.empty()) {
            // Without stored metadata the type's form is loaded as it stands, with no values
            // filled in.
            if (!xmp.empty()) {
                form = metadata::fillMetadataForm(xmp, form);
            }
            m_form = qs(form);
            m_window.metadataViewer()->loadHtml(m_form);
        }
    }
    m_window.setMetadataPageVisible(formShown());
}

void CatalogueBrowser::showFolderAgain()
{
    // Both branches look the record up in the catalogue again, so changes made by a command show
    // up; with neither a node nor a record nothing happens.
    if (QStandardItem* node = m_tree->selectedNode()) {
        selectFolderNode(node);
    } else if (m_current) {
        gotoFolder(m_current->key());
    }
}

void CatalogueBrowser::showFolder()
{
    if (!m_current) {
        return;
    }
    const auto painting = suspendPainting(m_window);
    // Runs on each way out, errors included. Being declared after the painting guard it is
    // destroyed first, so the labels are settled before the window paints again.
    const ScopeExit finish([this] {
        m_info->resetLabels();
        if (m_state != FolderTableState::Edit && m_state != FolderTableState::Insert) {
            m_info->setMode(m_state);
        }
    });

    // A reference into m_current, so the new date set below also changes the current record.
    catalogue::FolderRecord& rec = *m_current;
    m_xmp = rec.xmpData;
    m_info->showRecord(&rec);
    m_window.pageControl()->setCurrentIndex(0);
    showForm(rec.folderType, m_xmp);

    m_presenter.setCurrentFolder(toStateKey(rec.key()));
    // Has to come before the check below, which builds the directory from the presenter's root
    // path.
    m_presenter.setRootPath(rootOf(rec.driveMap));
    const MainState& s = m_presenter.state();

    // The out-of-date question, when the folder's directory changed after the record's date. A drive map
    // that does not resolve has no directories.
    if (s.rootPath != catalogue::kUnknownDriveMap) {
        const std::string dir = catalogue::buildPath(s.rootPath, rec.parentFolders, rec.folder);
        const DateTime modified = files::folderDate(dir);
        // A zero date means there is nothing to compare. A record dated 10:00 with a directory
        // changed at 10:05 brings the question; equal dates do not. After No the record keeps its
        // date, so the question returns the next time the folder is shown.
        if (!modified.isZero() && modified > rec.date &&
            prompts().askYesNo(kOutOfDateQuestion, "Confirm") == Answer::Yes) {
            rec.date = modified;
            // Stored before the update runs, so a failing update does not bring the same question
            // back for the same change.
            m_catalogue.updateFolder(rec);
            m_info->setDate(rec.date);
            // Guarded on its own, so that an error in the update does not keep the document list
            // from being filled.
            runGuarded([&] { updateFolder(rec.key()); });
        }
    }

    m_docs->setUseNetwork(s.networkPaths);
    // Filled after the question, so the list includes what an update has just changed.
    m_docs->fill(rec.key(), s.rootPath);
    syncTree();
}

void CatalogueBrowser::syncTree()
{
    // The flag is off when the folder was chosen in the tree itself and on after gotoFolder or a
    // navigator button other than Insert.
    if (m_presenter.state().treeFollow && m_current) {
        m_tree->syncFolderTree(m_current->key());
        m_presenter.setDriveMapNodeSelected(m_current->key().isRoot());
    }
}

// ---- the navigator ---------------------------------------------------------------------------------

void CatalogueBrowser::insertFolder()
{
    // Starts from Browse only. m_current keeps the record shown before, which is what cancelFolder
    // goes back to.
    if (m_state != FolderTableState::Browse) {
        return;
    }
    // While this is empty, parentFoldersChanged offers no folders; driveMapChosen fills it.
    m_insertRoot.clear();
    m_xmp.clear();
    clearForm();
    setTableState(FolderTableState::Insert);
    m_info->showRecord(nullptr);
    m_info->setParentFolderChoices({});
    m_info->setFolderChoices({});
}

void CatalogueBrowser::editFolder()
{
    if (m_state != FolderTableState::Browse) {
        return;
    }
    setTableState(FolderTableState::Edit);
}

// The "XMP data" to store: the packet built from the shown form. With no form shown, or a form without a
// "wyn:xsd" entry (hand-written forms may lack it), the folder keeps the extended metadata it has.
std::string CatalogueBrowser::packetToStore()
{
    return formShown() ? packetFromForm(*m_window.metadataViewer(), m_xmp) : m_xmp;
}

void CatalogueBrowser::postFolder()
{
    if (m_state != FolderTableState::Edit && m_state != FolderTableState::Insert) {
        return;
    }
    // Takes the fields from the page and the extended metadata from the form, stores them, then
    // reads the record back so that m_current holds what the catalogue has. If storing throws, the
    // mode is unchanged and the input can be corrected.
    catalogue::FolderRecord rec = m_info->record();
    rec.xmpData = packetToStore();
    const bool inserting = m_state == FolderTableState::Insert;
    if (inserting) {
        m_catalogue.insertFolder(rec);
    } else {
        const catalogue::FolderKey oldKey = m_current->key();
        // An edit cannot move a record: the three parts of the key come from the stored record,
        // whatever the page holds for them.
        rec.driveMap = oldKey.driveMap;
        rec.parentFolders = oldKey.parentFolders;
        rec.folder = oldKey.folder;
        m_catalogue.updateFolder(oldKey, rec);
    }
    auto stored = m_catalogue.findFolder(rec.key());
    setCurrent(std::move(stored));
    // The record was not found again after storing, so there is nothing to show in Browse.
    if (!m_current) {
        closeFolderTable();
        return;
    }
    m_xmp = m_current->xmpData;
    if (inserting) {
        // The new record is the current one: show it everywhere.
        showFolder();
    } else {
        // A full showFolder is not needed after an edit, as the folder is the same; this way the
        // list is not refilled and the out-of-date question is not asked.
        m_info->showRecord(&*m_current);
        syncTree();
    }
}

void CatalogueBrowser::cancelFolder()
{
    if (m_state != FolderTableState::Edit && m_state != FolderTableState::Insert) {
        return;
    }
    // Worked out first, because the next two calls change the mode and the type on the page that
    // it compares. Inserting counts as a change, since insertFolder cleared the form.
    const bool typeChanged = !m_current || m_state == FolderTableState::Insert ||
                             m_info->folderType().toStdString() != m_current->folderType;
    setTableState(m_current ? FolderTableState::Browse : FolderTableState::Closed);
    m_info->showRecord(m_current ? &*m_current : nullptr);
    if (m_current) {
        m_xmp = m_current->xmpData;
        if (typeChanged) {
            showForm(m_current->folderType, m_xmp);
        }
    }
}

void CatalogueBrowser::refreshFolder()
{
    if (!m_current) {
        return;
    }
    auto record = m_catalogue.findFolder(m_current->key());
    // The record may have been deleted meanwhile, for example from another workstation.
    if (!record) {
        closeFolderTable();
        return;
    }
    setCurrent(std::move(record));
    showFolder();
}

void CatalogueBrowser::deleteFolder()
{
    if (m_state != FolderTableState::Browse || !m_current) {
        return;
    }
    // A copy, because the key is still compared after m_current has been reset.
    const catalogue::FolderKey key = m_current->key();
    QStandardItem* node = m_tree->selectedNode();
    // The rule looks at the selected node; without one, at the node the record stands for.
    if (node ? m_tree->hasSubFolders(node) : m_catalogue.hasChildFolders(key)) {
        throw Error(kHasSubFolders);
    }

    // The directory first (to the Trash, after confirmation), then the records; a cancelled deletion
    // leaves everything.
    const population::FolderDeleteResult result =
        population::deleteFolder(m_catalogue, key, m_presenter.state().networkPaths, [](const std::string& question) {
            return prompts().askYesNo(qs(question), "Confirm") == Answer::Yes;
        });
    if (!result.started) {
        return;
    }

    // The record is gone: the node goes and its parent becomes the selection (and the current folder).
    m_current.reset();
    setTableState(FolderTableState::Closed);
    // The selected node need not be the deleted folder, for instance after gotoFolder without a
    // matching node. It is removed only if it lies below a drive map and bears the folder's name;
    // otherwise the views are just emptied.
    if (node && node->parent() && str::sameTextStr(node->text().toStdString(), key.folder)) {
        // Read before the node is removed from the tree.
        QStandardItem* parent = node->parent();
        m_tree->removeNode(node);
        m_tree->selectNode(parent, true);
    } else {
        closeFolderTable();
        m_docs->clear();
    }
}

// While inserting: the drive map chosen gives the root and the "Parent folders" choices.
void CatalogueBrowser::driveMapChosen(const QString& driveMap)
{
    m_insertRoot = rootOf(driveMap.toStdString());
    m_presenter.setRootPath(m_insertRoot);
    const QStringList choices =
        m_insertRoot == catalogue::kUnknownDriveMap ? QStringList() : subDirectories(m_insertRoot, m_includeHidden);
    // Parent folders and folder belonged to the drive map chosen before, so both are emptied along
    // with their choices.
    m_info->setParentFolders({});
    m_info->setFolder({});
    m_info->setParentFolderChoices(choices);
    m_info->setFolderChoices({});
}

void CatalogueBrowser::parentFoldersChanged(const QString& parentFolders)
{
    // No folders are offered while the parent is blank, before a drive map is chosen, or when the
    // drive map does not resolve.
    if (parentFolders.trimmed().isEmpty() || m_insertRoot.empty() || m_insertRoot == catalogue::kUnknownDriveMap) {
        m_info->setFolderChoices({});
        m_info->setFolder({});
        return;
    }
    QString parent = parentFolders.trimmed();
    // A parent typed as a/b is looked up as a\b.
    parent.replace('/', '\\');
    m_info->setFolder({});
    m_info->setFolderChoices(
        subDirectories(catalogue::buildPath(m_insertRoot, parent.toStdString(), {}), m_includeHidden));
}

// ---- commands --------------------------------------------------------------------------------------

void CatalogueBrowser::reset()
{
    // Comes first, since closeFolderTable below drops the current record and a pending edit with
    // it.
    checkBrowseMode();
    m_tree->fillDriveMapNodes();
    // Types and drive maps added meanwhile (by kiv or another workstation) are offered from now on.
    loadFolderTypes();
    loadDriveMapChoices();
    closeFolderTable();
    m_docs->clear();
    // The presenter must forget the folder too, or its state would still name one that no view
    // shows.
    m_presenter.setCurrentFolder({});
    m_presenter.setRootPath({});
    m_presenter.setDriveMapNodeSelected(false);
}

bool CatalogueBrowser::runPopulation(const PopulationRequest& request)
{
    // A dialog function that has been set takes the place of the built-in dialog; both report
    // whether the catalogue may have changed.
    if (m_populationDialog) {
        return m_populationDialog(request);
    }
    return populationDialog(request);
}

void CatalogueBrowser::addFolder()
{
    // An empty request: no drive map or start path is given in advance. The tree is rebuilt only
    // if the dialog may have changed something.
    PopulationRequest request;
    if (runPopulation(request)) {
        reset();
    }
}

void CatalogueBrowser::repopulate()
{
    QStandardItem* node = m_tree->selectedNode();
    if (!node) {
        return;
    }
    PopulationRequest request;
    request.driveMap = FolderTree::driveMapOf(node);
    // A drive map node has no path below its root, so its start path is empty.
    request.startPath = node->parent() ? FolderTree::ownPath(node) : std::string();
    request.rootPath = rootOf(request.driveMap);
    runPopulation(request);

    // Done whatever the dialog returned, unlike in addFolder. Only the nodes below are reloaded,
    // so node can still be used in the next lines.
    m_tree->reloadSubFolderNodes(node);
    m_window.folderTree()->expand(node->index());
    // Called directly, because the node is already the selected one and its selection does not
    // change.
    selectFolderNode(node);
}

void CatalogueBrowser::removeDrive()
{
    const MainState& s = m_presenter.state();
    QStandardItem* node = m_tree->selectedNode();
    // A selected drive map node names the drive map. With a deeper node, or none, it is the drive
    // map of the current folder.
    const std::string driveMap = node && !node->parent() ? node->text().toStdString() : s.currentFolder.driveMap;
    if (driveMap.empty()) {
        return;
    }
    if (prompts().askDestructive(kRemoveDriveQuestion, "Drive map: " + qs(driveMap)) != Answer::Yes) {
        return;
    }
    // Resets the views even when the removal throws, as some records may be gone by then.
    const ScopeExit resetAfter([this] { runGuarded([this] { reset(); }); });
    catalogue::removeDriveMap(m_catalogue, driveMap);
}

void CatalogueBrowser::setToday()
{
    // The page takes a new date only while a record is edited or inserted. The date goes in
    // without its time of day and is stored by the post.
    if (m_state == FolderTableState::Edit || m_state == FolderTableState::Insert) {
        m_info->setDate(DateTime::now().dateOnly());
    }
}

void CatalogueBrowser::toggleShowSubFolders()
{
    setShowSubFolders(!m_settings.showSubFolders);
}

void CatalogueBrowser::setShowSubFolders(bool on)
{
    // The setting changes before the folder is shown again, so that the refilled list can follow
    // it. With no node and no record, only the setting and the box change.
    m_settings.showSubFolders = on;
    if (m_subFoldersBox) {
        m_subFoldersBox->setChecked(m_settings.showSubFolders);
    }
    if (QStandardItem* node = m_tree->selectedNode()) {
        selectFolderNode(node);
    } else if (m_current) {
        showFolder();
    }
}

void CatalogueBrowser::settingsReplaced()
{
    m_docs->applySettings();
    if (m_subFoldersBox) {
        m_subFoldersBox->setChecked(m_settings.showSubFolders);
    }
    // The list is filled again so that sub-folder rows and group colours follow the new options.
    if (m_docs->isOpen()) {
        // Refills the list alone instead of calling showFolder, so a record being edited is not
        // disturbed and the out-of-date question is not asked.
        m_docs->fill(m_docs->folder(), m_presenter.state().rootPath);
    }
}

void CatalogueBrowser::editDocProp()
{
    const std::vector<int> rows = m_docs->selectedRows();
    if (rows.empty()) {
        return;
    }
    // With several rows selected, the first one is edited.
    const int row = rows.front();
    const bool ok =
        openDocumentEditor(documentEditRequest(m_catalogue, m_docs->documentKey(row), m_presenter.state().userId,
                                               m_settings, m_presenter.state().networkPaths));
    if (ok) {
        const auto painting = suspendPainting(m_window);
        // Only the edited row is read again, which leaves the rest of the list as it is; a
        // cancelled editor changes nothing here.
        m_docs->refreshRow(row);
    }
}

bool CatalogueBrowser::openDocumentEditor(const DocumentEditRequest& request)
{
    if (m_documentEditor) {
        return m_documentEditor(request);
    }
    // Over a dialog that asked for the editor (the status list), else over the main window.
    QWidget* over = QApplication::activeModalWidget();
    // The parent matters for a modal dialog: opened over the main window while another modal
    // dialog is up, it could end up behind that one.
    DocMetaDialog dialog(m_catalogue, request, false, over ? over : &m_window);
    return m_window.execDialog(dialog) == QDialog::Accepted;
}

bool CatalogueBrowser::populationDialog(const PopulationRequest& request)
{
    population::PopulationInputs inputs = population::populationInputs(
        m_catalogue, m_settings, m_includeHidden,
        {request.driveMap, request.rootPath, request.startPath, m_presenter.state().networkPaths});
    // Adding a drive map is left to administrators.
    inputs.mayAddDriveMap = m_presenter.state().userIsAdmin;
    PopulateDialog dialog(m_catalogue, inputs, &m_window);
    return PopulateDialog::mayHaveChanged(m_window.execDialog(dialog));
}

void CatalogueBrowser::updateFolder(const catalogue::FolderKey& key)
{
    // The function set by the archive commands takes precedence and runs the update with its own
    // questions and progress. Without one, the core update runs here under a busy cursor, with a
    // plain Yes/No for its questions.
    if (m_folderUpdate) {
        m_folderUpdate(key, m_presenter.state().rootPath);
        return;
    }
    const population::ArchiveSettings settings = population::archiveSettings(m_catalogue, m_settings, m_includeHidden);
    BusyCursor busy;
    // An unreachable root is an error that the caller's error handler shows; nothing was changed.
    population::updateList(
        m_catalogue, {key, m_presenter.state().networkPaths}, settings,
        [](const std::string& question) { return prompts().askYesNo(qs(question), "Confirm") == Answer::Yes; });
}

} // namespace kiv::gui
