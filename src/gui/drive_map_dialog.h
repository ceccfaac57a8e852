#pragma once

// The drive map dialogs: "Drive mapping", the list of drive maps with Add, Edit and Delete, and
// "Drive mapping Edit", the form of one drive map. Both are modal and show help context 5.

#include "catalogue/records.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <vector>

class QLineEdit;
class QTableView;
class QToolButton;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

// The DriveMap table as a read-only grid: "Drive", "Path", "Network Path", in key order.
class DriveMapModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit DriveMapModel(const catalogue::Store& catalogue, QObject* parent = nullptr);
    // Reads the table again.
    void reload();
    // The record of row; an empty record for a row out of range.
    catalogue::DriveMapRecord record(int row) const;
    // The row of a drive map (letter case ignored), -1 when none.
    int rowOf(const std::string& driveMap) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    const catalogue::Store& m_catalogue;
    std::vector<catalogue::DriveMapRecord> m_rows;
};

// "Drive mapping Edit": the drive map's name ("Drive", at most 12 characters), "Folder path" and
// "Network path", each path with a browse button. An edit given a value is fixed: a new drive map can be
// typed in whole; when editing, only an empty path can be filled in.
class DriveMapEditDialog : public QDialog
{
    Q_OBJECT

  public:
    explicit DriveMapEditDialog(QWidget* parent = nullptr);

    // Puts the values into the edits; each edit (and its browse button) is enabled only when its value
    // is empty.
    void setRecord(const catalogue::DriveMapRecord& record);
    // The three texts as typed (surrounding blanks removed).
    catalogue::DriveMapRecord record() const;
    // What OK does with the values typed before the dialog closes. When store throws, its message is
    // shown and the dialog stays open with the input as typed. Without one, OK just closes.
    void setStore(std::function<void(const catalogue::DriveMapRecord&)> store) { m_store = std::move(store); }

    void accept() override;

  private:
    std::function<void(const catalogue::DriveMapRecord&)> m_store;
    QLineEdit* m_driveMap;
    QLineEdit* m_folderPath;
    QLineEdit* m_networkPath;
    QToolButton* m_folderButton;
    QToolButton* m_networkButton;
};

// "Drive mapping": the grid of drive maps and the tool bar "Add", "Edit", "Delete", "Close", "Help".
// Changes are stored at once.
class DriveMapDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kInUseMessage = "Drive mapping is in use and cannot be deleted here.";
    static constexpr const char* kDeleteQuestion = "Delete drive mapping?";

    // catalogue must outlive the dialog.
    explicit DriveMapDialog(catalogue::Store& catalogue, QWidget* parent = nullptr);

    QTableView* grid() const { return m_grid; }
    DriveMapModel* model() const { return m_model; }

    // The buttons' work; each throws kiv::Error with the message to show (the buttons show it).
    // "Add": the edit dialog, empty; the drive map typed is stored ("Drive map: %s already defined"
    // for a name in use).
    void addDriveMap();
    // "Edit": the edit dialog with the current row; its paths are stored.
    void editDriveMap();
    // "Delete": refuses a drive map with folder records, then asks "Delete drive mapping?".
    void deleteDriveMap();

  private:
    // Runs the edit dialog with record; store keeps the values typed (a failure keeps the dialog open).
    // True when it closed with OK, with record holding what was stored.
    bool runEditDialog(catalogue::DriveMapRecord& record,
                       const std::function<void(const catalogue::DriveMapRecord&)>& store);
    void selectDriveMap(const std::string& name);

    catalogue::Store& m_catalogue;
    DriveMapModel* m_model;
    QTableView* m_grid;
};

} // namespace kiv::gui
