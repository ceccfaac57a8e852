/*
 * Opens the thumbnail viewer from the main window's command and lends it the window's population
 * dialog through a callback, so the viewer itself needs no knowledge of the main window.
 */
#include "gui/thumbnail_commands.h"

#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/main_window.h"
#include "gui/thumbnail_viewer.h"

namespace kiv::gui {

int runThumbnailViewer(const CommandContext& context)
{
    MainWindow& window = context.window;
    CatalogueSession& session = context.session;
    const MainState& state = window.presenter().state();
    ThumbnailViewerSetup setup;
    setup.settings = state.settings;
    setup.networkPaths = state.networkPaths;
    // Captures references, which hold because the viewer that stores the callback is a local of
    // this function.
    setup.update = [&window, &session](const std::string& driveMap, const std::string& root,
                                       const std::string& folderPath) {
        // The state is read again at the time of the update, as it may differ from what it was
        // when the viewer opened.
        const MainState& now = window.presenter().state();
        runPopulateDialog(window, session, populationInputs(now, session, driveMap, root, folderPath, true));
    };
    ThumbnailViewer viewer(session.catalogue(), std::move(setup), &window);
    return window.execDialog(viewer);
}

void bindThumbnailCommands(const CommandContext& context)
{
    context.window.presenter().setHandler("ThumbnailImages", [context] { runThumbnailViewer(context); });
}

} // namespace kiv::gui
