#pragma once

// "Folder configuration" and "Document type configuration": the dialogs over the folder types
// (FolderCfg) and the document types (DocCfg). A tool bar ("Edit" menu, "Print", the navigator), a
// grid of the types, and the tabs "Description" (a memo of the current type's description) and
// "Extended metadata form" (the current type's HTML form shown in an HtmlView); "Save", "Discard"
// and "Help" at the bottom.
//
// Like the users dialog it holds no transaction while it is open: the grid's, the memo's and the
// Edit menu's changes are staged (each tried at once, so refusals such as a duplicate name show on
// the row) and "Save" writes them in one short transaction. The Edit menu's changes are posted at
// once. A type posted for the first time gets the current user and today's date.

#include "catalogue/records.h"
#include "gui/staged_grid_dialog.h"
#include "gui/staged_table_model.h"

#include <functional>
#include <string>

class QAction;
class QPlainTextEdit;
class QTabWidget;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class DataGrid;
class HtmlView;
class TableNavigator;

// The types of one kind as an editable grid whose changes are staged. Columns: the type name
// (typed only in a new row), UserID and Date (filled when a type is first posted, read-only), and
// the long texts Description, XMP Definition, HTMLForm and XSL Doc (hidden in the grid; the dialog
// edits them).
class TypeConfigModel : public StagedTableModel
{
    Q_OBJECT

  public:
    enum Column { NameColumn, UserIdColumn, DateColumn, DescriptionColumn, DefinitionColumn, FormColumn, StyleColumn };

    // catalogue must outlive the model; userId is the user who creates new types.
    TypeConfigModel(catalogue::Store& catalogue, catalogue::TypeKind kind, std::string userId,
                    QObject* parent = nullptr);

    catalogue::TypeKind kind() const { return m_kind; }
    // The record row shows, pending values included (a Date that is not a date gives no date).
    catalogue::TypeConfigRecord recordOf(int row) const;

  protected:
    QList<QStringList> readRows() override;
    QStringList write(const Change& change) override;
    bool isCellEditable(int column, bool inserting) const override;

  private:
    QStringList storedRow(const std::string& name) const;

    catalogue::TypeKind m_kind;
    std::string m_userId;
};

// The definition editor the "XMP Defintion" item opens: it gets the type's definition text and name
// and returns true when it closed with OK and changed the definition, which it then leaves in
// definition. Any other return changes nothing.
using DefinitionEditor = std::function<bool(std::string& definition, const std::string& typeName)>;

class TypeConfigDialog : public StagedGridDialog
{
    Q_OBJECT

  public:
    // catalogue must outlive the dialog; userId is the user running the program.
    TypeConfigDialog(catalogue::Store& catalogue, catalogue::TypeKind kind, const std::string& userId,
                     QWidget* parent = nullptr);
    ~TypeConfigDialog() override;

    // Sets the editor of "XMP Defintion"; the item stays disabled while there is none.
    void setDefinitionEditor(DefinitionEditor editor);

    // "XMP Defintion": runs the definition editor on the current type; when it reports a change, the
    // definition with its generated form and style sheet is posted and the form shown. Throws
    // kiv::Error when the post is refused.
    void editDefinition();
    // "HTML Form": edits the current type's form in the memo dialog; OK posts it (the folder dialog
    // then shows it). Throws kiv::Error when the post is refused.
    void editForm();
    // "XSLT document": edits the current type's style sheet in the memo dialog; OK posts it.
    void editStyleSheet();
    // "Print": the configuration report of the current type in the memo dialog.
    void print();

    DataGrid* grid() const { return m_grid; }
    TableNavigator* navigator() const { return m_navigator; }
    TypeConfigModel* model() const { return m_model; }
    QTabWidget* tabs() const { return m_tabs; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    HtmlView* formView() const { return m_formView; }
    QAction* definitionAction() const { return m_definitionAction; }

  private:
    QWidget* buildToolBar();
    QWidget* buildTabs();
    int currentRow() const;
    // Shows the current row's description and form.
    void showCurrentRow();
    // Puts the memo's text into the current row (starting its edit).
    void descriptionTyped();
    // Sets the cells of the current row and posts it; false when there is no row or it was refused.
    bool postCells(const std::vector<std::pair<int, QString>>& cells);
    // Edits column of the current row in the memo dialog with the source caption and extension.
    bool editInMemo(int column, const QString& sourceCaption, const QString& extension);
    void showForm(const QString& form);

    TypeConfigModel* m_model;
    DataGrid* m_grid;
    TableNavigator* m_navigator = nullptr;
    QTabWidget* m_tabs = nullptr;
    QPlainTextEdit* m_description = nullptr;
    HtmlView* m_formView = nullptr;
    QAction* m_definitionAction = nullptr;
    DefinitionEditor m_definitionEditor;
    bool m_showing = false;
};

} // namespace kiv::gui
