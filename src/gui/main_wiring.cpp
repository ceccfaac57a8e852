/*
 * Connects the main window's commands to the catalogue session and browser, then brings the window
 * up. Wiring comes first, so handlers and the hidden-files choice are in place before
 * startMainWindow starts the browser. Both steps work on the same CommandContext, whose references
 * they use without owning them.
 */
#include "gui/main_wiring.h"

#include "gui/archive_commands.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/document_commands.h"
#include "gui/document_search_commands.h"
#include "gui/error_handler.h"
#include "gui/folder_search_commands.h"
#include "gui/main_window.h"
#include "gui/saved_search_commands.h"
#include "gui/status_commands.h"
#include "gui/thumbnail_commands.h"
#include "gui/type_config_commands.h"
#include "population/population_inputs.h"

#include <QGuiApplication>
#include <QScreen>

namespace kiv::gui {

void wireMainWindow(const CommandContext& context)
{
    MainWindow& window = context.window;
    CatalogueSession& session = context.session;
    CatalogueBrowser& browser = context.browser;

    bindCatalogueCommands(window, session);
    bindArchiveCommands(context);
    bindDocumentCommands(context);
    bindStatusCommands(context);
    bindThumbnailCommands(context);
    bindTypeConfigCommands(context);
    bindFolderSearchCommands(context);
    bindDocumentSearchCommands(context);
    bindSavedSearchCommands(context);

    browser.setIncludeHiddenFiles(population::includeHiddenFiles(session.settingsFile()));
}

bool startMainWindow(const CommandContext& context)
{
    MainWindow& window = context.window;
    // activate() has already shown the refusal and emitted userRefused(), so nothing more is
    // reported here.
    if (!window.activate()) {
        return false;
    }
    // The result doesn't depend on this step: true means only that the user was admitted.
    runGuarded([&] { context.browser.start(); });
    // Without a window manager (a bare X server) maximising does nothing: start at screen size.
    if (auto* screen = QGuiApplication::primaryScreen()) {
        // availableGeometry() leaves out task bars and docks.
        window.resize(screen->availableGeometry().size());
    }
    window.showMaximized();
    return true;
}

} // namespace kiv::gui
