/*
 * Lists the catalogue's saved searches and lets the user run, rename or delete the selected one.
 * The name in the first column is the key for all three: selectedName() reads it back from the
 * row, and an empty string means that nothing is selected. Changes go to the store first and then
 * through refresh(), which rebuilds the rows and restores a selection. Running changes nothing
 * here; it records the name and closes the dialog, leaving the opening to the caller.
 */
#include "gui/saved_searches_dialog.h"

#include "catalogue/saved_searches.h"
#include "catalogue/users.h"
#include "gui/error_handler.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "search/display.h"
#include "search/saved_search.h"
#include "util/error.h"
#include "util/strings.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

constexpr int kColumnGap = 16;

// "Folders, full text", "Documents, metadata": read from the stored text; the stored kind alone
// when that text cannot be read (running it then shows why).
QString kindText(const catalogue::SavedSearchRecord& rec)
{
    // The parse is repeated for each row, and its error is caught here so that one unreadable
    // definition does not stop the whole list from filling.
    try {
        const search::SavedSearch s = search::parseSavedSearch(rec.definition);
        const QString kind = s.kind == search::SavedSearchKind::Folders ? "Folders" : "Documents";
        return kind + (s.mode == search::SavedSearchMode::FullText ? ", full text" : ", metadata");
    } catch (const Error&) {
        return qs(rec.kind);
    }
}

} // namespace

SavedSearchesDialog::SavedSearchesDialog(catalogue::Store& store, std::string userId, QWidget* parent)
    : QDialog(parent), m_store(store), m_userId(std::move(userId)), m_list(new QTreeWidget)
{
    setObjectName("SavedSearchesFm");
    setWindowTitle("Saved searches");
    setSizeGripEnabled(true);

    m_list->setObjectName("SavedSearchList");
    m_list->setHeaderLabels({"Name", "Kind", "User", "Date"});
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(ColName, QHeaderView::Stretch);

    m_run = new QPushButton(themedIcon(this, "system-run", QStyle::SP_MediaPlay), "Run");
    m_run->setObjectName("RunBtn");
    m_run->setToolTip("Open the search window with this search and run it");
    m_rename = new QPushButton("Rename…");
    m_rename->setObjectName("RenameBtn");
    m_rename->setToolTip("Give the saved search another name");
    m_delete = new QPushButton(themedIcon(this, "edit-delete", QStyle::SP_TrashIcon), "Delete");
    m_delete->setObjectName("DeleteBtn");
    m_delete->setToolTip("Delete the saved search from the catalogue");
    auto* close = new QPushButton(themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    close->setObjectName("CloseBtn");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {m_run, m_rename, m_delete}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
        // one of them, Delete included.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    close->setAutoDefault(false);

    connect(m_run, &QPushButton::clicked, this, [this] { runSelected(); });
    // Renaming and deleting can throw from the core, so these two slots are guarded; running only
    // stores a name and closes.
    connect(m_rename, &QPushButton::clicked, this, guarded([this] { renameSelected(); }));
    connect(m_delete, &QPushButton::clicked, this, guarded([this] { deleteSelected(); }));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { updateButtons(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { runSelected(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(640, 360);

    // An error while reading is handled here instead of leaving the constructor, so the dialog
    // still opens.
    runGuarded([this] { refresh(); });
    // Repeats the call at the end of refresh(), which is not reached when the reading throws;
    // without it the buttons would stay enabled over an empty list.
    updateButtons();
}

void SavedSearchesDialog::refresh()
{
    // The name must be copied before clear(), which deletes the items it is read from.
    const std::string selected = selectedName();
    m_list->clear();
    for (const catalogue::SavedSearchRecord& rec : m_store.savedSearches()) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(ColName, qs(rec.name));
        item->setText(ColKind, kindText(rec));
        item->setText(ColUser, qs(rec.userId));
        item->setText(ColDate, qs(search::dateTimeText(rec.date, Locale::system())));
    }
    // Kind, User and Date fit their texts with a gap; the name takes the rest.
    for (int c : {ColKind, ColUser, ColDate}) {
        m_list->resizeColumnToContents(c);
        // resizeColumnToContents sets the bare width and the gap is added to that, so a column
        // fitted at 80 ends up 96 wide. Calling refresh() again does not add up gaps, because the
        // fit starts afresh.
        m_list->header()->resizeSection(c, m_list->header()->sectionSize(c) + kColumnGap);
    }
    selectName(selected);
    updateButtons();
}

// Selects the row with this name, or the first row when no row has it, as with an empty name or
// one just deleted. An empty list is left without a selection.
void SavedSearchesDialog::selectName(const std::string& name)
{
    int row = 0;
    for (int r = 0; r < rowCount(); ++r) {
        if (cell(r, ColName) == qs(name)) {
            row = r;
        }
    }
    if (rowCount() > 0) {
        selectRow(row);
    }
}

int SavedSearchesDialog::rowCount() const
{
    return m_list->topLevelItemCount();
}

QString SavedSearchesDialog::cell(int row, int column) const
{
    const QTreeWidgetItem* item = m_list->topLevelItem(row);
    // topLevelItem gives null for a row out of range, which reads as an empty text.
    return item ? item->text(column) : QString();
}

void SavedSearchesDialog::selectRow(int row)
{
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
    }
}

std::string SavedSearchesDialog::selectedName() const
{
    const QList<QTreeWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? std::string() : toStd(items.front()->text(ColName));
}

void SavedSearchesDialog::runSelected()
{
    const std::string name = selectedName();
    if (!name.empty()) {
        // Must be set before accept(), because the caller reads chosenName() once the dialog has
        // ended. Closing in another way leaves it empty.
        m_chosen = name;
        accept();
    }
}

void SavedSearchesDialog::renameSelected()
{
    const std::string name = selectedName();
    if (name.empty()) {
        return;
    }
    const std::optional<QString> newName = prompts().askText(kRenameTitle, kRenameLabel, qs(name));
    // Cancel and an unchanged name both end here, without a user check or a write. The comparison
    // is exact, so added blanks count as a change.
    if (!newName || toStd(*newName) == name) {
        return;
    }
    // checkUser throws for an unknown user before anything is renamed; the list is then left as it
    // was.
    catalogue::renameSavedSearch(m_store, name, toStd(*newName), catalogue::checkUser(m_store, m_userId));
    refresh();
    // refresh() has looked for the old name, which is gone, and fallen back to the first row. This
    // second look-up moves to the renamed one; trimming lets a typed "  Invoices " find the row
    // "Invoices".
    selectName(str::trimBlanks(toStd(*newName)));
}

void SavedSearchesDialog::deleteSelected()
{
    const std::string name = selectedName();
    // The name is tested first, so no question appears when nothing is selected.
    if (name.empty() || prompts().askDestructive(kDeleteQuestion, qs(name)) != Answer::Yes) {
        return;
    }
    catalogue::forgetSavedSearch(m_store, name, catalogue::checkUser(m_store, m_userId));
    // The deleted name is no longer found, so the selection moves to the first row, if one is
    // left.
    refresh();
}

void SavedSearchesDialog::updateButtons()
{
    const bool selected = !selectedName().empty();
    for (QPushButton* b : {m_run, m_rename, m_delete}) {
        b->setEnabled(selected);
    }
}

} // namespace kiv::gui
