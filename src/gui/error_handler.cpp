/*
 * Turns exceptions into error boxes at two levels: runGuarded() around one command, and
 * Application::notify() around the delivery of an event, for whatever a command let through.
 */
#include "gui/error_handler.h"

#include "gui/prompts.h"
#include "util/error.h"

#include <QCursor>
#include <exception>

namespace kiv::gui {

namespace {

void showFailure(const char* message)
{
    prompts().showError(QString::fromUtf8(message));
}

} // namespace

bool runGuarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const Error& e) {
        showFailure(e.what());
    } catch (const std::exception& e) {
        showFailure(e.what());
    }
    return false;
}

BusyCursor::BusyCursor()
{
    // Qt stacks override cursors, so with nested objects the wait cursor stays until the outermost
    // one is destroyed.
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        showFailure(e.what());
    } catch (const std::exception& e) {
        showFailure(e.what());
    }
    // The event counts as not handled.
    return false;
}

} // namespace kiv::gui
