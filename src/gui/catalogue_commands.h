#pragma once

// The main window's commands whose dialogs work on the catalogue's own tables: "Drive mapping",
// "User options", "Users maintenance" and "Robot activity log". Each runs its dialog through
// MainWindow::execDialog, so the activation steps follow when it closes.

#include "population/archive.h"
#include "population/population_run.h"

#include <string>

namespace kiv::gui {

class CatalogueSession;
class MainWindow;
struct MainState;

// Sets the handlers of those commands on the window's presenter. window and session must outlive the
// handlers.
void bindCatalogueCommands(MainWindow& window, CatalogueSession& session);

// "User options": the options dialog over a copy of the settings. After Save the window takes the copy
// and reloads the excluded extensions; in every case PollingInterval is written to the settings file at
// once (unless the activation after the dialog refused the user).
void runUserOptions(MainWindow& window, CatalogueSession& session);

// The inputs of the population dialog: the drive map, its resolved root and the start folder below it
// as given; RetrieveXmp, the excluded extensions, the network-paths flag, the thumbnail settings and the
// IncludeHiddenFiles setting from the window's state and the settings file.
population::PopulationInputs populationInputs(const MainState& state, const CatalogueSession& session,
                                              const std::string& driveMap = {}, const std::string& root = {},
                                              const std::string& parentFolders = {}, bool thumbnailMode = false);

// The settings of import, update and clean-up, from the same sources as populationInputs: the
// excluded extensions, RetrieveXmp, the thumbnail settings, DeleteAfterImport, the IncludeHiddenFiles
// setting; the locale is the system's.
population::ArchiveSettings archiveSettings(const MainState& state, const CatalogueSession& session);

// Runs the population dialog ("Add folder", "Re-populate", the thumbnail viewer's "Update") through
// execDialog. Returns the dialog's result: QDialog::Accepted, QDialog::Rejected (Cancel) or
// PopulateDialog::Aborted.
int runPopulateDialog(MainWindow& window, CatalogueSession& session, const population::PopulationInputs& inputs);

} // namespace kiv::gui
