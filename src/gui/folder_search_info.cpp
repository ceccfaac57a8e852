/*
 * Shows one found folder's record, metadata form and documents, and runs the document commands on
 * the selected rows. showFolder() stores the folder and empties the list; fillDocuments() must
 * follow to read that folder's documents. The document rows are held twice, as catalogue records
 * in m_rows and as display rows in m_model, and both must stay in the same source order. A command
 * goes from the selected view rows through the proxy to source rows, and from there to the keys in
 * m_rows that the population functions take.
 */
#include "gui/folder_search_info.h"

#include "catalogue/drive_maps.h"
#include "gui/archive_questions.h"
#include "gui/error_handler.h"
#include "gui/file_list_commands.h"
#include "gui/folder_info_page.h"
#include "gui/folder_search_models.h"
#include "gui/html_view.h"
#include "gui/navigator.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "metadata/forms.h"
#include "population/file_names.h"
#include "population/file_operations.h"
#include "population/summary_commands.h"
#include "search/folder_search.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// The narrowest "Name" and "Sub-folders" columns; they fit their texts up to 2/5 of the list.
constexpr int kNameWidth = 100;
// The index the form view gets by being the second page added to m_tabs; it must change if the
// addTab() order does.
constexpr int kExtendedTab = 1;
// The folder record's starting height above the document list.
constexpr int kRecordHeight = 240;

} // namespace

// The child widgets start without a parent; the tabs, the splitter and the page's layout take
// ownership as they are added.
FolderSearchInfo::FolderSearchInfo(const catalogue::Store& catalogue, const FolderSearchSetup& setup, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_setup(setup), m_tabs(new QTabWidget), m_record(new FolderInfoPage),
      m_xmpView(new HtmlView), m_view(new QTreeView), m_model(new FolderDocumentsModel(this)),
      m_proxy(new DocumentListProxy(this))
{
    setObjectName("FolderTabSheet");
    m_record->navigator()->hide();
    m_record->setMode(FolderTableState::Browse);
    m_xmpView->setObjectName("XmpViewer1");
    m_xmpView->setInputBlocked(true);
    m_tabs->setObjectName("FolderPages");
    m_tabs->addTab(m_record, "Folder");
    m_tabs->addTab(m_xmpView, "Extended metadata");
    m_tabs->setTabVisible(kExtendedTab, false);

    m_model->setGroupColoursShown(m_setup.settings.randomColors);
    m_proxy->setSourceModel(m_model);
    m_view->setObjectName("DocTree1");
    // The selection model exists only once the view has its model, so the selectionChanged
    // connection and the final updateActions() must come after this.
    setUpListView(m_view, m_proxy, QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    m_menu = buildMenu();
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Refreshed just before the menu opens, so the entries match the selection even where it
        // changed without a signal.
        updateActions();
        m_menu->popup(m_view->viewport()->mapToGlobal(pos));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateActions(); });
    connect(m_view, &QTreeView::doubleClicked, this, guarded([this] { viewDocument(); }));

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_view);
    // Extra height goes to the document list alone. The starting sizes, 240 and 720, give the
    // record a quarter of the height.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kRecordHeight, 3 * kRecordHeight}); // the documents get the room
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    updateActions();
}

FolderSearchInfo::~FolderSearchInfo() = default;

QMenu* FolderSearchInfo::buildMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName("DocTreeMenu1");
    // Creates one command, connects it to a member function and records it in m_rowActions, so
    // that updateActions() enables it only with a selection.
    auto add = [this](QMenu* to, const char* name, const QString& caption, const QString& hint, const QKeySequence& key,
                      void (FolderSearchInfo::*action)()) {
        QAction* a = to->addAction(caption);
        a->setObjectName(name);
        a->setStatusTip(hint);
        a->setToolTip(hint);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // With this shortcut context a key works only while focus is in a widget holding the
            // action, or in its children. Adding the action to the list makes F9 and F10 work
            // there without opening the menu.
            m_view->addAction(a);
        }
        connect(a, &QAction::triggered, this, guarded([this, action] { (this->*action)(); }));
        m_rowActions.push_back(a);
        return a;
    };
    QMenu* view = menu->addMenu("View document");
    add(view, "ViewDoc", "Document", "View document with associated program", Qt::Key_F9,
        &FolderSearchInfo::viewDocument);
    add(view, "Summaryinfo", "Summary information", "View document summary information", Qt::Key_F10,
        &FolderSearchInfo::showSummary);
    add(menu, "ViewMetadata", "Metadata", "View document metadata", {}, &FolderSearchInfo::showMetadata);
    QMenu* send = menu->addMenu("Send");
    add(send, "SendToFolder", "Any folder", "Copy the documents to a folder", {}, &FolderSearchInfo::sendToFolder);
    add(send, "SendAsEmail", "As email attachment", "Send the documents as e-mail attachments", {},
        &FolderSearchInfo::sendAsEmail);
    return menu;
}

void FolderSearchInfo::updateActions()
{
    const bool selected = m_view->selectionModel()->hasSelection();
    for (QAction* a : m_rowActions) {
        // "Metadata" also needs the setup's viewMetadata callback, which may be empty. The action
        // is recognised by its object name, so that name must match the one given in buildMenu().
        a->setEnabled(selected && (a->objectName() != "ViewMetadata" || static_cast<bool>(m_setup.viewMetadata)));
    }
}

void FolderSearchInfo::showFolder(const catalogue::FolderRecord& record)
{
    setUpdatesEnabled(false);
    m_folder = record;
    m_record->showRecord(&record);
    // A folder without a type has no form. A typed folder without metadata still shows its form,
    // unfilled; the tab is hidden only when the form text is empty.
    std::string form = record.folderType.empty() ? std::string() : m_catalogue.folderTypeHtmlForm(record.folderType);
    if (!form.empty() && !record.xmpData.empty()) {
        form = metadata::fillMetadataForm(record.xmpData, form);
    }
    if (form.empty()) {
        m_xmpView->clear();
    } else {
        m_xmpView->loadHtml(qs(form));
    }
    m_tabs->setTabVisible(kExtendedTab, !form.empty());
    // Cleared together with the model, so that no row of the previous folder can be matched to a
    // key.
    m_rows.clear();
    m_model->clear();
    setUpdatesEnabled(true);
}

bool FolderSearchInfo::extendedMetadataShown() const
{
    return m_tabs->isTabVisible(kExtendedTab);
}

// Does nothing until showFolder() has set a folder.
void FolderSearchInfo::fillDocuments()
{
    if (!m_folder) {
        return;
    }
    BusyCursor busy;
    m_view->setUpdatesEnabled(false);
    m_rows = search::foundFolderDocuments(m_catalogue, m_folder->key(), m_setup.settings.showSubFolders);
    m_model->setRows(documentRowsOf(m_rows, m_setup.settings.brightnessFactor, m_colours));
    // Puts the new rows in the order last chosen by a header click.
    m_sort.reapply(m_proxy);
    // The column is shown only when a listed document comes from a sub-folder.
    m_view->setColumnHidden(ColSubFolders, !m_model->hasSubFolderRows());
    // Multiplying before dividing keeps the integer result useful: a viewport 801 wide gives 1602
    // / 5 = 320 as the upper limit.
    fitColumns(m_view, {ColSubFolders, ColFileName}, kNameWidth, m_view->viewport()->width() * 2 / 5);
    m_view->setUpdatesEnabled(true);
    // When a model resets, Qt drops the selection without emitting selectionChanged, so the
    // actions are updated here.
    updateActions();
}

int FolderSearchInfo::documentCount() const
{
    return m_proxy->rowCount();
}

QString FolderSearchInfo::documentCell(int viewRow, int column) const
{
    // A row or column outside the list gives an invalid index and so an empty string.
    return m_proxy->index(viewRow, column).data().toString();
}

QColor FolderSearchInfo::documentBackground(int viewRow) const
{
    // A row without a background colour gives an invalid QColor.
    return m_proxy->index(viewRow, 0).data(Qt::BackgroundRole).value<QColor>();
}

bool FolderSearchInfo::subFoldersColumnShown() const
{
    return !m_view->isColumnHidden(ColSubFolders);
}

void FolderSearchInfo::selectDocument(int viewRow)
{
    const QModelIndex index = m_proxy->index(viewRow, 0);
    m_view->setCurrentIndex(index);
    // Selects the whole row in place of any earlier selection; selectedRows() reports only rows
    // selected in all columns.
    m_view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

std::vector<catalogue::DocumentKey> FolderSearchInfo::selectedDocumentKeys() const
{
    std::vector<catalogue::DocumentKey> keys;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        // View rows follow the sort order while m_rows keeps source order. If sorting puts source
        // row 4 at the top, view row 0 must yield m_rows[4].
        const int source = m_proxy->sourceRow(index.row());
        if (source >= 0 && source < static_cast<int>(m_rows.size())) {
            keys.push_back(m_rows[static_cast<size_t>(source)].record.key());
        }
    }
    return keys;
}

std::optional<catalogue::DocumentKey> FolderSearchInfo::firstSelected() const
{
    const auto keys = selectedDocumentKeys();
    if (keys.empty()) {
        return std::nullopt;
    }
    // First in the order the selection model reports, which need not be the topmost row in the
    // view.
    return keys.front();
}

void FolderSearchInfo::sortByColumn(int column)
{
    if (column >= 0 && column < DocColumnCount) {
        m_sort.click(column, m_proxy, m_view);
    }
}

void FolderSearchInfo::viewDocument()
{
    if (const auto key = firstSelected()) {
        BusyCursor busy;
        population::viewDocument(m_catalogue, *key, m_setup.networkPaths);
    }
}

void FolderSearchInfo::showSummary()
{
    if (const auto key = firstSelected()) {
        const std::string path = population::documentPath(m_catalogue, *key, m_setup.networkPaths);
        // Without summary text no message appears.
        if (const std::optional<std::string> text = population::summaryInformationText(path)) {
            prompts().showMessage(qs(*text), QStringLiteral("Summary information"));
        }
    }
}

void FolderSearchInfo::showMetadata()
{
    const auto key = firstSelected();
    // The callback is tested here too, because this public method can be called without going
    // through the menu action.
    if (key && m_setup.viewMetadata) {
        m_setup.viewMetadata(
            documentEditRequest(m_catalogue, *key, m_setup.userId, m_setup.settings, m_setup.networkPaths));
    }
}

void FolderSearchInfo::sendToFolder()
{
    const auto keys = selectedDocumentKeys();
    if (keys.empty()) {
        return;
    }
    const std::optional<QString> target = prompts().chooseFolder();
    // No value means no folder was chosen, and nothing is copied.
    if (!target) {
        return;
    }
    population::FileList list; // the window's own list: the main window's file list stays as it is
    population::SendResult result;
    {
        // The inner block ends the progress display before showProblems() reports what went wrong.
        DeferredProgress progress(this, QStringLiteral("Copying files"));
        result = population::sendToFolder(m_catalogue, list, keys, toStd(*target), m_setup.networkPaths, askOverwrite,
                                          Locale::system(), progress.hooks());
    }
    showProblems(result.problems);
}

void FolderSearchInfo::sendAsEmail()
{
    const auto keys = selectedDocumentKeys();
    if (keys.empty()) {
        return;
    }
    population::FileList list;
    population::MailResult result;
    {
        // Scoped so that the busy cursor is gone before the message below waits for the user.
        BusyCursor busy;
        result = population::sendByEmail(m_catalogue, list, keys, m_setup.networkPaths, m_setup.privateDir);
    }
    if (!result.note.empty()) {
        prompts().showMessage(qs(result.note), QStringLiteral("As email attachment"));
    }
}

std::string FolderSearchInfo::reportText() const
{
    std::vector<reports::Cells> rows;
    // Reads through the proxy, so the rows come in the order shown. Every column is included, even
    // the sub-folders column while it is hidden.
    for (int r = 0; r < documentCount(); ++r) {
        reports::Cells cells;
        for (int c = 0; c < DocColumnCount; ++c) {
            cells.push_back(toStd(documentCell(r, c)));
        }
        rows.push_back(std::move(cells));
    }
    // Before any folder is shown the report is built from an empty record.
    const catalogue::FolderRecord shown = m_folder ? *m_folder : catalogue::FolderRecord{};
    return reports::buildFolderInfoReport(reports::folderInfoData(shown, Locale::system()), rows,
                                          reports::ReportContext::current());
}

} // namespace kiv::gui
