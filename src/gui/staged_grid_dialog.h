#pragma once

// StagedGridDialog: the frame of the maintenance dialogs whose grid changes are staged in memory
// (StagedTableModel) while the dialog is open. "Save" applies every staged change in one short
// transaction and closes with OK; a refusal there keeps the dialog open with its changes. "Discard"
// asks "Discard all changes?" and closes with Aborted; closing in any way drops what "Save" did not
// apply.

#include <QDialog>

class QDialogButtonBox;

namespace kiv::gui {

class DataGrid;
class StagedTableModel;

class StagedGridDialog : public QDialog
{
    Q_OBJECT

  public:
    // The result of "Discard".
    static constexpr int Aborted = 3;
    static constexpr const char* kDiscardQuestion = "Discard all changes?";

    // "Save": posts a pending row and applies the staged changes in one transaction (a refusal is
    // thrown and the dialog stays open with its changes), then closes with OK.
    void save();
    // "Discard": asks, and on Yes closes with Aborted.
    void discard();

    void done(int result) override;

  protected:
    explicit StagedGridDialog(QWidget* parent = nullptr);

    // The grid and its model that Save and Discard act on; both must live as long as the dialog.
    void setStagedGrid(DataGrid* grid, StagedTableModel* model);
    // The bottom row with "Save", "Discard" and "Help" (opening helpContext), connected; owned by
    // the caller's layout.
    QDialogButtonBox* makeSaveDiscardRow(int helpContext);

    void showEvent(QShowEvent* event) override;

  private:
    DataGrid* m_stagedGrid = nullptr;
    StagedTableModel* m_stagedModel = nullptr;
    bool m_started = false;
};

} // namespace kiv::gui
