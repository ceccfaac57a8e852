/*
 * Runs a QTreeView as the flat document list of one folder. The rows sit in a source model, and a
 * proxy between it and the view sorts and filters them. fill() drops the old sorting and filter,
 * reads the folder's records into rows and sizes the columns; header clicks, key presses, resizes
 * and in-place edits then come back through signals, the event filter and the model's edit
 * handler. Row numbers passed in and out are those of the source model, so sorting does not change
 * them. Keys and paths are built from the row plus the folder and root path that fill() stored.
 */
#include "gui/document_list.h"

#include "catalogue/drive_maps.h"
#include "catalogue/records.h"
#include "gui/error_handler.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/quick_filter_bar.h"
#include "gui/text_width.h"
#include "population/document_list.h"
#include "population/file_operations.h"
#include "util/error.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <filesystem>

namespace kiv::gui {

namespace {

// The header menu's captions of the column switches.
constexpr const char* kSwitchCaptions[DocColumnCount] = {"Sub-folders", nullptr, "DocType", "Title",
                                                         "FileDate",    "Time",  "Size",    "Status"};

// Widths the columns start with; the file name column is sized to its names at every fill.
constexpr int kDefaultWidths[DocColumnCount] = {170, 220, 110, 320, 95, 95, 90, 90};
constexpr int kFileNameMinWidth = 100;

} // namespace

DocumentList::DocumentList(QTreeView* view, QuickFilterStrip* filterStrip, catalogue::Store& catalogue,
                           catalogue::UserSettings& settings, QObject* parent)
    : QObject(parent), m_view(view), m_catalogue(catalogue), m_settings(settings), m_model(new DocumentListModel(this)),
      m_proxy(new DocumentListProxy(this))
{
    m_proxy->setSourceModel(m_model);
    QAbstractItemModel* old = m_view->model();
    // Must precede the header and selection code below: the header gets its sections from the
    // model, and setModel() gives the view a new selection model, on which the selectionChanged
    // connection depends.
    m_view->setModel(m_proxy);
    // setModel() does not delete the model it replaces. One that belongs to the view would stay
    // until the view dies, so it is removed here; one with another owner is left to that owner.
    if (old && old->parent() == m_view) {
        old->deleteLater();
    }
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    // Lets the view measure one row for the whole list, which matters in large folders; it
    // requires rows of equal height.
    m_view->setUniformRowHeights(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The edit key is not among the triggers, which keeps F2 free.
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
    // The view's own sorting stays off because sortByColumn() does the sorting and keeps the order
    // of each column.
    m_view->setSortingEnabled(false);
    m_view->setTextElideMode(Qt::ElideRight);

    QHeaderView* header = m_view->header();
    // Comes after setSortingEnabled(false), which also turns off clickable sections and the sort
    // indicator; in the reverse order header clicks would do nothing.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means that no column carries the sort arrow.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(40);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int c = 0; c < DocColumnCount; ++c) {
        header->resizeSection(c, kDefaultWidths[c]);
    }
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    buildHeaderMenu();
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& pos) { m_headerMenu->popup(header->mapToGlobal(pos)); });

    m_model->setEditHandler([this](int row, int column, const QString& text) { return editCell(row, column, text); });
    // Counts the whole selection, since the signal itself carries only what was added and removed.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit selectionChanged(static_cast<int>(m_view->selectionModel()->selectedRows().size())); });
    // Two objects are watched: key presses reach the view, while the width that fitSections()
    // shares out is that of the viewport.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    // F2 opens the document editor in this list; rename in place takes Shift+F2.
    auto* rename = new QAction("Rename", m_view);
    rename->setObjectName("RenameInPlace");
    rename->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F2));
    // The shortcut works only while the view itself has the focus, so it does not fire inside an
    // open in-place editor.
    rename->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(rename);
    connect(rename, &QAction::triggered, this, [this] {
        const QModelIndex current = m_view->currentIndex();
        if (current.isValid()) {
            // The current cell may be in another column; the edit moves to the file name of the
            // same row.
            m_view->edit(current.siblingAtColumn(ColFileName));
        }
    });
    // Reports the rows left by the filter and the rows in total. The proxy's signals are used
    // because a filter change adds and removes rows there while the source model stays the same.
    auto count = [this] { emit countChanged(m_proxy->rowCount(), m_model->rowCount()); };
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, count);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, count);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, count);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, count);

    // Without a strip there is no filter bar, which is why m_filterBar is tested before it is
    // used.
    if (filterStrip) {
        m_filterBar = new QuickFilterBar(filterStrip, *m_model, *m_proxy, this);
    }
    // Comes last, as it needs the header menu's actions and the filter bar.
    applySettings();
}

DocumentList::~DocumentList() = default;

// ---- settings and the header menu ------------------------------------------------------------------

bool DocumentList::settingOf(int column) const
{
    // The file name column has no setting and counts as shown.
    switch (column) {
    case ColSubFolders:
        return m_settings.subFoldersColumn;
    case ColDocType:
        return m_settings.docTypeShow;
    case ColTitle:
        return m_settings.titleShow;
    case ColFileDate:
        return m_settings.fileDateShow;
    case ColTime:
        return m_settings.timeShow;
    case ColSize:
        return m_settings.sizeShow;
    case ColStatus:
        return m_settings.statusShow;
    default:
        return true;
    }
}

// Counterpart of settingOf(). Both must know the same columns: a column missing here would keep
// its old setting, and applySettings() would put its check mark back.
void DocumentList::setSettingOf(int column, bool shown)
{
    switch (column) {
    case ColSubFolders:
        m_settings.subFoldersColumn = shown;
        break;
    case ColDocType:
        m_settings.docTypeShow = shown;
        break;
    case ColTitle:
        m_settings.titleShow = shown;
        break;
    case ColFileDate:
        m_settings.fileDateShow = shown;
        break;
    case ColTime:
        m_settings.timeShow = shown;
        break;
    case ColSize:
        m_settings.sizeShow = shown;
        break;
    case ColStatus:
        m_settings.statusShow = shown;
        break;
    default:
        break;
    }
}

void DocumentList::buildHeaderMenu()
{
    m_headerMenu = new QMenu(m_view);
    m_headerMenu->setObjectName("DocHeaderPopup");
    for (int c = 0; c < DocColumnCount; ++c) {
        // The file name column has no caption and gets no switch; its entry in m_switches stays
        // null.
        if (!kSwitchCaptions[c]) {
            continue;
        }
        auto* a = m_headerMenu->addAction(kSwitchCaptions[c]);
        a->setObjectName(QString("Switch") + kSwitchCaptions[c]);
        a->setCheckable(true);
        // Connected to triggered, which setChecked() does not emit. The toggle methods can
        // therefore set the check mark without being called again.
        connect(a, &QAction::triggered, this, [this, c] {
            // The sub-folder column needs its own method, because toggleColumn() refuses columns
            // before ColDocType.
            if (c == ColSubFolders) {
                toggleSubFoldersColumn();
            } else {
                toggleColumn(c);
            }
        });
        m_switches[c] = a;
        if (c == ColSubFolders) {
            m_headerMenu->addSeparator();
        }
    }
    m_headerMenu->addSeparator();
    m_stickyAction = m_headerMenu->addAction("Sticky header sections");
    m_stickyAction->setObjectName("StickyHeaderSections");
    m_stickyAction->setCheckable(true);
    connect(m_stickyAction, &QAction::triggered, this, [this] { toggleStickyHeaders(); });
}

QAction* DocumentList::switchAction(int column) const
{
    // Column -1 stands for "Sticky header sections". The file name column and numbers out of range
    // give null.
    if (column == -1) {
        return m_stickyAction;
    }
    return column >= 0 && column < DocColumnCount ? m_switches[column] : nullptr;
}

bool DocumentList::isColumnShown(int column) const
{
    return !m_view->isColumnHidden(column);
}

void DocumentList::applySettings()
{
    for (int c = 0; c < DocColumnCount; ++c) {
        if (m_switches[c]) {
            m_switches[c]->setChecked(settingOf(c));
        }
    }
    // The columns are shown or hidden before the filter fields and the widths are worked out,
    // because both read the hidden state from the view.
    applyColumnSwitches();
    m_stickyAction->setChecked(m_settings.stickyHeaders);
    // A stretched last section would take up the free room by itself and upset the widths
    // fitSections() shares out.
    m_view->header()->setStretchLastSection(false);
    m_model->setGroupColoursShown(m_settings.randomColors);
    refreshFilterFields();
    fitSections();
}

void DocumentList::applyColumnSwitches()
{
    // Starts at ColDocType, so the file name column is never hidden here.
    for (int c = ColDocType; c < DocColumnCount; ++c) {
        m_view->setColumnHidden(c, !settingOf(c));
    }
    // The setting alone is not enough: in a folder whose rows have no sub-folder the column would
    // be empty, so it stays hidden even when switched on.
    m_view->setColumnHidden(ColSubFolders, !(m_model->hasSubFolderRows() && m_settings.subFoldersColumn));
}

void DocumentList::toggleColumn(int column)
{
    // Keeps the sub-folder and file name columns out, and numbers that would reach beyond
    // m_switches.
    if (column < ColDocType || column >= DocColumnCount) {
        return;
    }
    const bool shown = !settingOf(column);
    setSettingOf(column, shown);
    m_view->setColumnHidden(column, !shown);
    m_switches[column]->setChecked(shown);
    refreshFilterFields();
    fitSections();
}

void DocumentList::toggleSubFoldersColumn()
{
    m_settings.subFoldersColumn = !m_settings.subFoldersColumn;
    m_switches[ColSubFolders]->setChecked(m_settings.subFoldersColumn);
    m_view->setColumnHidden(ColSubFolders, !m_settings.subFoldersColumn);
    refreshFilterFields();
    fitSections();
}

void DocumentList::toggleStickyHeaders()
{
    m_settings.stickyHeaders = !m_settings.stickyHeaders;
    m_stickyAction->setChecked(m_settings.stickyHeaders);
    m_view->header()->setStretchLastSection(false);
    fitSections();
}

void DocumentList::refreshFilterFields()
{
    if (!m_filterBar) {
        return;
    }
    std::vector<bool> visible(DocColumnCount);
    for (int c = 0; c < DocColumnCount; ++c) {
        visible[static_cast<size_t>(c)] = !m_view->isColumnHidden(c);
    }
    m_filterBar->refreshFields(visible);
}

// With sticky header sections the visible columns share the list's width: the text columns (Doc type,
// Title, Status) take up the room that is left or given back, in proportion to their widths;
// the folder and file names, dates and sizes keep theirs.
void DocumentList::fitSections()
{
    // m_fitting stops a nested call: resizing a section can make a scroll bar come or go, which
    // resizes the viewport and leads back here through the event filter.
    if (!m_settings.stickyHeaders || m_fitting) {
        return;
    }
    QHeaderView* header = m_view->header();
    const int available = m_view->viewport()->width();
    // Before the view is laid out there is no width to share.
    if (available <= 0) {
        return;
    }
    std::vector<int> stretch;
    std::vector<int> visible;
    int total = 0;
    for (int c = 0; c < DocColumnCount; ++c) {
        if (m_view->isColumnHidden(c)) {
            continue;
        }
        visible.push_back(c);
        total += header->sectionSize(c);
        if (c == ColDocType || c == ColTitle || c == ColStatus) {
            stretch.push_back(c);
        }
    }
    // With Doc type, Title and Status all hidden, the date, time and size columns stretch instead,
    // so the list can still be filled.
    if (stretch.empty()) {
        for (int c : visible) {
            if (c != ColFileName && c != ColSubFolders) {
                stretch.push_back(c);
            }
        }
    }
    int stretchTotal = 0;
    for (int c : stretch) {
        stretchTotal += header->sectionSize(c);
    }
    if (stretch.empty() || stretchTotal <= 0 || total == available) {
        return;
    }
    // The stretching columns' present width plus the gap, which is negative when the columns are
    // too wide. With the default widths and no sub-folder column, total is 1020 and stretchTotal
    // 520; a viewport of 1150 gives a room of 520 + 130 = 650.
    const int room = stretchTotal + (available - total);
    const int minimum = std::max(header->minimumSectionSize(), 60);
    const int count = static_cast<int>(stretch.size());
    // Three columns need at least 180 pixels. With less, the widths are left as they are and the
    // list scrolls sideways.
    if (room < minimum * count) {
        return;
    }
    // Each stretching column keeps the minimum; the rest of the room goes in proportion to their widths,
    // so the sections end exactly at the list's right edge.
    m_fitting = true;
    const int extra = room - minimum * count;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const int c = stretch[static_cast<size_t>(i)];
        // Continuing with a room of 650, extra is 650 - 180 = 470. Doc type gets 60 + 110 * 470 /
        // 520 = 159 and Title 60 + 320 * 470 / 520 = 349, both rounded down. Status, as the last,
        // takes the remaining 142, which includes the pixel lost in rounding. The product is
        // formed in 64 bits so that it cannot overflow an int.
        const int w =
            i + 1 == count
                ? room - used
                : minimum + static_cast<int>(static_cast<qint64>(header->sectionSize(c)) * extra / stretchTotal);
        header->resizeSection(c, w);
        used += w;
    }
    m_fitting = false;
}

// ---- filling ---------------------------------------------------------------------------------------

void DocumentList::fill(const catalogue::FolderKey& folder, const std::string& rootPath)
{
    BusyCursor busy;
    m_view->setUpdatesEnabled(false);

    // Filter and sorting are dropped before the rows change, so the new folder appears complete
    // and in the order its records are read.
    m_proxy->setFilterActive(false);
    m_proxy->sort(-1);
    m_view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    // Forgetting the old orders makes the first click on a column sort ascending again.
    std::fill(std::begin(m_sortState), std::end(m_sortState), SortState::None);
    // Has to be worked out before m_folder is overwritten. After clear() the list is not open, so
    // even the same folder counts as new and starts at the top; a plain refill keeps the scroll
    // position.
    const bool newFolder = !m_open || !(folder == m_folder);
    m_folder = folder;
    m_rootPath = rootPath;
    m_open = true;
    // The finishing steps run however the fill ended.
    const ScopeExit resume([this, newFolder] {
        applyColumnSwitches();
        if (newFolder) {
            m_view->scrollToTop(); // another folder starts at its first row, not where the last one was left
        }
        // Follows applyColumnSwitches(), because the filter's fields are taken from the columns
        // then visible.
        refreshFilterFields();
        if (m_filterBar) {
            m_filterBar->listFilled();
        }
        m_view->setUpdatesEnabled(true);
        emit filled();
    });
    // Emptied before reading: if reading fails, rows of the previous folder would otherwise remain
    // and documentKey() would join them to the new folder.
    m_model->clear();

    // The rows are made as the records are read: the records of a large folder are never held.
    std::vector<DocumentRow> rows;
    DocumentRowMaker maker(m_settings.brightnessFactor, m_colours);
    population::forEachDocumentListRow(m_catalogue, folder, m_settings.showSubFolders,
                                       [&](const std::string& caption, const catalogue::DocumentRecord& rec) {
                                           rows.push_back(maker.next(rec, caption));
                                           return true;
                                       });
    m_model->setRows(std::move(rows));

    // The name columns come first, because fitSections() shares out only what they leave.
    fitNameColumns();
    fitSections();
}

// The file name column, and the sub-folder column when shown, fit their longest texts within bounds.
void DocumentList::fitNameColumns()
{
    const QFontMetrics metrics(m_view->font());
    const int padding = 2 * m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 12;
    // The file name column may take two fifths of the viewport: 400 of 1000 pixels. A viewport of
    // 200 would give 80, below the minimum, and std::clamp needs its upper bound at or above the
    // lower one, so the cap is raised to 100.
    const int cap = std::max(kFileNameMinWidth, m_view->viewport()->width() * 2 / 5);
    std::vector<QString> names;
    std::vector<QString> captions;
    names.reserve(m_model->rows().size());
    const QString* lastCaption = nullptr;
    for (const DocumentRow& row : m_model->rows()) {
        names.push_back(row.fileName);
        // The rows of one sub-folder come together: each run of a caption is measured once.
        if (!row.caption.isEmpty() && (!lastCaption || row.caption != *lastCaption)) {
            captions.push_back(DocumentListModel::cellText(row, ColSubFolders));
        }
        // Points into the model's rows, which do not change during the loop, so no caption is
        // copied for the comparison.
        lastCaption = &row.caption;
    }
    const int nameWidth = widestTextWidth(metrics, std::move(names));
    const int captionWidth = widestTextWidth(metrics, std::move(captions));
    QHeaderView* header = m_view->header();
    header->resizeSection(ColFileName, std::clamp(nameWidth + padding, kFileNameMinWidth, cap));
    if (captionWidth > 0) {
        const int headerWidth = metrics.horizontalAdvance(docColumnCaption(ColSubFolders)) + padding + 8;
        header->resizeSection(ColSubFolders, std::clamp(std::max(captionWidth + padding, headerWidth), 60, cap / 2));
    }
}

void DocumentList::clear()
{
    // From here on selectedDocumentKeys() gives nothing and the next fill() counts as a new
    // folder.
    m_open = false;
    m_folder = {};
    m_rootPath.clear();
    m_proxy->setFilterActive(false);
    m_model->clear();
    m_view->setColumnHidden(ColSubFolders, true);
    if (m_filterBar) {
        m_filterBar->listFilled();
    }
    // An emptied list is announced in the same way as a filled one, so listeners need no second
    // signal.
    emit filled();
}

// ---- rows ------------------------------------------------------------------------------------------

catalogue::DocumentKey DocumentList::documentKey(int sourceRow) const
{
    // Takes a source row; a view row must be mapped first, or a sorted list would yield another
    // document's key. The caption goes into the key because a row may belong to a sub-folder of
    // m_folder.
    const DocumentRow& row = m_model->row(sourceRow);
    return population::rowDocumentKey(m_folder, row.caption.toStdString(), row.fileName.toStdString());
}

std::string DocumentList::filePath(int sourceRow) const
{
    const catalogue::DocumentKey key = documentKey(sourceRow);
    return catalogue::buildPath(m_rootPath, key.parentFolders, key.folder, key.fileName);
}

std::vector<int> DocumentList::selectedRows() const
{
    std::vector<int> out;
    QModelIndexList rows = m_view->selectionModel()->selectedRows();
    // Qt gives the selected rows in no promised order, so they are sorted by view row and only
    // then mapped. If view row 5 was selected before view row 2, the source row of 2 still comes
    // first.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& index : rows) {
        out.push_back(m_proxy->mapToSource(index).row());
    }
    // With nothing selected the current row stands in, so a command on a single document still has
    // its row.
    if (out.empty() && m_view->currentIndex().isValid()) {
        out.push_back(m_proxy->mapToSource(m_view->currentIndex()).row());
    }
    return out;
}

std::vector<catalogue::DocumentKey> DocumentList::selectedDocumentKeys() const
{
    std::vector<catalogue::DocumentKey> keys;
    // Tests the real selection first, because selectedRows() would fall back to the current row.
    // The delete command takes its keys from here and must not act on a row the user did not
    // select.
    if (!m_open || m_view->selectionModel()->selectedRows().isEmpty()) {
        return keys;
    }
    for (int row : selectedRows()) {
        keys.push_back(documentKey(row));
    }
    return keys;
}

int DocumentList::viewRow(int sourceRow) const
{
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(sourceRow, 0));
    // A row hidden by the filter has no place in the view and gives -1.
    return index.isValid() ? index.row() : -1;
}

void DocumentList::selectRow(int sourceRow)
{
    const QModelIndex index = m_proxy->mapFromSource(m_model->index(sourceRow, ColFileName));
    // A row the filter hides cannot be selected; the present selection then stays.
    if (!index.isValid()) {
        return;
    }
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
}

void DocumentList::refreshRow(int sourceRow)
{
    if (sourceRow < 0 || sourceRow >= m_model->rowCount()) {
        return;
    }
    // Reads the record again and rebuilds the row with its present caption, which documentKey()
    // needs to find the row's sub-folder. If the record is gone, the row stays as it was.
    if (const auto rec = m_catalogue.findDocument(documentKey(sourceRow))) {
        m_model->updateRow(sourceRow, documentRowOf(*rec, m_model->row(sourceRow).caption));
    }
}

// ---- sorting and type-ahead ------------------------------------------------------------------------

void DocumentList::sortByColumn(int column)
{
    if (column < 0 || column >= DocColumnCount) {
        return;
    }
    BusyCursor busy;
    // Descending when the column was sorted ascending, ascending otherwise.
    const bool descending = m_sortState[column] == SortState::Ascending;
    // The order is remembered for each column separately: clicking Title, then Size, then Title
    // again sorts Title descending the second time.
    m_sortState[column] = descending ? SortState::Descending : SortState::Ascending;
    const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_proxy->sort(column, order);
    // The arrow is set to the order just used, with the header's signals blocked so that nothing
    // reacts to this as to a change by the user.
    QSignalBlocker block(m_view->header());
    m_view->header()->setSortIndicator(column, order);
}

bool DocumentList::typeAhead(const QString& text, bool fromCurrent)
{
    const int count = m_proxy->rowCount();
    if (count == 0 || text.isEmpty()) {
        return false;
    }
    const int current = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
    // Without a current row the search starts at the top. With view row 4 of 10 current, refining
    // starts at 4, so a row that still matches is kept; a new key starts at 5, runs to 9, wraps to
    // 0 and tests row 4 last.
    const int start = current < 0 ? 0 : (fromCurrent ? current : current + 1);
    for (int i = 0; i < count; ++i) {
        const int r = (start + i) % count;
        // The loop walks view rows, so hidden rows are not found and the next match is the next
        // one on screen; the name and selectRow() need the source row.
        const int source = m_proxy->sourceRow(r);
        if (m_model->row(source).fileName.startsWith(text, Qt::CaseInsensitive)) {
            selectRow(source);
            return true;
        }
    }
    return false;
}

bool DocumentList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Resize) {
        fitSections();
    } else if (watched == m_view && event->type() == QEvent::KeyPress) {
        // Keys typed into an in-place editor go to the editor, not here.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Combinations with Ctrl, Alt or Meta are left to shortcuts. Shift is not excluded, as it
        // is part of typing capitals.
        const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        // isPrint() keeps out Enter, Escape and Backspace, which also carry a text. A space counts
        // only when m_typed already holds something; otherwise it goes to the view as usual.
        if (plain && !text.isEmpty() && text[0].isPrint() && (text != " " || !m_typed.isEmpty())) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            const bool goOn = now - m_typedAt <= QApplication::keyboardInputInterval();
            // Typing "a" and then "b" within the interval searches for "ab"; after a longer pause
            // "b" starts a new text.
            m_typed = goOn ? m_typed + text : text;
            m_typedAt = now;
            // Typing on within the interval refines the match from the current row; a new key moves on.
            typeAhead(m_typed, goOn);
            // The key is used up here, so the view's own keyboard search does not run as well.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- in-place edits --------------------------------------------------------------------------------

bool DocumentList::editCell(int row, int column, const QString& text)
{
    // The title is the only other column that writes anything; an edit in a further column does
    // nothing. The file name is handled apart, because its error box also names the file.
    if (column != ColFileName) {
        return runGuarded([&] {
            if (column == ColTitle) {
                retitle(row, text);
            }
        });
    }
    // The row still holds the old name at this point, and both the key for the rename and the
    // folder shown in the error box are taken from it.
    try {
        renameFile(row, text);
        return true;
    } catch (const std::exception& e) {
        // The box names the file the rename was refused for ("File exists": which file).
        const std::filesystem::path target = std::filesystem::path(filePath(row)).parent_path() / text.toStdString();
        prompts().showError(QString::fromUtf8(e.what()), "Error", qs(target.string()));
        // The result goes back through the model's edit handler and reports that the name was not
        // changed.
        return false;
    }
}

// Lets the exception of a refused rename through; editCell() catches it and shows it with the
// file's name.
void DocumentList::renameFile(int row, const QString& newName)
{
    // Plain names only, never replacing a file ("File exists", letter case ignored); the record follows.
    population::renameDocument(m_catalogue, documentKey(row), newName.toStdString(), m_useNetwork);
}

void DocumentList::retitle(int row, const QString& title)
{
    // The whole record is read, given its new title and written back, so the other fields keep the
    // values the catalogue holds, including those the list does not show.
    const catalogue::DocumentKey key = documentKey(row);
    auto rec = m_catalogue.findDocument(key);
    if (!rec) {
        // A row can outlive its record. The exception ends in the runGuarded() call of editCell(),
        // and nothing is written.
        throw Error("The document record of " + key.fileName + " was not found");
    }
    rec->title = title.toStdString();
    m_catalogue.updateDocument(key, *rec);
}

} // namespace kiv::gui
