#pragma once

// The wiring of the shipped program: every handler and hook that binds the main window's commands to
// the open catalogue and to the catalogue browser. main() and the tests call the same function, so a
// test over it sees exactly the commands the program binds.

namespace kiv::gui {

class CatalogueBrowser;
class CatalogueSession;
class MainWindow;

// What the main window's commands work on. All three must outlive the handlers bound with it.
struct CommandContext
{
    MainWindow& window;
    CatalogueSession& session;
    CatalogueBrowser& browser;
};

// Binds every command of the catalogue-backed window and the browser's hooks (population dialog,
// hidden-files setting). The browser is not started here.
void wireMainWindow(const CommandContext& context);

// Admits the user (the activation steps), then fills the browser and shows the window maximised. A
// refused user sees the refusal only, before anything of the catalogue is read into the window or
// shown: returns false and the caller ends the program.
bool startMainWindow(const CommandContext& context);

} // namespace kiv::gui
