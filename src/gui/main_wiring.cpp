#include "gui/main_wiring.h"

#include "gui/catalogue_browser.h"
#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/document_commands.h"
#include "gui/main_window.h"
#include "gui/populate_dialog.h"
#include "population/population_inputs.h"

namespace kiv::gui {

void wireMainWindow(const CommandContext& context)
{
    MainWindow& window = context.window;
    CatalogueSession& session = context.session;
    CatalogueBrowser& browser = context.browser;

    bindCatalogueCommands(window, session);
    bindDocumentCommands(context);

    browser.setIncludeHiddenFiles(population::includeHiddenFiles(session.settingsFile()));
    // "Add folder" and "Re-populate" open the population dialog at the chosen folder; the tree is shown
    // again after a run, also an aborted one.
    browser.setPopulationDialog([&window, &session](const PopulationRequest& request) {
        auto inputs = populationInputs(window.presenter().state(), session, request.driveMap, request.rootPath,
                                       request.startPath);
        return PopulateDialog::mayHaveChanged(runPopulateDialog(window, session, inputs));
    });
}

} // namespace kiv::gui
