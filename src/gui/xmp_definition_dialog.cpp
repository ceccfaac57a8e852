/*
 * Edits a metadata definition as a tree of fields, with a list of values for the field in focus
 * and a preview of the generated form. The definition lives in m_editor, and the widgets just
 * mirror it: user actions change the editor first or are passed on to it, and the tree, values and
 * commands are then brought into line. Fields are addressed by paths of child indexes, because a
 * rebuild replaces the tree items. m_filling marks the times when the code itself fills the
 * widgets, so that their signals are not taken for edits. Saving leaves a package in m_result,
 * which edit() copies out once the dialog was accepted.
 */
#include "gui/xmp_definition_dialog.h"

#include "gui/error_handler.h"
#include "gui/html_view.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/error.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kiv::gui {

namespace {

// The order matches the header labels and the texts that makeItem() passes to a new item.
enum Column { ItemColumn = 0, TypeColumn = 1, DataColumn = 2 };

// The Type cell is edited with a list of the field kinds.
class KindDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The box is not editable, so a kind can just be picked from kFieldKinds. The length is passed
    // along because a string_view need not end in a null character.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        for (std::string_view kind : metadata::kFieldKinds) {
            box->addItem(QString::fromUtf8(kind.data(), qsizetype(kind.size())));
        }
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        // MatchFixedString ignores letter case. A kind outside the list gives -1, and the box then
        // starts at its first entry.
        int row = box->findText(index.data().toString(), Qt::MatchFixedString);
        box->setCurrentIndex(row < 0 ? 0 : row);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Setting the cell raises the tree's itemChanged signal, and through it onItemChanged()
        // passes the kind to the editor.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

// The Data cell is shown, not edited: the values panel edits a picklist's values.
class ReadOnlyDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editable flag of a tree item covers all its columns, so this column is kept closed by
    // returning no editor.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The Data column on one line (the value list is written with line breaks).
QString oneLine(const std::string& data)
{
    // The breaks are removed, not replaced by a space: a, CR, LF, b becomes ab. The cell's tool
    // tip keeps the unshortened text.
    return qs(data).remove('\r').remove('\n');
}

// Builds the item with its whole subtree, children in the editor's order; itemOf() and pathOf()
// depend on that order. The returned item has no parent yet and belongs to the caller until it is
// added to the tree.
QTreeWidgetItem* makeItem(const metadata::DefinitionItem& field)
{
    auto* item = new QTreeWidgetItem(QStringList{qs(field.label), qs(field.kind), oneLine(field.data)});
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    item->setToolTip(DataColumn, qs(field.data));
    for (const auto& child : field.children) {
        item->addChild(makeItem(child));
    }
    return item;
}

// A command of the tool bars and of the tree's pop-up menu; hint is its tool tip and status tip.
QAction* makeCommand(QWidget* owner, const QString& name, const QString& caption, const QIcon& icon,
                     const QString& hint)
{
    auto* action = new QAction(icon, caption, owner);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    return action;
}

} // namespace

XmpDefinitionDialog::XmpDefinitionDialog(const std::string& definition, const std::string& typeName, QWidget* parent)
    : QDialog(parent), m_editor(definition), m_typeName(typeName)
{
    setObjectName("XmpDefFm");
    setWindowTitle("Extended metadata definition form");
    setSizeGripEnabled(true);

    auto* bar = makeDialogToolBar(this, "ToolBar1");
    bar->setOrientation(Qt::Vertical);
    m_tree = new QTreeWidget;
    // The tree has to exist before this call, as it owns the actions and lists them in its pop-up
    // menu. The tool bar then gets the same action objects, so enabling or disabling one shows in
    // both places.
    buildActions();
    for (QAction* a : {m_addElement, m_addChild, m_delete, m_moveUp, m_moveDown, m_promote, m_demote}) {
        bar->addAction(a);
    }

    m_preview = new HtmlView;
    m_preview->setObjectName("HTMLViewer1");
    m_preview->setInputBlocked(true);
    m_preview->setMinimumWidth(300);
    m_preview->installEventFilter(this);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(buildTreePanel());
    splitter->addWidget(m_preview);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);

    auto* buttons = new QDialogButtonBox;
    m_save = addRowButton(buttons, QDialogButtonBox::Save, "SaveBtn", "Save", "Save the definition");
    m_discard = addRowButton(buttons, QDialogButtonBox::Discard, "DiscardBtn", "Discard", "Discard the changes");
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Goes through the overridden reject(), as Escape and closing the window do, so unsaved
    // changes are asked about on each of these ways out.
    connect(m_discard, &QPushButton::clicked, this, &XmpDefinitionDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(bar);
    middle->addWidget(splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    resize(1000, 640);

    // The panels are built by now, so the lists and actions these calls touch exist. The signals
    // are already connected, but rebuildTree() mutes them, which is why the values are shown by a
    // call of their own. The first preview is made directly, not queued.
    rebuildTree();
    showValues();
    updateCommands();
    refreshPreview();
}

// Watches the preview's resizing to adapt its zoom. The event is passed on to the base class, so
// the view still handles it.
bool XmpDefinitionDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_preview && event->type() == QEvent::Resize) {
        // A generated form is about kFormWidth pixels wide (inputs of 50 characters beside their
        // labels): a narrower preview shows it smaller rather than cut off.
        constexpr double kFormWidth = 800.0;
        // A width of 600 gives a zoom of 0.75; 300 would give 0.375 and is raised to 0.5; 1000
        // would give 1.25 and is held at 1.0.
        m_preview->setZoomFactor(std::clamp(m_preview->width() / kFormWidth, 0.5, 1.0));
    }
    return QDialog::eventFilter(watched, event);
}

void XmpDefinitionDialog::buildActions()
{
    m_addElement = makeCommand(m_tree, "AddElement", "Add element", themedIcon(this, "list-add", QStyle::SP_FileIcon),
                               "Add element");
    m_addChild =
        makeCommand(m_tree, "AddChild", "Add child", themedIcon(this, "go-next", QStyle::SP_ArrowRight), "Add child");
    m_delete = makeCommand(m_tree, "DeleteItem", "Delete", themedIcon(this, "edit-delete", QStyle::SP_TrashIcon),
                           "Delete item");
    m_moveUp = makeCommand(m_tree, "MoveUp", "Move up", themedIcon(this, "go-up", QStyle::SP_ArrowUp), "Item move up");
    m_moveDown = makeCommand(m_tree, "MoveDown", "Move down", themedIcon(this, "go-down", QStyle::SP_ArrowDown),
                             "Item move down");
    m_promote = makeCommand(m_tree, "Promote", "Promote", themedIcon(this, "format-indent-less", QStyle::SP_ArrowLeft),
                            "Promote");
    m_demote = makeCommand(m_tree, "Demote", "Demote", themedIcon(this, "format-indent-more", QStyle::SP_ArrowRight),
                           "Item demote");
    m_tree->addActions({m_addElement, m_addChild, m_delete, m_moveUp, m_moveDown, m_promote, m_demote});
    connect(m_addElement, &QAction::triggered, this, guarded([this] { addElement(); }));
    // addChild() throws when no item is in focus; the guarded() wrapper stands between such an
    // exception and Qt's signal handling.
    connect(m_addChild, &QAction::triggered, this, guarded([this] { addChild(); }));
    connect(m_delete, &QAction::triggered, this, guarded([this] { deleteItem(); }));
    connect(m_moveUp, &QAction::triggered, this, [this] { runMove(&metadata::DefinitionEditor::moveUp); });
    connect(m_moveDown, &QAction::triggered, this, [this] { runMove(&metadata::DefinitionEditor::moveDown); });
    connect(m_promote, &QAction::triggered, this, [this] { runMove(&metadata::DefinitionEditor::promote); });
    connect(m_demote, &QAction::triggered, this, [this] { runMove(&metadata::DefinitionEditor::demote); });
}

// Sets up the tree made in the constructor and puts the values panel below it. Its signals are
// connected here, before the first filling, so that filling has to run under m_filling.
QWidget* XmpDefinitionDialog::buildTreePanel()
{
    m_tree->setObjectName("ElTree1");
    m_tree->setColumnCount(3);
    m_tree->setHeaderLabels({"Item", "Type", "Data"});
    // A view does not take ownership of its delegates; the tree as parent deletes them.
    m_tree->setItemDelegateForColumn(TypeColumn, new KindDelegate(m_tree));
    m_tree->setItemDelegateForColumn(DataColumn, new ReadOnlyDelegate(m_tree));
    m_tree->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    // The pop-up menu is made of the actions that buildActions() added to the tree.
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(ItemColumn, 200);
    m_tree->setColumnWidth(TypeColumn, 90);
    m_tree->setMinimumWidth(360);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) { onItemChanged(item, column); });

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(m_tree);
    splitter->addWidget(buildValuesPanel());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    return splitter;
}

QWidget* XmpDefinitionDialog::buildValuesPanel()
{
    m_valuesPanel = new QWidget;
    m_valuesPanel->setObjectName("ValuesPanel");
    m_values = new QListWidget;
    m_values->setObjectName("Eltree2");
    m_values->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    connect(m_values, &QListWidget::itemChanged, this, [this] { storeValues(); });
    // The command that removes a value depends on there being a current one, so it is checked
    // again whenever the current row changes.
    connect(m_values, &QListWidget::currentRowChanged, this, [this] { updateCommands(); });

    auto* bar = makeDialogToolBar(m_valuesPanel, "ValuesBar");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_addValue = makeCommand(m_valuesPanel, "AddValue", "+", {}, "Add a value");
    m_removeValue = makeCommand(m_valuesPanel, "RemoveValue", "-", {}, "Delete the value");
    bar->addAction(m_addValue);
    bar->addAction(m_removeValue);
    connect(m_addValue, &QAction::triggered, this, [this] { addValue(); });
    connect(m_removeValue, &QAction::triggered, this, [this] { removeValue(); });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Picklist"), 1);
    top->addWidget(bar);
    auto* layout = new QVBoxLayout(m_valuesPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_values, 1);
    return m_valuesPanel;
}

// Replaces all tree items by new ones made from the editor. Item pointers taken earlier are
// dangling afterwards; keep a path instead.
void XmpDefinitionDialog::rebuildTree()
{
    // Clearing the tree and setting the current item change the selection. Without the flag,
    // onCurrentItemChanged() would write these passing states into the editor's focus, which is
    // needed below to find the current item again.
    m_filling = true;
    m_tree->clear();
    for (const auto& field : m_editor.tree()) {
        m_tree->addTopLevelItem(makeItem(field));
    }
    m_tree->expandAll();
    m_tree->resizeColumnToContents(ItemColumn);
    m_tree->resizeColumnToContents(TypeColumn);
    m_tree->setCurrentItem(itemOf(m_editor.focused()));
    m_filling = false;
}

// Walks down from the top level: the path {2, 0} is the first child of the third top-level item.
// An empty path, or an index with no item, gives nullptr.
QTreeWidgetItem* XmpDefinitionDialog::itemOf(const metadata::ItemPath& path) const
{
    QTreeWidgetItem* item = nullptr;
    for (size_t i = 0; i < path.size(); ++i) {
        int index = int(path[i]);
        item = i == 0 ? m_tree->topLevelItem(index) : item->child(index);
        if (!item) {
            return nullptr;
        }
    }
    return item;
}

// The reverse of itemOf(): climbs to the top level and puts each index in front, so the first
// child of the third top-level item gives {0} and then {2, 0}. A null item gives an empty path.
metadata::ItemPath XmpDefinitionDialog::pathOf(const QTreeWidgetItem* item) const
{
    metadata::ItemPath path;
    for (; item; item = item->parent()) {
        auto* self = const_cast<QTreeWidgetItem*>(item); // the index look-ups take a non-const item
        int index = item->parent() ? item->parent()->indexOfChild(self) : m_tree->indexOfTopLevelItem(self);
        path.insert(path.begin(), size_t(index));
    }
    return path;
}

void XmpDefinitionDialog::focusPath(const metadata::ItemPath& path)
{
    m_tree->setCurrentItem(itemOf(path));
}

// Carries the user's selection into the editor, whose focus decides which values are shown and
// which commands are enabled. No current item means an empty focus.
void XmpDefinitionDialog::onCurrentItemChanged(QTreeWidgetItem* current)
{
    if (m_filling) {
        return;
    }
    m_editor.setFocused(pathOf(current));
    showValues();
    updateCommands();
}

// Takes over a label or kind edited in the tree. The item stays in place, so the tree is not
// rebuilt while its cell editor may still be closing. A Data cell changes nothing here, since
// storeValues() sets it from the editor.
void XmpDefinitionDialog::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_filling) {
        return;
    }
    const metadata::ItemPath path = pathOf(item);
    const std::string text = toStd(item->text(column));
    bool didChange = column == ItemColumn   ? m_editor.setLabel(path, text)
                     : column == TypeColumn ? m_editor.setKind(path, text)
                                            : false;
    // The editor reports whether the definition changed; if not, there is nothing to preview.
    if (!didChange) {
        return;
    }
    if (column == TypeColumn) {
        // The edited field becomes the current one, and the values panel follows its new kind.
        m_editor.setFocused(path);
        showValues();
        updateCommands();
    }
    schedulePreview();
}

void XmpDefinitionDialog::showValues()
{
    // Setting the flags of an item already in the list raises itemChanged. Unmuted, storeValues()
    // would then save a half-filled list: of the values A, B and C just A would remain after the
    // first item.
    m_filling = true;
    m_values->clear();
    for (const std::string& value : m_editor.values()) {
        auto* item = new QListWidgetItem(qs(value), m_values);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    m_filling = false;
    m_valuesPanel->setVisible(m_editor.showsValues());
    updateCommands();
}

// The editor decides from its focus which tree commands are possible; the removal of a value
// depends on the list alone. Call this after a change to either of them. "Add element" is not
// switched here.
void XmpDefinitionDialog::updateCommands()
{
    const metadata::EditorCommands c = m_editor.commands();
    m_addChild->setEnabled(c.addChild);
    m_delete->setEnabled(c.remove);
    m_moveUp->setEnabled(c.moveUp);
    m_moveDown->setEnabled(c.moveDown);
    m_promote->setEnabled(c.promote);
    m_demote->setEnabled(c.demote);
    m_removeValue->setEnabled(m_values->currentItem() != nullptr);
}

// Follows every change to the tree's structure. Since rebuildTree() mutes the selection signal,
// the values and commands of the new focus have to be refreshed by hand.
void XmpDefinitionDialog::changed()
{
    rebuildTree();
    showValues();
    updateCommands();
    schedulePreview();
}

void XmpDefinitionDialog::schedulePreview()
{
    // Made after the tree has finished its own handling of the change (an edit closing, say).
    if (m_previewQueued) {
        // One pending refresh is enough, as it reads the editor when it runs: three changes before
        // the next turn of the event loop give one preview with all three.
        return;
    }
    m_previewQueued = true;
    // With this dialog as the context object, the call is dropped if the dialog is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { refreshPreview(); });
}

void XmpDefinitionDialog::refreshPreview()
{
    // Cleared before the form is generated, so a later change can queue a new preview even if the
    // generation throws.
    m_previewQueued = false;
    m_previewText = qs(m_editor.previewForm(m_typeName));
    if (m_editor.tree().empty()) {
        m_preview->clear();
    } else {
        m_preview->loadHtml(m_previewText);
    }
}

void XmpDefinitionDialog::addElement()
{
    // A cancelled prompt gives no label, and a blank one counts the same. The trimming serves this
    // test alone: the label is passed on as typed, outer spaces included.
    if (auto label = prompts().askText("Add sibling", "Label"); label && !label->trimmed().isEmpty()) {
        m_editor.addSibling(toStd(*label));
        changed();
    }
}

void XmpDefinitionDialog::addChild()
{
    // Checked before the prompt, so the user is not asked for a label that would have no parent.
    if (m_editor.focused().empty()) {
        throw kiv::Error("No item selected");
    }
    if (auto label = prompts().askText("Add sibling", "Label"); label && !label->trimmed().isEmpty()) {
        m_editor.addChild(toStd(*label));
        changed();
    }
}

void XmpDefinitionDialog::deleteItem()
{
    QTreeWidgetItem* item = itemOf(m_editor.focused());
    // With no item in focus there is nothing to ask about, so the null test comes first. The item
    // is used for its text here and must not be touched after changed(), which deletes it.
    if (!item || prompts().askDestructive("Delete item?", item->text(ItemColumn)) != Answer::Yes) {
        return;
    }
    m_editor.removeFocused();
    changed();
}

// Serves the four move commands, which differ in the editor method alone. A method that returns
// false moved nothing, and the tree then keeps its items.
void XmpDefinitionDialog::runMove(bool (metadata::DefinitionEditor::*move)())
{
    if ((m_editor.*move)()) {
        changed();
    }
}

void XmpDefinitionDialog::addValue()
{
    auto* item = new QListWidgetItem("New item", m_values);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // Makes the new value current, which enables the command that removes it.
    m_values->setCurrentItem(item);
    storeValues();
}

void XmpDefinitionDialog::removeValue()
{
    QListWidgetItem* item = m_values->currentItem();
    if (!item || prompts().askDestructive("Delete item?", item->text()) != Answer::Yes) {
        return;
    }
    // Deleting the item takes it out of the list. That raises no itemChanged, so the values are
    // stored by an explicit call.
    delete item;
    storeValues();
}

// Sends the whole list in row order to the focused field, whichever value was edited, added or
// removed.
void XmpDefinitionDialog::storeValues()
{
    if (m_filling) {
        return;
    }
    std::vector<std::string> values;
    for (int row = 0; row < m_values->count(); ++row) {
        values.push_back(toStd(m_values->item(row)->text()));
    }
    if (m_editor.setValues(values)) {
        // Updates the one Data cell instead of calling changed(), which would refill the values
        // list while the user may be editing in it. The text is read back from the editor, because
        // that is the form in which it keeps the values.
        if (QTreeWidgetItem* item = itemOf(m_editor.focused())) {
            m_filling = true;
            // The look-up needs no null test: itemOf() has just found an item at the same path,
            // and the tree mirrors the editor's fields.
            const std::string& data = metadata::itemAt(m_editor.tree(), m_editor.focused())->data;
            item->setText(DataColumn, oneLine(data));
            item->setToolTip(DataColumn, qs(data));
            m_filling = false;
        }
        schedulePreview();
    }
    updateCommands();
}

void XmpDefinitionDialog::save()
{
    // The result has to be stored before accept() ends the dialog, because edit() reads it as soon
    // as exec() returns.
    m_result = m_editor.save(m_typeName);
    accept();
}

// Asks just when the editor has unsaved changes; any answer but Yes keeps the dialog open. Saving
// ends in accept() and does not come through here.
void XmpDefinitionDialog::reject()
{
    if (m_editor.isModified() && prompts().askDestructive("Discard changes?", qs(m_typeName)) != Answer::Yes) {
        return;
    }
    QDialog::reject();
}

// Runs the dialog modally and returns true when it was saved. Otherwise definition and package
// keep their contents. A caller that needs no more than the definition text may pass a null
// package.
bool XmpDefinitionDialog::edit(QWidget* parent, std::string& definition, const std::string& typeName,
                               metadata::DefinitionPackage* package)
{
    XmpDefinitionDialog dialog(definition, typeName, parent);
    if (dialog.exec() != QDialog::Accepted || !dialog.package()) {
        return false;
    }
    // Copied out here because the dialog, and the result it holds, ends with this function.
    definition = dialog.package()->definition;
    if (package) {
        *package = *dialog.package();
    }
    return true;
}

} // namespace kiv::gui
