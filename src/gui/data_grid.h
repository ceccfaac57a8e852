#pragma once

// DataGrid and TableNavigator: the data-aware grid of the dialogs and its navigator.
//
// DataGrid is a QTableView over an EditableTableModel. Leaving a pending row for another one posts it
// (a refusal is shown and the cursor goes back to the row); columns may offer a pick list; the editor
// still open when a dialog saves can be committed with commitPendingEditor().
//
// TableNavigator is the navigator bar with the buttons insert, delete, edit, post, cancel and refresh
// (objectNames NavInsert, NavDelete, NavEdit, NavPost, NavCancel, NavRefresh), enabled by the model's
// state. Failures are shown in an error box.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <map>

class QToolButton;

namespace kiv::gui {

class EditableTableModel;

// The grid's delegate: a drop-down editor for columns with a pick list, and it remembers the editor
// it made last so that the grid can commit it.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setPickList(int column, const QStringList& items) { m_pickLists[column] = items; }
    QWidget* lastEditor() const { return m_lastEditor; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

  private:
    std::map<int, QStringList> m_pickLists;
    mutable QPointer<QWidget> m_lastEditor;
};

class DataGrid : public QTableView
{
    Q_OBJECT

  public:
    explicit DataGrid(QWidget* parent = nullptr);

    // Sets the model (not owned) and binds the grid's rules to it.
    void setEditableModel(EditableTableModel* model);
    EditableTableModel* editableModel() const { return m_model; }
    // Values offered by a drop-down when a cell of column is edited.
    void setPickList(int column, const QStringList& items);
    // Hands the text of an open cell editor to the model and closes the editor.
    void commitPendingEditor();
    // The row of the current cell, -1 when none.
    int currentRow() const;
    // Makes row current (column kept) and shows it.
    void setCurrentRow(int row);

  protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    EditableTableModel* m_model = nullptr;
    GridDelegate* m_delegate;
    bool m_returning = false;
};

class TableNavigator : public QToolBar
{
    Q_OBJECT

  public:
    // grid must have its model set; both must outlive the navigator's use.
    explicit TableNavigator(DataGrid* grid, QWidget* parent = nullptr);

    // Runs one navigator button's step with the error box of a failing step; returns whether it ran
    // to its end. Tests and the dialogs' Save use these too.
    bool insertRow();
    bool deleteRow();
    bool editRow();
    bool postRow();
    bool cancelRow();
    bool refreshRows();

    // The question asked before a delete.
    static constexpr const char* kDeleteQuestion = "Delete record?";

  private:
    QToolButton* addButton(const QString& name, const QString& hint, const QIcon& icon, bool (TableNavigator::*step)());
    void updateButtons();
    // What a deletion of row destroys, for its question: the first column's caption and value.
    QString deleteTarget(int row) const;

    DataGrid* m_grid;
    QToolButton* m_insert = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_post = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_refresh = nullptr;
};

} // namespace kiv::gui
