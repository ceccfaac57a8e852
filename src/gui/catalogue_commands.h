#pragma once

// The main window's commands whose dialogs work on the catalogue's own tables: "Drive mapping",
// "User options", "Users maintenance" and "Robot activity log". Each runs its dialog through
// MainWindow::execDialog, so the activation steps follow when it closes.

namespace kiv::gui {

class CatalogueSession;
class MainWindow;

// Sets the handlers of those commands on the window's presenter. window and session must outlive the
// handlers.
void bindCatalogueCommands(MainWindow& window, CatalogueSession& session);

// "User options": the options dialog over a copy of the settings. After Save the window takes the copy
// and reloads the excluded extensions; in every case PollingInterval is written to the settings file at
// once (unless the activation after the dialog refused the user).
void runUserOptions(MainWindow& window, CatalogueSession& session);

} // namespace kiv::gui
