#pragma once

// The application's top-level error handling: a failing command shows its message in an error box
// and ends; the window stays usable.

#include <QApplication>
#include <functional>
#include <utility>

namespace kiv::gui {

// Runs command. When it throws kiv::Error (or another std::exception), the message is shown in an
// error box through prompts() and the command ends there. Returns true when the command ran to its end.
bool runGuarded(const std::function<void()>& command);

// Wraps a slot so that a failure is shown rather than thrown into the event loop:
// connect(button, &QPushButton::clicked, this, guarded([this] { save(); }));
template <typename F> auto guarded(F command)
{
    return [command = std::move(command)](auto&&...) { runGuarded(command); };
}

// The hourglass while a long step runs; the cursor is restored however the step ends.
class BusyCursor
{
  public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The application object. Its notify() is the last net: an exception that escapes an event handler is
// shown in an error box instead of ending the program. Commands should still use runGuarded().
class Application : public QApplication
{
    Q_OBJECT

  public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace kiv::gui
