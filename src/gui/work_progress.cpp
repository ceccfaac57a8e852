#include "gui/work_progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <limits>

namespace kiv::gui {

namespace {

constexpr int kShowAfterMs = 500;
constexpr int kEventsEveryMs = 50;

WorkProgress::StepObserver& observer()
{
    static WorkProgress::StepObserver o;
    return o;
}

// QProgressDialog counts in int: large counts are scaled to a per-mille meter.
int scaled(int64_t value, int64_t count)
{
    if (count <= std::numeric_limits<int>::max()) {
        return static_cast<int>(value);
    }
    return static_cast<int>(value * 1000 / count);
}

} // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& label)
    : m_dialog(std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, parent))
{
    m_dialog->setWindowTitle(QStringLiteral("WynKiv"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(420);
    // The dialog shows itself on the first step after the delay, never at once.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->reset();
    QObject::connect(m_dialog.get(), &QProgressDialog::canceled, m_dialog.get(), [this] { m_cancelled = true; });
    m_clock.start();
    m_sinceEvents.start();
}

WorkProgress::~WorkProgress()
{
    finish();
}

population::WorkHooks WorkProgress::hooks()
{
    population::WorkHooks h;
    h.progress = [this](int64_t done, int64_t count) { step(done, count); };
    h.cancelled = [this] { return m_cancelled; };
    return h;
}

void WorkProgress::cancel()
{
    m_cancelled = true;
}

bool WorkProgress::wasShown() const
{
    return m_dialog && m_dialog->isVisible();
}

void WorkProgress::finish()
{
    if (m_dialog) {
        m_dialog->hide();
    }
}

void WorkProgress::setStepObserver(StepObserver o)
{
    observer() = std::move(o);
}

void WorkProgress::step(int64_t done, int64_t count)
{
    if (observer()) {
        observer()(*this, done, count);
    }
    if (!m_dialog->isVisible() && m_clock.elapsed() >= kShowAfterMs && !m_cancelled) {
        m_dialog->show();
    }
    if (m_dialog->isVisible()) {
        const int max = count > std::numeric_limits<int>::max() ? 1000 : static_cast<int>(count);
        if (m_dialog->maximum() != max) {
            m_dialog->setRange(0, max);
        }
        m_dialog->setValue(scaled(done, count));
    }
    if (m_sinceEvents.elapsed() >= kEventsEveryMs) {
        // Until the modal dialog is up, the window repaints but takes no input: a click must not
        // start another command in the middle of this one.
        QCoreApplication::processEvents(m_dialog->isVisible() ? QEventLoop::AllEvents
                                                              : QEventLoop::ExcludeUserInputEvents);
        m_sinceEvents.restart();
    }
}

} // namespace kiv::gui
