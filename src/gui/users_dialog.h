#pragma once

// "KIV Users", the users maintenance dialog: a navigator, "Save", "Discard" and "Help" (help context 21)
// over a grid of the users table with the columns UserID, UserName, Security (pick list "Admin",
// "User"), Email and Date (read-only).
//
// The dialog holds no transaction while it is open: the grid's changes are staged in memory (each is
// tried in a short transaction that is rolled back, so the users table's refusals show at once).
// "Save" applies every staged change in one short transaction and closes with OK; a refusal there
// rolls everything back and keeps the dialog open with its changes. "Discard" asks "Discard all
// changes?" and closes with Abort; closing in any way drops what "Save" did not apply.

#include "gui/staged_grid_dialog.h"
#include "gui/staged_table_model.h"

#include <string>

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class DataGrid;
class TableNavigator;

// The users table as an editable grid whose changes are staged until applyStaged(). UserID is typed
// only in a new row; the catalogue stores it in capitals and fills an empty Date with today. Deleting
// one's own record is refused ("You cannot delete your own record", letter case ignored), and so is
// removing or demoting the last Admin.
class UsersModel : public StagedTableModel
{
    Q_OBJECT

  public:
    UsersModel(catalogue::Store& catalogue, std::string currentUserId, QObject* parent = nullptr);

  protected:
    QList<QStringList> readRows() override;
    QStringList write(const Change& change) override;
    bool isCellEditable(int column, bool inserting) const override;
    QStringList blankRow() const override;

  private:
    QStringList storedRow(const std::string& userId) const;

    std::string m_currentUserId;
};

class UsersDialog : public StagedGridDialog
{
    Q_OBJECT

  public:
    // catalogue must outlive the dialog; currentUserId is the user running the program.
    UsersDialog(catalogue::Store& catalogue, const std::string& currentUserId, QWidget* parent = nullptr);
    ~UsersDialog() override;

    DataGrid* grid() const { return m_grid; }
    TableNavigator* navigator() const { return m_navigator; }
    UsersModel* model() const { return m_model; }

  private:
    UsersModel* m_model;
    DataGrid* m_grid;
    TableNavigator* m_navigator;
};

} // namespace kiv::gui
