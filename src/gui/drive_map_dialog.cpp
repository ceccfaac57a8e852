/*
 * Shows the drive maps in a grid and passes additions, changes and deletions to the catalogue.
 * DriveMapModel holds its own copy of the rows, which changes only in reload(), so each command
 * reloads after writing and then selects a row again. Add and Edit write from inside the edit
 * dialog: runEditDialog() gives it a store callback, accept() runs that under runGuarded(), and OK
 * closes the dialog only when the callback ran to its end. Delete writes directly after its
 * checks. What the commands throw is shown by the guarded() wrappers on the buttons and the grid's
 * double click.
 */
#include "gui/drive_map_dialog.h"

#include "catalogue/drive_maps.h"
#include "catalogue/store.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/error.h"
#include "util/help.h"
#include "util/strings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

} // namespace

// ---- DriveMapModel ---------------------------------------------------------------------------------

DriveMapModel::DriveMapModel(const catalogue::Store& catalogue, QObject* parent)
    : QAbstractTableModel(parent), m_catalogue(catalogue)
{
    reload();
}

void DriveMapModel::reload()
{
    // The rows are replaced between the two reset calls, so an attached view drops its old
    // indexes. That also clears the grid's selection and current row, which is why the commands
    // select a row after calling this.
    beginResetModel();
    m_rows = m_catalogue.driveMaps();
    endResetModel();
}

catalogue::DriveMapRecord DriveMapModel::record(int row) const
{
    // The range check lets callers pass -1 for "no current row": they get an empty record back and
    // recognise it by its empty driveMap.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[row] : catalogue::DriveMapRecord{};
}

int DriveMapModel::rowOf(const std::string& driveMap) const
{
    // A linear search with the catalogue's text comparison rather than ==, so a name typed in
    // another letter case still finds its row.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (str::sameTextStr(m_rows[i].driveMap, driveMap)) {
            return int(i);
        }
    }
    return -1;
}

int DriveMapModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children, so the count there
    // is 0. columnCount() follows the same rule.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DriveMapModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant DriveMapModel::data(const QModelIndex& index, int role) const
{
    // Only the display text is supplied. Every other role gets an empty QVariant, which leaves
    // fonts, colours and alignment to the view's defaults.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || role != Qt::DisplayRole) {
        return {};
    }
    const auto& r = m_rows[index.row()];
    switch (index.column()) {
    case 0:
        return qs(r.driveMap);
    case 1:
        return qs(r.path);
    case 2:
        return qs(r.networkPath);
    }
    return {};
}

QVariant DriveMapModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    // The order of the titles must match the column cases in data() and the 3 in columnCount(); a
    // new column needs a change in all of these places.
    static const char* titles[] = {"Drive", "Path", "Network Path"};
    return section >= 0 && section < 3 ? QString(titles[section]) : QVariant();
}

// ---- DriveMapEditDialog ----------------------------------------------------------------------------

DriveMapEditDialog::DriveMapEditDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("DriveMapEditFm");
    setWindowTitle("Drive mapping Edit");
    setModal(true);
    installHelpKey(this, help::DriveMaps);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);

    m_driveMap = new QLineEdit;
    m_driveMap->setObjectName("DriveMap1");
    m_driveMap->setMaxLength(int(catalogue::kMaxDriveMapName));
    m_driveMap->setMaximumWidth(m_driveMap->fontMetrics().horizontalAdvance(QString(14, 'W')));
    auto* driveLabel = new QLabel("&Drive");
    driveLabel->setBuddy(m_driveMap);
    // The 12 in this text is a literal, while the edit's limit comes from kMaxDriveMapName, so the
    // two must be changed together.
    auto* note = new QLabel("(Max 12 chars)");
    note->setObjectName("MaxCharsLabel");
    auto* driveRow = new QHBoxLayout;
    driveRow->addWidget(m_driveMap);
    driveRow->addWidget(note);
    driveRow->addStretch(1);

    // These calls hand back the edits and browse buttons through their last two arguments, so they
    // must come before the setBuddy() calls below and before any setRecord().
    auto* folderRow = makeFolderPathRow(this, "FolderPath1", "FolderBtn", 360, m_folderPath, m_folderButton);
    auto* networkRow = makeFolderPathRow(this, "NetworkPath1", "NetworkBtn", 360, m_networkPath, m_networkButton);
    auto* folderLabel = new QLabel("&Folder path");
    folderLabel->setBuddy(m_folderPath);
    auto* networkLabel = new QLabel("&Network path");
    networkLabel->setBuddy(m_networkPath);

    grid->addWidget(driveLabel, 0, 0);
    grid->addLayout(driveRow, 0, 1);
    grid->addWidget(folderLabel, 1, 0);
    grid->addLayout(folderRow, 1, 1);
    grid->addWidget(networkLabel, 2, 0);
    grid->addLayout(networkRow, 2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    // QDialog::accept is virtual, so OK arrives in this class's accept() and runs the store
    // callback first. Cancel goes to the plain reject() and stores nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addWidget(buttons);
}

// Enabling depends on the record passed in, not on what is typed later, so an edit stays open
// while the user fills it. For a record with a name and a folder path but no network path, only
// the network edit and its button are enabled; an empty record enables everything.
void DriveMapEditDialog::setRecord(const catalogue::DriveMapRecord& record)
{
    m_driveMap->setText(qs(record.driveMap));
    m_folderPath->setText(qs(record.path));
    m_networkPath->setText(qs(record.networkPath));
    m_driveMap->setEnabled(record.driveMap.empty());
    m_folderPath->setEnabled(record.path.empty());
    m_folderButton->setEnabled(record.path.empty());
    m_networkPath->setEnabled(record.networkPath.empty());
    m_networkButton->setEnabled(record.networkPath.empty());
}

catalogue::DriveMapRecord DriveMapEditDialog::record() const
{
    // Only blanks at the ends are removed; a field holding nothing but blanks therefore comes back
    // empty. The values follow the member order of DriveMapRecord: name, path, network path.
    return {m_driveMap->text().trimmed().toStdString(), m_folderPath->text().trimmed().toStdString(),
            m_networkPath->text().trimmed().toStdString()};
}

void DriveMapEditDialog::accept()
{
    // runGuarded() returns false after it has shown the error, so the base accept() is skipped and
    // exec() keeps running with the typed values in place. The user can correct them and press OK
    // again.
    if (!m_store || runGuarded([this] { m_store(record()); })) {
        QDialog::accept();
    }
}

// ---- DriveMapDialog --------------------------------------------------------------------------------

DriveMapDialog::DriveMapDialog(catalogue::Store& catalogue, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_model(new DriveMapModel(catalogue, this)), m_grid(new QTableView)
{
    setObjectName("DriveMap");
    setWindowTitle("Drive mapping");
    setModal(true);
    installHelpKey(this, help::DriveMaps);

    auto* bar = makeDialogToolBar(this);
    auto* add = addToolButton(bar, "AddBtn", "Add", themedIcon(this, "list-add", QStyle::SP_FileDialogNewFolder),
                              "Add drive mapping");
    auto* edit =
        addToolButton(bar, "EditBtn", "Edit",
                      themedIcon(this, "document-properties", QStyle::SP_FileDialogDetailedView), "Edit drive mapping");
    auto* remove = addToolButton(bar, "DeleteBtn", "Delete", themedIcon(this, "edit-delete", QStyle::SP_TrashIcon),
                                 "Delete drive mapping");
    bar->addSeparator();
    auto* close = addToolButton(bar, "CloseBtn", "Close",
                                themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    auto* helpButton =
        addToolButton(bar, "HelpBtn", "Help", themedIcon(this, "help-contents", QStyle::SP_MessageBoxQuestion), "Help");
    // The commands throw to refuse an action, for example with kInUseMessage. guarded() turns that
    // into an error box, so the exception doesn't travel into Qt's event loop.
    connect(add, &QToolButton::clicked, this, guarded([this] { addDriveMap(); }));
    connect(edit, &QToolButton::clicked, this, guarded([this] { editDriveMap(); }));
    connect(remove, &QToolButton::clicked, this, guarded([this] { deleteDriveMap(); }));
    connect(close, &QToolButton::clicked, this, &QDialog::accept);
    connect(helpButton, &QToolButton::clicked, this, [] { HelpWindow::showHelp(help::DriveMaps); });

    m_grid->setObjectName("DriveMapGrid");
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setColumnWidth(0, 110);
    m_grid->setColumnWidth(1, 300);
    connect(m_grid, &QTableView::doubleClicked, this, guarded([this] { editDriveMap(); }));
    // Edit and Delete work on the current row and do nothing without one, so the first row is
    // selected when the dialog opens.
    if (m_model->rowCount() > 0) {
        m_grid->selectRow(0);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    resize(680, 340);
}

bool DriveMapDialog::runEditDialog(catalogue::DriveMapRecord& record,
                                   const std::function<void(const catalogue::DriveMapRecord&)>& store)
{
    // The dialog is modal and lives on the stack, so store is called only while exec() runs. That
    // is why callers may pass lambdas that refer to their own local variables.
    DriveMapEditDialog edit(this);
    edit.setRecord(record);
    edit.setStore(store);
    if (edit.exec() != QDialog::Accepted) {
        return false;
    }
    // The edits still hold their texts after the dialog has closed. On Cancel the caller's record
    // is left as it was.
    record = edit.record();
    return true;
}

void DriveMapDialog::selectDriveMap(const std::string& name)
{
    // A name that is not found gives -1 and leaves the grid without a new selection.
    const int row = m_model->rowOf(name);
    if (row >= 0) {
        m_grid->selectRow(row);
    }
}

void DriveMapDialog::addDriveMap()
{
    // The empty record makes setRecord() enable every edit, so the whole drive map can be typed
    // in.
    catalogue::DriveMapRecord record;
    if (!runEditDialog(record,
                       [this](const catalogue::DriveMapRecord& r) { catalogue::addDriveMap(m_catalogue, r); })) {
        return;
    }
    m_model->reload();
    selectDriveMap(record.driveMap);
}

void DriveMapDialog::editDriveMap()
{
    // Without a current row this is -1, for which the model returns an empty record, and the
    // command ends at the check below.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    catalogue::DriveMapRecord record = m_model->record(row);
    if (record.driveMap.empty()) {
        return;
    }
    // Copied because runEditDialog() overwrites record with the typed values. The name is the key
    // of the stored record: the callback passes this copy and ignores r.driveMap, so an edit
    // changes the paths but does not rename.
    const std::string name = record.driveMap;
    auto store = [this, &name](const catalogue::DriveMapRecord& r) {
        catalogue::editDriveMap(m_catalogue, name, r.path, r.networkPath);
    };
    if (!runEditDialog(record, store)) {
        return;
    }
    m_model->reload();
    selectDriveMap(name);
}

void DriveMapDialog::deleteDriveMap()
{
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
    const std::string name = m_model->record(row).driveMap;
    if (name.empty()) {
        return;
    }
    // Checked before the question, so the user is not asked to confirm a deletion that would then
    // be refused.
    if (m_catalogue.driveMapHasFolders(name)) {
        throw Error(kInUseMessage);
    }
    if (prompts().askDestructive(kDeleteQuestion, "Drive map: " + qs(name)) != Answer::Yes) {
        return;
    }
    catalogue::deleteDriveMap(m_catalogue, name);
    m_model->reload();
    // The row number was taken before the reload, so it now points to the entry that followed the
    // deleted one. If the last of three rows went (row 2), min(2, 1) selects row 1, the new last
    // row. An emptied table gives -1, which is no row.
    m_grid->selectRow(std::min(row, m_model->rowCount() - 1));
}

} // namespace kiv::gui
