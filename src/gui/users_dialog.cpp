#include "gui/users_dialog.h"

#include "catalogue/catalogue.h"
#include "gui/data_grid.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/tool_buttons.h"
#include "util/error.h"
#include "util/help.h"

#include <QHeaderView>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

enum Column { UserIdColumn, UserNameColumn, SecurityColumn, EmailColumn, DateColumn };

QStringList rowOf(const catalogue::UserRecord& u)
{
    return {qs(u.userId), qs(u.userName), qs(u.security), qs(u.email),
            u.date.isZero() ? QString() : qs(u.date.toIso().substr(0, 10))};
}

} // namespace

// ---- UsersModel ------------------------------------------------------------------------------------

UsersModel::UsersModel(catalogue::Catalogue& catalogue, std::string currentUserId, QObject* parent)
    : EditableTableModel({"UserID", "UserName", "Security", "Email", "Date"}, parent), m_catalogue(catalogue),
      m_currentUserId(std::move(currentUserId))
{
    load();
}

QList<QStringList> UsersModel::loadRows()
{
    QList<QStringList> rows;
    for (const auto& u : m_catalogue.users()) {
        rows.append(rowOf(u));
    }
    return rows;
}

QStringList UsersModel::storedRow(const std::string& userId) const
{
    auto u = m_catalogue.findUser(userId);
    if (!u) {
        throw Error("User " + userId + " not found");
    }
    return rowOf(*u);
}

QStringList UsersModel::storeInsert(const QStringList& row)
{
    catalogue::UserRecord u;
    u.userId = row.value(UserIdColumn).toStdString();
    u.userName = row.value(UserNameColumn).toStdString();
    u.security = row.value(SecurityColumn).toStdString();
    u.email = row.value(EmailColumn).toStdString();
    m_catalogue.insertUser(u);
    return storedRow(u.userId);
}

QStringList UsersModel::storeUpdate(const QStringList& old, const QStringList& row)
{
    // The fields the grid does not show keep their stored values.
    auto u = m_catalogue.findUser(old.value(UserIdColumn).toStdString());
    if (!u) {
        throw Error("User " + old.value(UserIdColumn).toStdString() + " not found");
    }
    u->userName = row.value(UserNameColumn).toStdString();
    u->security = row.value(SecurityColumn).toStdString();
    u->email = row.value(EmailColumn).toStdString();
    m_catalogue.updateUser(*u);
    return storedRow(u->userId);
}

void UsersModel::storeDelete(const QStringList& row)
{
    m_catalogue.deleteUser(row.value(UserIdColumn).toStdString(), m_currentUserId);
}

bool UsersModel::isCellEditable(int column, bool inserting) const
{
    if (column == DateColumn) {
        return false;
    }
    return column != UserIdColumn || inserting;
}

QStringList UsersModel::blankRow() const
{
    return {QString(), QString(), QString("User"), QString(), QString()};
}

// ---- UsersDialog -----------------------------------------------------------------------------------

UsersDialog::UsersDialog(catalogue::Catalogue& catalogue, const std::string& currentUserId, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_model(new UsersModel(catalogue, currentUserId, this)),
      m_grid(new DataGrid)
{
    setObjectName("UsersFm");
    setWindowTitle("KIV Users");
    setModal(true);
    installHelpKey(this, help::Users);

    m_grid->setObjectName("UsersGrid");
    m_grid->setEditableModel(m_model);
    m_grid->setPickList(SecurityColumn, {"Admin", "User"});
    m_grid->setColumnWidth(UserIdColumn, 120);
    m_grid->setColumnWidth(UserNameColumn, 200);
    m_grid->setColumnWidth(SecurityColumn, 80);
    m_grid->setColumnWidth(EmailColumn, 220);

    auto* bar = makeDialogToolBar(this);
    m_navigator = new TableNavigator(m_grid, bar);
    bar->addWidget(m_navigator);
    bar->addSeparator();
    auto* saveButton =
        addToolButton(bar, "SaveBtn", "Save", style()->standardIcon(QStyle::SP_DialogSaveButton), "Save all changes");
    auto* discardButton = addToolButton(bar, "DiscardBtn", "Discard",
                                        style()->standardIcon(QStyle::SP_DialogDiscardButton), "Discard all changes");
    auto* helpButton =
        addToolButton(bar, "HelpBtn", "Help", style()->standardIcon(QStyle::SP_MessageBoxQuestion), "Help");
    connect(saveButton, &QToolButton::clicked, this, guarded([this] { save(); }));
    connect(discardButton, &QToolButton::clicked, this, guarded([this] { discard(); }));
    connect(helpButton, &QToolButton::clicked, this, [] { HelpWindow::showHelp(help::Users); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(m_grid, 1);
    resize(760, 380);
}

UsersDialog::~UsersDialog()
{
    endTransaction();
}

void UsersDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        // Once per showing of the dialog, not each time it becomes active again.
        m_started = true;
        runGuarded([this] {
            m_catalogue.beginTransaction();
            m_ownsTransaction = true;
            m_model->refresh();
        });
    }
}

void UsersDialog::endTransaction()
{
    if (m_ownsTransaction) {
        m_ownsTransaction = false;
        m_catalogue.rollback();
    }
}

void UsersDialog::save()
{
    m_grid->commitPendingEditor();
    m_model->post();
    if (m_ownsTransaction) {
        m_ownsTransaction = false;
        m_catalogue.commit();
    }
    accept();
}

void UsersDialog::discard()
{
    if (prompts().askYesNo(kDiscardQuestion) == Answer::Yes) {
        done(Aborted);
    }
}

void UsersDialog::done(int result)
{
    // However the dialog closes, what "Save" did not commit is rolled back.
    endTransaction();
    m_started = false;
    QDialog::done(result);
}

} // namespace kiv::gui
