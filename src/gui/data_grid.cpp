/*
 * Edits a table one record at a time. Text goes from a cell editor through the delegate into the
 * EditableTableModel, and post() stores the pending row, either when the cursor leaves that row or
 * from the navigator. The delegate remembers the editor it made last, so the grid can push
 * unfinished text into the model before a button's step goes on. Every step runs inside
 * runGuarded, which turns a failure into a false result. The grid needs its model before a
 * navigator is built on it, because that constructor connects to the model and reads its state.
 */
#include "gui/data_grid.h"

#include "gui/editable_table_model.h"
#include "gui/error_handler.h"
#include "gui/prompts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QTimer>
#include <QToolButton>

namespace kiv::gui {

// ---- GridDelegate ----------------------------------------------------------------------------------

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    // Columns without a pick list fall through to Qt's standard editor for the cell's value.
    auto it = m_pickLists.find(index.column());
    if (it != m_pickLists.end()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(it->second);
        editor = combo;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The member is mutable because Qt declares this method const. As a QPointer it turns null
    // once the view deletes the editor, so no dangling pointer reaches commitPendingEditor().
    m_lastEditor = editor;
    return editor;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // MatchFixedString compares whole texts without regard to case, so a cell holding "pdf"
        // selects the entry "PDF". A value that is not listed shows the first entry.
        const int at = combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString);
        combo->setCurrentIndex(at < 0 ? 0 : at);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- DataGrid --------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_delegate(new GridDelegate(this))
{
    // The view does not take ownership of a delegate; this one is freed as a child of the grid.
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Moving the cursor alone opens no editor; a double click, the edit key or typing does.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setAlternatingRowColors(true);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setMinimumWidth(18);
}

void DataGrid::setEditableModel(EditableTableModel* model)
{
    // The typed pointer is kept beside the view's own model because currentChanged needs
    // pendingRow() and post(), which a plain item model lacks.
    m_model = model;
    setModel(model);
}

void DataGrid::setPickList(int column, const QStringList& items)
{
    m_delegate->setPickList(column, items);
}

void DataGrid::commitPendingEditor()
{
    // A closed editor may live on until Qt deletes it, so the pointer alone does not prove an open
    // edit; the view's state is tested too.
    QWidget* editor = m_delegate->lastEditor();
    if (editor && state() == QAbstractItemView::EditingState) {
        // Closing an editor does not save its text, so the commit has to come first. NoHint keeps
        // the view from opening a neighbouring cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int DataGrid::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // The -1 that currentRow() gives for "no cell" is ignored here like any other row outside the
    // model.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        return;
    }
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = model()->index(row, column);
    setCurrentIndex(target);
    scrollTo(target);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // m_returning is set while the cursor is put back on a refused row, so that move cannot start
    // another post.
    if (!m_model || m_returning || !current.isValid()) {
        return;
    }
    const int pending = m_model->pendingRow();
    // With row 3 pending, a move to another cell of row 3 stores nothing, while a move to row 4
    // posts row 3.
    if (pending < 0 || pending == current.row()) {
        return;
    }
    // Leaving a pending row stores it; when the store refuses, the cursor goes back to the row.
    if (!runGuarded([this] { m_model->post(); })) {
        // The way back is queued because the view is still in the middle of its own cursor change.
        // The pending row is asked for again when the timer fires, since it may have been settled
        // by then.
        const int column = current.column();
        QTimer::singleShot(0, this, [this, column] {
            const int row = m_model->pendingRow();
            if (row >= 0) {
                m_returning = true;
                setCurrentIndex(m_model->index(row, column));
                m_returning = false;
            }
        });
    }
}

// ---- TableNavigator --------------------------------------------------------------------------------

TableNavigator::TableNavigator(DataGrid* grid, QWidget* parent) : QToolBar(parent), m_grid(grid)
{
    setObjectName("Navigator");
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_insert = addButton("NavInsert", "Insert record", {}, &TableNavigator::insertRow);
    m_insert->setText("+");
    m_delete = addButton("NavDelete", "Delete record", {}, &TableNavigator::deleteRow);
    m_delete->setText(QString::fromUtf8("\u2212"));
    m_edit = addButton("NavEdit", "Edit record", {}, &TableNavigator::editRow);
    m_edit->setText(QString::fromUtf8("\u25B2"));
    m_post = addButton("NavPost", "Post edit", {}, &TableNavigator::postRow);
    m_post->setText(QString::fromUtf8("\u2714"));
    m_cancel = addButton("NavCancel", "Cancel edit", {}, &TableNavigator::cancelRow);
    m_cancel->setText(QString::fromUtf8("\u2716"));
    m_refresh = addButton("NavRefresh", "Refresh data", {}, &TableNavigator::refreshRows);
    m_refresh->setText(QString::fromUtf8("\u21BB"));

    // The buttons depend on the row count as well as on the edit state, so resets, insertions and
    // removals refresh them too.
    EditableTableModel* model = grid->editableModel();
    connect(model, &EditableTableModel::stateChanged, this, &TableNavigator::updateButtons);
    connect(model, &QAbstractItemModel::modelReset, this, &TableNavigator::updateButtons);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TableNavigator::updateButtons);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TableNavigator::updateButtons);
    updateButtons();
}

QToolButton* TableNavigator::addButton(const QString& name, const QString& hint, const QIcon& icon,
                                       bool (TableNavigator::*step)())
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setIcon(icon);
    button->setAutoRaise(true);
    button->setMinimumWidth(26);
    QFont f = button->font();
    f.setBold(true);
    button->setFont(f);
    addWidget(button);
    // The step's result is dropped on a click; it serves callers that run the step directly.
    connect(button, &QToolButton::clicked, this, [this, step] { (this->*step)(); });
    return button;
}

void TableNavigator::updateButtons()
{
    EditableTableModel* model = m_grid->editableModel();
    const bool writable = !model->isReadOnly();
    // Every state but Browse counts as pending. A writable, empty table in Browse therefore
    // enables just insert and refresh.
    const bool pending = model->state() != EditableTableModel::State::Browse;
    const bool rows = model->rowCount() > 0;
    m_insert->setEnabled(writable);
    m_delete->setEnabled(writable && rows);
    m_edit->setEnabled(writable && rows && !pending);
    m_post->setEnabled(writable && pending);
    m_cancel->setEnabled(writable && pending);
    m_refresh->setEnabled(true);
}

bool TableNavigator::insertRow()
{
    return runGuarded([this] {
        m_grid->commitPendingEditor();
        EditableTableModel* model = m_grid->editableModel();
        // Without a current cell the model is given -1. The row it returns is the one made
        // current.
        const int row = model->insertRecord(m_grid->currentRow());
        m_grid->setCurrentRow(row);
        // The first editable cell is opened for typing; when the new row has none, it is only
        // selected.
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex cell = model->index(row, c);
            if (model->flags(cell) & Qt::ItemIsEditable) {
                m_grid->setCurrentIndex(cell);
                m_grid->edit(cell);
                break;
            }
        }
    });
}

bool TableNavigator::deleteRow()
{
    return runGuarded([this] {
        const int row = m_grid->currentRow();
        // Having no row to delete is not a failure, so the step still returns true.
        if (row < 0) {
            return;
        }
        // A deletion the store refuses is refused before the question, not after the user said Yes.
        m_grid->editableModel()->checkDelete(row);
        if (prompts().askDestructive(kDeleteQuestion, deleteTarget(row)) != Answer::Yes) {
            return;
        }
        // The editor is committed only after a Yes, so any other answer leaves an open edit as it
        // was.
        m_grid->commitPendingEditor();
        m_grid->editableModel()->deleteRecord(row);
    });
}

QString TableNavigator::deleteTarget(int row) const
{
    const EditableTableModel* model = m_grid->editableModel();
    const QStringList values = model->rowValues(row);
    const QString caption = model->headerData(0, Qt::Horizontal).toString();
    // A first column captioned "Name" with the value "Report" gives "Name: Report".
    return values.isEmpty() ? QString() : caption + ": " + values.first();
}

bool TableNavigator::editRow()
{
    return runGuarded([this] {
        const int row = m_grid->currentRow();
        if (row < 0) {
            return;
        }
        // The record enters its edit state before the cell editor opens on it.
        m_grid->editableModel()->editRecord(row);
        m_grid->edit(m_grid->currentIndex());
    });
}

bool TableNavigator::postRow()
{
    return runGuarded([this] {
        // Without this, text still in the open editor would be missing from the stored record.
        m_grid->commitPendingEditor();
        m_grid->editableModel()->post();
    });
}

bool TableNavigator::cancelRow()
{
    return runGuarded([this] {
        // Closing the editor first makes its text part of what cancel() drops, and leaves no
        // editor to write into the row afterwards.
        m_grid->commitPendingEditor();
        m_grid->editableModel()->cancel();
    });
}

bool TableNavigator::refreshRows()
{
    return runGuarded([this] {
        m_grid->commitPendingEditor();
        m_grid->editableModel()->refresh();
    });
}

} // namespace kiv::gui
