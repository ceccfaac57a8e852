/*
 * Lets the user edit the folder types or document types of a catalogue, with one dialog and one
 * model serving both kinds and a small table holding the differences. The model turns records into
 * rows of text and back, and hands staged inserts, updates and deletes to the catalogue. The
 * dialog shows the grid's current row in a memo and a form view, and sends edits from the memo,
 * the Edit menu and the definition editor back through the model's setData(). Because showing a
 * row and typing into it use the same memo, a flag and text comparisons keep the two directions
 * from triggering each other.
 */
#include "gui/type_config_dialog.h"

#include "catalogue/store.h"
#include "catalogue/type_records.h"
#include "gui/data_grid.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/html_view.h"
#include "gui/input_memo_dialog.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "metadata/definition_package.h"
#include "reports/report_text.h"
#include "reports/type_report.h"
#include "util/error.h"
#include "util/help.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kiv::gui {

namespace {

using catalogue::TypeConfigRecord;
using catalogue::TypeKind;

// What differs between the folder type and the document type dialog.
struct KindLook
{
    // The two tables in lookOf() fill these fields by position. Several neighbours have the same
    // type, so a swapped or inserted field would still compile; change both tables along with the
    // struct.
    const char* objectName;
    const char* title;
    int helpContext;
    // Serves as the caption of the grid's first column and as the start of the "not found" message
    // in storedRow().
    const char* nameHeader;
    const char* styleSheetItem;
    const char* reportCaption;
    // A lower bound: the constructor widens the name column when its contents need more. The other
    // two widths are set as given.
    int nameWidth;
    int userIdWidth;
    int dateWidth;
};

// The tables are function statics, so the returned reference stays valid while the program runs.
// Any kind other than Folder gets the document look.
const KindLook& lookOf(TypeKind kind)
{
    static const KindLook folder{"FolderCfgFm",
                                 "Folder configuration",
                                 help::FolderTypes,
                                 "FolderType",
                                 "XSLT document",
                                 "Folder type configuration",
                                 166,
                                 89,
                                 343};
    static const KindLook document{"DocConfigFm",
                                   "Document type configuration",
                                   help::DocumentTypes,
                                   "Document Type",
                                   "XSLT Document",
                                   "Document type configuration",
                                   109,
                                   116,
                                   147};
    return kind == TypeKind::Folder ? folder : document;
}

// The order of the values must match TypeConfigModel::Column, since the rest of the code picks
// cells by those numbers. The date keeps the first ten characters of its ISO text, so
// 2024-03-05T14:20:00 shows as 2024-03-05, and a zero date shows as an empty cell.
QStringList rowOf(const TypeConfigRecord& r)
{
    return {qs(r.typeName),    qs(r.userId),        r.date.isZero() ? QString() : qs(r.date.toIso().substr(0, 10)),
            qs(r.description), qs(r.xmpDefinition), qs(r.htmlForm),
            qs(r.xslDoc)};
}

} // namespace

// ---- TypeConfigModel -------------------------------------------------------------------------------

TypeConfigModel::TypeConfigModel(catalogue::Store& catalogue, TypeKind kind, std::string userId, QObject* parent)
    : StagedTableModel(
          catalogue,
          {lookOf(kind).nameHeader, "UserID", "Date", "Description", "XMP Definition", "HTMLForm", "XSL Doc"}, parent),
      m_kind(kind), m_userId(std::move(userId))
{
    // Loading belongs in this body: during the base constructor a virtual call could not reach
    // this class's readRows(), and m_kind, which readRows() uses, would not be set yet.
    load();
}

// The reverse of rowOf(), with one loss: the cell holds no time of day, so the record's date has
// none either. A column missing from the row reads as an empty string.
TypeConfigRecord TypeConfigModel::recordOf(int row) const
{
    const QStringList v = rowValues(row);
    TypeConfigRecord r;
    r.typeName = toStd(v.value(NameColumn));
    r.userId = toStd(v.value(UserIdColumn));
    r.date = DateTime::parseIso(toStd(v.value(DateColumn))).value_or(DateTime{});
    r.description = toStd(v.value(DescriptionColumn));
    r.xmpDefinition = toStd(v.value(DefinitionColumn));
    r.htmlForm = toStd(v.value(FormColumn));
    r.xslDoc = toStd(v.value(StyleColumn));
    return r;
}

QList<QStringList> TypeConfigModel::readRows()
{
    QList<QStringList> rows;
    for (const auto& r : catalogue().types(m_kind)) {
        rows.append(rowOf(r));
    }
    return rows;
}

// Reads one type back from the catalogue as a row, and throws when no type of this kind has that
// name.
QStringList TypeConfigModel::storedRow(const std::string& name) const
{
    auto r = catalogue().findType(m_kind, name);
    if (!r) {
        throw Error(lookOf(m_kind).nameHeader + std::string(" ") + name + " not found");
    }
    return rowOf(*r);
}

QStringList TypeConfigModel::write(const Change& change)
{
    // A delete goes by the name in the old row and has no row to give back.
    if (change.kind == Change::Kind::Delete) {
        catalogue::removeType(catalogue(), m_kind, toStd(change.old.value(NameColumn)));
        return {};
    }
    const bool inserting = change.kind == Change::Kind::Insert;
    TypeConfigRecord rec;
    if (!inserting) {
        // Creator and date stay as stored.
        auto stored = catalogue().findType(m_kind, toStd(change.old.value(NameColumn)));
        if (stored) {
            rec = *stored;
        }
    }
    // Only the cells the user can edit are copied over the record. UserID and Date are left out
    // because their cells are display text, and the date cell has lost its time.
    rec.typeName = toStd(change.row.value(NameColumn));
    rec.description = toStd(change.row.value(DescriptionColumn));
    rec.xmpDefinition = toStd(change.row.value(DefinitionColumn));
    rec.htmlForm = toStd(change.row.value(FormColumn));
    rec.xslDoc = toStd(change.row.value(StyleColumn));
    const TypeConfigRecord posted = catalogue::postType(catalogue(), m_kind, rec, inserting, m_userId, DateTime::now());
    // The row is read again under the name postType() returned, so the grid shows what was stored,
    // including values the user did not type, such as creator and date.
    return storedRow(posted.typeName);
}

// The name can be typed only while inserting, because write() finds an existing type by its name.
// The long text columns count as editable although the grid hides them, as the dialog changes them
// through setData().
bool TypeConfigModel::isCellEditable(int column, bool inserting) const
{
    if (column == UserIdColumn || column == DateColumn) {
        return false;
    }
    return column != NameColumn || inserting;
}

// ---- TypeConfigDialog ------------------------------------------------------------------------------

TypeConfigDialog::TypeConfigDialog(catalogue::Store& catalogue, TypeKind kind, const std::string& userId,
                                   QWidget* parent)
    : StagedGridDialog(parent), m_model(new TypeConfigModel(catalogue, kind, userId, this)), m_grid(new DataGrid)
{
    const KindLook& look = lookOf(kind);
    setObjectName(look.objectName);
    setWindowTitle(look.title);
    setModal(true);
    installHelpKey(this, look.helpContext);

    m_grid->setObjectName("TypesGrid");
    m_grid->setEditableModel(m_model);
    // Relies on the long text columns standing together at the end of the Column enum; a new
    // column placed between them would be hidden as well.
    for (int c = TypeConfigModel::DescriptionColumn; c <= TypeConfigModel::StyleColumn; ++c) {
        m_grid->setColumnHidden(c, true);
    }
    // Long type names stay readable.
    m_grid->resizeColumnToContents(TypeConfigModel::NameColumn);
    // Takes the larger of the preset and the fitted width. For folder types, contents needing 200
    // give 200, while contents needing 90 give 166.
    m_grid->setColumnWidth(TypeConfigModel::NameColumn,
                           std::max(look.nameWidth, m_grid->columnWidth(TypeConfigModel::NameColumn)));
    m_grid->setColumnWidth(TypeConfigModel::UserIdColumn, look.userIdWidth);
    m_grid->setColumnWidth(TypeConfigModel::DateColumn, look.dateWidth);
    // moveSection() takes visual positions, which still equal the column numbers here because
    // nothing has been moved before. Only the display order changes; model column numbers stay the
    // same.
    if (kind == TypeKind::Document) {
        // Document types show the date before the creator.
        m_grid->horizontalHeader()->moveSection(TypeConfigModel::DateColumn, TypeConfigModel::UserIdColumn);
    } else {
        m_grid->horizontalHeader()->setStretchLastSection(true);
    }

    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName("TypesSplitter");
    split->setChildrenCollapsible(false);
    split->addWidget(m_grid);
    split->addWidget(buildTabs());
    // The stretch factors 2 and 3 match the starting sizes 240 and 360, so resizing the dialog
    // keeps roughly the same proportion.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({240, 360});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(buildToolBar());
    layout->addWidget(split, 1);
    setStagedGrid(m_grid, m_model);
    layout->addWidget(makeSaveDiscardRow(look.helpContext));
    resize(760, 620);

    // Connected after setEditableModel(), because a Qt view gets a new selection model when its
    // model is set, and a connection to the earlier one would be lost.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showCurrentRow(); });
    // A reset clears the selection model without a currentRowChanged signal, so the memo and the
    // form view need this connection to follow a reload.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showCurrentRow(); });
    // Carries description changes made elsewhere into the memo. When the change came from typing,
    // the memo already holds the same text and showCurrentRow() leaves it and its cursor alone.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        if (from.row() == currentRow() && from.column() == TypeConfigModel::DescriptionColumn) {
            showCurrentRow();
        }
    });
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] { descriptionTyped(); });
    if (m_model->rowCount() > 0) {
        m_grid->setCurrentRow(0);
    }
    // Needed for an empty table, where no row becomes current and no signal arrives: it leaves the
    // memo empty and disabled.
    showCurrentRow();
}

TypeConfigDialog::~TypeConfigDialog() = default;

QWidget* TypeConfigDialog::buildToolBar()
{
    auto* bar = makeDialogToolBar(this);
    auto* edit = addToolButton(bar, "EditBtn", "&Edit", themedIcon(this, "document-edit", QStyle::SP_FileIcon));
    // The button has no action of its own; a click opens the menu at once.
    edit->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(edit);
    m_definitionAction = menu->addAction("XMP Defintion", this, guarded([this] { editDefinition(); }));
    m_definitionAction->setObjectName("DefinitionItem");
    m_definitionAction->setEnabled(false);
    menu->addAction("HTML Form", this, guarded([this] { editForm(); }))->setObjectName("FormItem");
    menu->addAction(lookOf(m_model->kind()).styleSheetItem, this, guarded([this] { editStyleSheet(); }))
        ->setObjectName("StyleSheetItem");
    edit->setMenu(menu);
    auto* printButton =
        addToolButton(bar, "PrintBtn", "&Print", themedIcon(this, "document-print", QStyle::SP_FileDialogDetailedView));
    connect(printButton, &QToolButton::clicked, this, guarded([this] { print(); }));
    bar->addSeparator();
    m_navigator = new TableNavigator(m_grid, bar);
    bar->addWidget(m_navigator);
    return bar;
}

QWidget* TypeConfigDialog::buildTabs()
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("TypeTabs");
    m_description = new QPlainTextEdit;
    m_description->setObjectName("DescriptionMemo");
    m_formView = new HtmlView;
    m_formView->setObjectName("HTMLViewer1");
    m_formView->setInputBlocked(true);
    m_tabs->addTab(m_description, "Description");
    m_tabs->addTab(m_formView, "Extended metadata form");
    return m_tabs;
}

void TypeConfigDialog::setDefinitionEditor(DefinitionEditor editor)
{
    m_definitionEditor = std::move(editor);
    // Tests the member and not the parameter, which has just been moved from. Passing an empty
    // function disables the item again.
    m_definitionAction->setEnabled(static_cast<bool>(m_definitionEditor));
}

int TypeConfigDialog::currentRow() const
{
    return m_grid->currentRow();
}

// With no current row the value list is empty, so description and form both read as empty strings;
// the memo is then cleared and disabled, and the form view is emptied.
void TypeConfigDialog::showCurrentRow()
{
    const int row = currentRow();
    const QStringList values = row >= 0 ? m_model->rowValues(row) : QStringList();
    const QString description = values.value(TypeConfigModel::DescriptionColumn);
    m_description->setEnabled(row >= 0);
    // Setting the text even when equal would reset the cursor and the undo history on each
    // keystroke. setPlainText() emits textChanged before it returns, so m_showing is raised around
    // it to stop descriptionTyped() from taking the new text for user input.
    if (m_description->toPlainText() != description) {
        m_showing = true;
        m_description->setPlainText(description);
        m_showing = false;
    }
    const QString form = values.value(TypeConfigModel::FormColumn);
    if (form != m_formView->html()) {
        showForm(form);
    }
}

void TypeConfigDialog::showForm(const QString& form)
{
    // Clearing first means a type without a form leaves the view blank and not showing the
    // previous type's form.
    m_formView->clear();
    if (!form.isEmpty()) {
        m_formView->loadHtml(form);
    }
}

void TypeConfigDialog::descriptionTyped()
{
    const int row = currentRow();
    if (m_showing || row < 0) {
        return;
    }
    const QString text = m_description->toPlainText();
    // Text equal to the cell's is not written, so the row does not enter editing without a real
    // change.
    if (m_model->rowValues(row).value(TypeConfigModel::DescriptionColumn) == text) {
        return;
    }
    if (!m_model->setData(m_model->index(row, TypeConfigModel::DescriptionColumn), text)) {
        showCurrentRow(); // refused: the memo shows the row again
    }
}

// Sets all cells before a single post, so related texts go in together. False means no current row
// or a refused cell; a refused post arrives as an exception, so in both cases the caller's
// follow-up steps do not run.
bool TypeConfigDialog::postCells(const std::vector<std::pair<int, QString>>& cells)
{
    const int row = currentRow();
    if (row < 0) {
        return false;
    }
    for (const auto& [column, text] : cells) {
        if (!m_model->setData(m_model->index(row, column), text)) {
            return false;
        }
    }
    m_model->post();
    return true;
}

void TypeConfigDialog::editDefinition()
{
    const int row = currentRow();
    if (row < 0 || !m_definitionEditor) {
        return;
    }
    const TypeConfigRecord rec = m_model->recordOf(row);
    // The editor works on this copy, so when it returns false the row has not been touched.
    std::string definition = rec.xmpDefinition;
    if (!m_definitionEditor(definition, rec.typeName)) {
        return;
    }
    const auto package = metadata::packageDefinition(definition, rec.typeName);
    // Form and style sheet are generated from the definition, so the three are posted together to
    // keep them matching.
    if (postCells({{TypeConfigModel::DefinitionColumn, qs(package.definition)},
                   {TypeConfigModel::FormColumn, qs(package.htmlForm)},
                   {TypeConfigModel::StyleColumn, qs(package.xslDoc)}})) {
        // The dataChanged handler reacts only to the description column, so a new form has to be
        // shown explicitly.
        showForm(qs(package.htmlForm));
    }
}

// Returns true only once the text has been posted. Leaving the memo without accepting changes
// nothing, while accepting posts the text even if it is the same as before.
bool TypeConfigDialog::editInMemo(int column, const QString& sourceCaption, const QString& extension)
{
    const int row = currentRow();
    if (row < 0) {
        return false;
    }
    QString text = m_model->rowValues(row).value(column);
    if (!showInputMemo(this, QString(), sourceCaption, false, extension, text)) {
        return false;
    }
    return postCells({{column, text}});
}

void TypeConfigDialog::editForm()
{
    const bool posted = editInMemo(TypeConfigModel::FormColumn, "HTML Document", ".htm");
    // The folder type dialog shows the edited form at once; the document type dialog when the row
    // is shown again.
    if (posted && m_model->kind() == TypeKind::Folder) {
        // Row and form are read after the post, so the view shows what the model now holds.
        showForm(m_model->rowValues(currentRow()).value(TypeConfigModel::FormColumn));
    }
}

void TypeConfigDialog::editStyleSheet()
{
    // The result is not needed, as no part of the dialog displays the style sheet.
    editInMemo(TypeConfigModel::StyleColumn, "XSLT Document", ".xsl");
}

void TypeConfigDialog::print()
{
    const int row = currentRow();
    if (row < 0) {
        return;
    }
    QString text;
    {
        // The inner block ends the busy cursor's life before the memo dialog opens, so it covers
        // just the building of the report. recordOf() supplies pending values too, so changes not
        // yet saved appear in the report.
        BusyCursor busy;
        text = qs(reports::buildTypeReport(m_model->kind(), m_model->recordOf(row),
                                           reports::ReportContext::current().locale));
    }
    showInputMemo(this, lookOf(m_model->kind()).reportCaption, QString(), true, ".htm", text);
}

} // namespace kiv::gui
