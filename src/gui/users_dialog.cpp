/*
 * Shows the catalogue's users as rows of text in a grid and turns edited rows back into user
 * records. The model reads rows through rowOf(), and write() takes one staged change, passes it to
 * the catalogue and reads the stored record back through the same function. Rows are plain string
 * lists addressed by Column, so both directions depend on one shared order. The dialog creates the
 * model first, since the grid and the Save and Discard handling are attached to it.
 */
#include "gui/users_dialog.h"

#include "catalogue/store.h"
#include "catalogue/users.h"
#include "gui/data_grid.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/error.h"
#include "util/help.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// The values index the cells of a row, so their order must match the header texts given to
// StagedTableModel, the list built in rowOf() and the one in blankRow().
enum Column { UserIdColumn, UserNameColumn, SecurityColumn, EmailColumn, DateColumn, DisabledColumn };

// The Disabled column's texts: a disabled user is refused at start-up.
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

// A zero date gives an empty cell; otherwise the first ten characters of the ISO text are kept, so
// a text starting "2024-03-05" shows just that day.
QStringList rowOf(const catalogue::UserRecord& u)
{
    return {qs(u.userId),
            qs(u.userName),
            qs(u.security),
            qs(u.email),
            u.date.isZero() ? QString() : qs(u.date.toIso().substr(0, 10)),
            u.disabled ? kYes : kNo};
}

} // namespace

// ---- UsersModel ------------------------------------------------------------------------------------

UsersModel::UsersModel(catalogue::Store& catalogue, std::string currentUserId, QObject* parent)
    : StagedTableModel(catalogue, {"UserID", "UserName", "Security", "Email", "Date", "Disabled"}, parent),
      m_currentUserId(std::move(currentUserId))
{
    // Loading waits for this constructor's body because a virtual call made from the base
    // constructor would not reach the readRows() defined here.
    load();
}

QList<QStringList> UsersModel::readRows()
{
    QList<QStringList> rows;
    for (const auto& u : catalogue().users()) {
        rows.append(rowOf(u));
    }
    return rows;
}

QStringList UsersModel::storedRow(const std::string& userId) const
{
    auto u = catalogue().findUser(userId);
    if (!u) {
        throw Error("User " + userId + " not found");
    }
    return rowOf(*u);
}

// Insert and Update return the row as read back from the catalogue, not as typed, so values the
// catalogue fills in or changes reach the grid. Delete has no row left and returns an empty list.
QStringList UsersModel::write(const Change& change)
{
    switch (change.kind) {
    case Change::Kind::Insert: {
        catalogue::UserRecord u;
        u.userId = toStd(change.row.value(UserIdColumn));
        u.userName = toStd(change.row.value(UserNameColumn));
        u.security = toStd(change.row.value(SecurityColumn));
        u.email = toStd(change.row.value(EmailColumn));
        // Only the exact text of kYes disables a user; an empty or different text counts as not
        // disabled.
        u.disabled = change.row.value(DisabledColumn) == kYes;
        catalogue::addUser(catalogue(), u);
        return storedRow(u.userId);
    }
    case Change::Kind::Update: {
        // The fields the grid does not show keep their stored values.
        auto u = catalogue().findUser(toStd(change.old.value(UserIdColumn)));
        // The record is looked up afresh by its old UserID and may be gone by now, so a missing
        // one is an error, not a new user.
        if (!u) {
            throw Error("User " + toStd(change.old.value(UserIdColumn)) + " not found");
        }
        u->userName = toStd(change.row.value(UserNameColumn));
        u->security = toStd(change.row.value(SecurityColumn));
        u->email = toStd(change.row.value(EmailColumn));
        u->disabled = change.row.value(DisabledColumn) == kYes;
        catalogue::editUser(catalogue(), *u, m_currentUserId);
        return storedRow(u->userId);
    }
    case Change::Kind::Delete:
        catalogue::deleteUser(catalogue(), toStd(change.old.value(UserIdColumn)), m_currentUserId);
        break;
    }
    return {};
}

// An existing UserID is the key by which write() finds the record, so it stays fixed: UserIdColumn
// gives true while inserting and false afterwards.
bool UsersModel::isCellEditable(int column, bool inserting) const
{
    if (column == DateColumn) {
        return false;
    }
    return column != UserIdColumn || inserting;
}

QStringList UsersModel::blankRow() const
{
    // The Security text must be one of the pick list's entries; a new user starts without Admin
    // rights unless that is chosen.
    return {QString(), QString(), QString("User"), QString(), QString(), kNo};
}

// ---- UsersDialog -----------------------------------------------------------------------------------

UsersDialog::UsersDialog(catalogue::Store& catalogue, const std::string& currentUserId, QWidget* parent)
    : StagedGridDialog(parent), m_model(new UsersModel(catalogue, currentUserId, this)), m_grid(new DataGrid)
{
    setObjectName("UsersFm");
    setWindowTitle("KIV Users");
    setModal(true);
    installHelpKey(this, help::Users);

    m_grid->setObjectName("UsersGrid");
    m_grid->setEditableModel(m_model);
    m_grid->setPickList(SecurityColumn, {"Admin", "User"});
    // The list offers the same constants that write() compares with, so a picked value is always
    // recognised.
    m_grid->setPickList(DisabledColumn, {kNo, kYes});
    m_grid->setColumnWidth(UserIdColumn, 120);
    m_grid->setColumnWidth(UserNameColumn, 200);
    m_grid->setColumnWidth(SecurityColumn, 80);
    m_grid->setColumnWidth(EmailColumn, 220);
    m_grid->setColumnWidth(DateColumn, 100);
    m_grid->setColumnWidth(DisabledColumn, 80);

    auto* bar = makeDialogToolBar(this);
    m_navigator = new TableNavigator(m_grid, bar);
    bar->addWidget(m_navigator);
    setStagedGrid(m_grid, m_model);
    auto* row = makeSaveDiscardRow(help::Users);

    // The grid was created without a parent; adding it to this layout makes the dialog its owner.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    layout->addWidget(row);
    resize(880, 400);
}

UsersDialog::~UsersDialog() = default;

} // namespace kiv::gui
