#pragma once

// WorkProgress: the progress dialog of a file command (import, update, clean-up, delete, paste, send,
// writing summary information for a list). The command runs on the user-interface thread; the hooks it
// hands to the core let pending window events through between steps (at most every 50 ms), so the
// window repaints and Cancel can be pressed. The dialog appears only when the work takes longer than
// half a second and is modal to the window; before it appears, input is held back. So no other command
// starts while one runs. Cancel asks the core to stop before its next step; what was done stays.

#include "population/work_hooks.h"

#include <QElapsedTimer>
#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace kiv::gui {

class WorkProgress
{
  public:
    // label: what the work does, such as "Importing files". parent: the window the dialog is modal to.
    WorkProgress(QWidget* parent, const QString& label);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // The hooks to hand to the core command; they refer to this object, which must outlive the command.
    population::WorkHooks hooks();
    // Cancel, as the dialog's button does: the core stops before its next step.
    void cancel();
    bool wasCancelled() const { return m_cancelled; }
    // Whether the dialog has been shown (the work took longer than half a second).
    bool wasShown() const;
    // Closes the dialog; the destructor does the same.
    void finish();

    // Tests watch the steps of every command's progress (and may cancel through it); nullptr ends it.
    using StepObserver = std::function<void(WorkProgress& progress, int64_t done, int64_t count)>;
    static void setStepObserver(StepObserver observer);

  private:
    void step(int64_t done, int64_t count);

    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    QElapsedTimer m_sinceEvents;
    bool m_cancelled = false;
};

} // namespace kiv::gui
