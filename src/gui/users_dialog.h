#pragma once

// "KIV Users", the users maintenance dialog: a navigator, "Save", "Discard" and "Help" (help context 21)
// over a grid of the users table with the columns UserID, UserName, Security (pick list "Admin",
// "User"), Email and Date (read-only).
//
// From its first showing the dialog holds a transaction: "Save" commits every change and closes with
// OK; "Discard" asks "Discard all changes?" and closes with Abort; closing in any way rolls back what
// "Save" did not commit.

#include "gui/editable_table_model.h"

#include <QDialog>
#include <string>

namespace kiv::catalogue {
class Catalogue;
}

namespace kiv::gui {

class DataGrid;
class TableNavigator;

// The users table as an editable grid. UserID is typed only in a new row; the catalogue stores it in
// capitals and fills an empty Date with today. Deleting one's own record is refused ("You cannot
// delete your own record", letter case ignored), and so is removing or demoting the last Admin.
class UsersModel : public EditableTableModel
{
    Q_OBJECT

  public:
    UsersModel(catalogue::Catalogue& catalogue, std::string currentUserId, QObject* parent = nullptr);

  protected:
    QList<QStringList> loadRows() override;
    QStringList storeInsert(const QStringList& row) override;
    QStringList storeUpdate(const QStringList& old, const QStringList& row) override;
    void storeDelete(const QStringList& row) override;
    bool isCellEditable(int column, bool inserting) const override;
    QStringList blankRow() const override;

  private:
    QStringList storedRow(const std::string& userId) const;

    catalogue::Catalogue& m_catalogue;
    std::string m_currentUserId;
};

class UsersDialog : public QDialog
{
    Q_OBJECT

  public:
    // The result of "Discard".
    static constexpr int Aborted = 3;
    static constexpr const char* kDiscardQuestion = "Discard all changes?";

    // catalogue must outlive the dialog; currentUserId is the user running the program.
    UsersDialog(catalogue::Catalogue& catalogue, const std::string& currentUserId, QWidget* parent = nullptr);
    ~UsersDialog() override;

    // "Save": posts a pending row (a refusal is thrown, the dialog stays open), commits, closes with OK.
    void save();
    // "Discard": asks, and on Yes closes with Aborted.
    void discard();

    DataGrid* grid() const { return m_grid; }
    TableNavigator* navigator() const { return m_navigator; }
    UsersModel* model() const { return m_model; }

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void endTransaction();

    catalogue::Catalogue& m_catalogue;
    UsersModel* m_model;
    DataGrid* m_grid;
    TableNavigator* m_navigator;
    bool m_started = false;
    bool m_ownsTransaction = false;
};

} // namespace kiv::gui
