#pragma once

// "Saved searches": the searches saved in the catalogue (name, kind, who saved it last and when)
// with "Run", "Rename…", "Delete" and "Close". Renaming and deleting go through the core's rules
// (another user's search needs Admin), whose refusals show in the error box; "Run" ends the dialog
// with the chosen name for the caller to open.

#include "catalogue/store.h"

#include <QDialog>
#include <string>

class QPushButton;
class QTreeWidget;

namespace kiv::gui {

class SavedSearchesDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kDeleteQuestion = "Delete the saved search?";
    static constexpr const char* kRenameTitle = "Rename saved search";
    static constexpr const char* kRenameLabel = "New name";
    enum Column { ColName, ColKind, ColUser, ColDate, ColumnCount };

    // store must outlive the dialog; userId is the user running the program (checked by the core
    // at each change). The list is read at once.
    SavedSearchesDialog(catalogue::Store& store, std::string userId, QWidget* parent = nullptr);

    // Reads the list again, keeping the selected name selected when it is still there.
    void refresh();
    // The listed rows and a cell as shown.
    int rowCount() const;
    QString cell(int row, int column) const;
    void selectRow(int row);
    // The selected saved search's name; empty when none is selected.
    std::string selectedName() const;

    // "Run": ends the dialog with OK and chosenName() the selected search.
    void runSelected();
    // "Rename…": asks the new name (the old one filled in), then renames through the core.
    void renameSelected();
    // "Delete": asks kDeleteQuestion (No is the default), then deletes through the core.
    void deleteSelected();
    const std::string& chosenName() const { return m_chosen; }

  private:
    void updateButtons();
    void selectName(const std::string& name);

    catalogue::Store& m_store;
    std::string m_userId;
    std::string m_chosen;
    QTreeWidget* m_list;
    QPushButton* m_run;
    QPushButton* m_rename;
    QPushButton* m_delete;
};

} // namespace kiv::gui
