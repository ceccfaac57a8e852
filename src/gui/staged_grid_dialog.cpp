/*
 * Ties a dialog's life to the staged changes of one table model: they are dropped when it is
 * shown, written by save(), and dropped again on any other way out. Every exit passes through
 * done(), which looks at the result code to decide. A derived dialog must call setStagedGrid()
 * before it is shown or closed, because the model is used without a null check.
 */
#include "gui/staged_grid_dialog.h"

#include "gui/data_grid.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/prompts.h"
#include "gui/staged_table_model.h"
#include "gui/tool_buttons.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace kiv::gui {

StagedGridDialog::StagedGridDialog(QWidget* parent) : QDialog(parent)
{
}

void StagedGridDialog::setStagedGrid(DataGrid* grid, StagedTableModel* model)
{
    m_stagedGrid = grid;
    m_stagedModel = model;
}

QDialogButtonBox* StagedGridDialog::makeSaveDiscardRow(int helpContext)
{
    // Save, Discard and Help in the desktop's button row at the bottom.
    auto* row = new QDialogButtonBox;
    row->setObjectName("ButtonRow");
    auto* saveButton = addRowButton(row, QDialogButtonBox::Save, "SaveBtn", "&Save", "Save all changes");
    auto* discardButton = addRowButton(row, QDialogButtonBox::Discard, "DiscardBtn", "&Discard", "Discard all changes");
    auto* helpButton = addRowButton(row, QDialogButtonBox::Help, "HelpBtn", "&Help", "Help");
    connect(saveButton, &QPushButton::clicked, this, guarded([this] { save(); }));
    connect(discardButton, &QPushButton::clicked, this, guarded([this] { discard(); }));
    connect(helpButton, &QPushButton::clicked, this, [helpContext] { HelpWindow::showHelp(helpContext); });
    return row;
}

void StagedGridDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag is cleared in done(), so a dialog object that is run a second time starts again
    // without staged changes.
    if (!m_started) {
        // Once per showing of the dialog, not each time it becomes active again.
        m_started = true;
        runGuarded([this] { m_stagedModel->dropStaged(); });
    }
}

void StagedGridDialog::save()
{
    // The order matters: the open cell editor's text goes into the row, the row is posted and
    // becomes a staged change, and only then is everything written. An exception in any step skips
    // accept().
    m_stagedGrid->commitPendingEditor();
    m_stagedModel->post();
    m_stagedModel->applyStaged();
    accept();
}

void StagedGridDialog::discard()
{
    if (prompts().askYesNo(kDiscardQuestion) == Answer::Yes) {
        // Aborted is 3 and so differs from Accepted, which makes done() drop the changes; a No
        // leaves everything as it was.
        done(Aborted);
    }
}

void StagedGridDialog::done(int result)
{
    // However the dialog closes, what "Save" did not apply is dropped.
    if (result != QDialog::Accepted) {
        m_stagedModel->dropStaged();
    }
    m_started = false;
    QDialog::done(result);
}

} // namespace kiv::gui
