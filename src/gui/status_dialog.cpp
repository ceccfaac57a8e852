/*
 * Shows the documents of one status kind as a sorted list that is read again from the catalogue
 * when the dialog is shown, when it becomes active and after an edit. Each of these goes through
 * refill(), which replaces the model's rows, restores the sort and the current document, and ends
 * in updateState() to match the pages, buttons and count to the rows. Commands work on view rows,
 * which record() maps through the proxy to the model, and they pass documents on by key.
 * m_filledSinceActive links showEvent(), refill() and event() so that one activation does not read
 * the list twice.
 */
#include "gui/status_dialog.h"

#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/input_memo_dialog.h"
#include "gui/list_columns.h"
#include "gui/qt_strings.h"
#include "gui/result_list_view.h"
#include "gui/status_list_model.h"
#include "gui/tool_buttons.h"
#include "population/file_operations.h"
#include "reports/status_report.h"
#include "util/help.h"

#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace kiv::gui {

namespace {

QString emptyNoteOf(search::StatusKind kind)
{
    switch (kind) {
    case search::StatusKind::Checked:
        return "No documents are Checked";
    case search::StatusKind::Unchecked:
        return "No documents are Unchecked";
    case search::StatusKind::Rescan:
        return "No documents are marked Rescan";
    }
    // Reached only for a value outside the three kinds; the note is then empty.
    return {};
}

} // namespace

StatusDialog::StatusDialog(const catalogue::Store& catalogue, StatusDialogSetup setup, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_setup(std::move(setup)), m_model(new StatusListModel(this)),
      m_proxy(new StatusListProxy(this)), m_view(new QTreeView), m_pages(new QStackedWidget), m_empty(new QLabel),
      m_count(new QLabel)
{
    setObjectName("StatusFm");
    setWindowTitle("Document status form");
    setModal(true);
    setSizeGripEnabled(true);
    installHelpKey(this, help::DocumentStatus);

    auto* bar = makeDialogToolBar(this);
    buildToolBar(bar);

    m_proxy->setSourceModel(m_model);
    m_view->setObjectName("StatusList");
    setUpResultView(m_view, m_proxy);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView* header = m_view->header();
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    // A double-click or Enter on a row opens its document in the editor: the status is changed there.
    connect(m_view, &QTreeView::doubleClicked, this, guarded([this] { editCurrent(); }));
    auto* enter = new QAction(m_view);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The shortcut works only while the list itself has the focus, so Enter on another widget of
    // the dialog keeps its own meaning. Key_Return is the main key and Key_Enter the one on the
    // keypad.
    enter->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(enter);
    connect(enter, &QAction::triggered, this, guarded([this] { editCurrent(); }));

    m_empty->setObjectName("EmptyNote");
    // Reads m_setup, not the parameter setup, which was moved from in the initialiser list.
    m_empty->setText(emptyNoteOf(m_setup.kind));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false); // the palette's dimmed text: a note, not content
    QFont noteFont = m_empty->font();
    // A quarter larger than the label's own font: 10 points become 12.5.
    noteFont.setPointSizeF(noteFont.pointSizeF() * 1.25);
    m_empty->setFont(noteFont);
    // The list and the note were made without a parent; adding them here makes the stack their
    // owner, as the layout below does for the stack and the count.
    m_pages->addWidget(m_view);
    m_pages->addWidget(m_empty);

    m_count->setObjectName("CountLabel");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_count);
    resize(1000, 640);
    setWindowState(windowState() | Qt::WindowMaximized);
    // No rows have been read yet, so this starts the dialog on the note with View and Edit
    // disabled, until showEvent() fills the list.
    updateState();
}

StatusDialog::~StatusDialog() = default;

void StatusDialog::buildToolBar(QToolBar* bar)
{
    m_viewButton = addToolButton(bar, "ViewBtn", "View", themedIcon(this, "document-open", QStyle::SP_FileIcon),
                                 "Open the document with its program");
    m_editButton = addToolButton(bar, "EditBtn", "Edit",
                                 themedIcon(this, "document-properties", QStyle::SP_FileDialogDetailedView),
                                 "Edit the document's properties and status");
    auto* printButton =
        addToolButton(bar, "PrintBtn", "Print", themedIcon(this, "document-print", QStyle::SP_FileDialogContentsView),
                      "Report of the documents listed");
    bar->addSeparator();
    auto* closeButton = addToolButton(bar, "CloseBtn", "Close",
                                      themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    auto* helpButton =
        addToolButton(bar, "HelpBtn", "Help", themedIcon(this, "help-contents", QStyle::SP_DialogHelpButton), "Help");
    connect(m_viewButton, &QToolButton::clicked, this, guarded([this] { viewCurrent(); }));
    connect(m_editButton, &QToolButton::clicked, this, guarded([this] { editCurrent(); }));
    connect(printButton, &QToolButton::clicked, this, guarded([this] { print(); }));
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QToolButton::clicked, this, [] { HelpWindow::showHelp(help::DocumentStatus); });
}

void StatusDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    runGuarded([this] { refill(); });
}

bool StatusDialog::event(QEvent* event)
{
    // Each time the dialog becomes active again (after the editor, or another program, was in front)
    // the list is read again; the activation that follows a fill of its own is skipped.
    if (event->type() == QEvent::WindowActivate) {
        if (!m_filledSinceActive) {
            runGuarded([this] { refill(); });
        }
        // Must come after refill(), which sets the flag. If it stayed set, the next activation
        // would be taken for one that follows a fill and the list would not be read again.
        m_filledSinceActive = false;
    }
    return QDialog::event(event);
}

void StatusDialog::refill()
{
    BusyCursor busy;
    // Key and row are taken before setRows() replaces the rows they refer to.
    const std::optional<catalogue::DocumentKey> current = currentKey();
    const int currentRow = currentViewRow();
    m_view->setUpdatesEnabled(false);
    m_model->setRows(statusRows(search::statusDocuments(m_catalogue, m_setup.kind), Locale::system(),
                                m_setup.settings.randomColors, m_setup.settings.brightnessFactor, m_colours));
    // The search below goes by view row, so the chosen order has to be back in place first.
    m_sort.reapply(m_proxy);
    m_view->setUpdatesEnabled(true);
    m_filledSinceActive = true;

    // The document that was current stays current; when it left the list, the row that took its place.
    int row = currentRow < 0 ? 0 : std::min(currentRow, rowCount() - 1);
    for (int r = 0; current && r < rowCount(); ++r) {
        if (record(r).key() == *current) {
            row = r;
            break;
        }
    }
    if (rowCount() > 0) {
        selectRow(row);
    }
    // Done once, at the first fill that has rows, so later fills keep the widths the user has set.
    if (!m_columnsFitted && rowCount() > 0) {
        fitColumns();
    }
    updateState();
}

void StatusDialog::fitColumns()
{
    m_columnsFitted = true;
    // The last column (Status) stretches.
    fitResultColumns(m_view, StatusColumnCount - 1);
}

void StatusDialog::updateState()
{
    const int rows = rowCount();
    // The cast gives both branches one type, as QTreeView* and QLabel* do not convert to each
    // other.
    m_pages->setCurrentWidget(rows > 0 ? static_cast<QWidget*>(m_view) : m_empty);
    m_viewButton->setEnabled(rows > 0);
    m_editButton->setEnabled(rows > 0 && static_cast<bool>(m_setup.editor));
    // The kind is named here: an Unchecked document's Status cell is empty.
    m_count->setText(QString("%1 documents: %2").arg(search::statusKindName(m_setup.kind)).arg(rows));
    m_count->setVisible(rows > 0);
}

void StatusDialog::sortByColumn(int column)
{
    if (column < 0 || column >= StatusColumnCount) {
        return;
    }
    // The click goes through m_sort, the same object that refill() uses to put the order back.
    m_sort.click(column, m_proxy, m_view);
}

void StatusDialog::viewCurrent()
{
    if (const auto key = currentKey()) {
        population::viewDocument(m_catalogue, *key, m_setup.networkPaths);
    }
}

void StatusDialog::editCurrent()
{
    const auto key = currentKey();
    // A double-click or Enter gets here even while the Edit button is disabled, so the missing
    // editor is checked again.
    if (!key || !m_setup.editor) {
        return;
    }
    // The request is made from the catalogue and the key, not from the listed record, which may be
    // older.
    m_setup.editor(documentEditRequest(m_catalogue, *key, m_setup.userId, m_setup.settings, m_setup.networkPaths));
    // Whatever the editor did, the list shows the catalogue as it is now.
    refill();
}

void StatusDialog::print()
{
    QString text;
    {
        // The inner block ends the busy cursor before the report window opens.
        BusyCursor busy;
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < rowCount(); ++r) {
            std::vector<std::string> cells;
            for (int c = 0; c < StatusColumnCount; ++c) {
                // Cells are read through the proxy, so the report has the order and the texts that
                // the list shows.
                cells.push_back(toStd(cellText(r, c)));
            }
            rows.push_back(std::move(cells));
        }
        text = qs(reports::buildStatusReport(m_setup.kind, rows, reports::ReportContext::current()));
    }
    showInputMemo(this, kReportCaption, "", true, ".htm", text);
}

int StatusDialog::rowCount() const
{
    return m_proxy->rowCount();
}

const catalogue::DocumentRecord& StatusDialog::record(int viewRow) const
{
    // The reference leads into the model's rows, which the next refill() replaces; keep a copy of
    // the key instead of the reference across one.
    return m_model->row(m_proxy->sourceRow(viewRow)).record;
}

QString StatusDialog::cellText(int viewRow, int column) const
{
    return resultCellText(m_proxy, viewRow, column);
}

QColor StatusDialog::rowBackground(int viewRow) const
{
    return resultRowBackground(m_proxy, viewRow);
}

void StatusDialog::selectRow(int viewRow)
{
    selectResultRow(m_view, viewRow);
}

bool StatusDialog::emptyNoteShown() const
{
    return m_pages->currentWidget() == m_empty;
}

QString StatusDialog::emptyNote() const
{
    return m_empty->text();
}

int StatusDialog::currentViewRow() const
{
    const QModelIndex index = m_view->currentIndex();
    // The value -1 stands for no current row; refill() and currentKey() both test for it.
    return index.isValid() ? index.row() : -1;
}

std::optional<catalogue::DocumentKey> StatusDialog::currentKey() const
{
    const int row = currentViewRow();
    // Checked against the present count, because record() does no range check of its own.
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return record(row).key();
}

} // namespace kiv::gui
