/*
 * Connects two search commands to one modal window and carries its outcome back to the browser.
 * The short overload only unpacks the context; the long one copies what the window needs from the
 * presenter's state, runs it, and moves the browser after an accepted choice.
 */
#include "gui/folder_search_commands.h"

#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/doc_meta_dialog.h"
#include "gui/folder_search_dialog.h"
#include "gui/main_window.h"
#include "gui/save_search_prompt.h"

#include <QApplication>
#include <utility>

namespace kiv::gui {

int runFolderSearchDialog(const CommandContext& context, bool fullText, const FolderSearchPreparer& prepare)
{
    return runFolderSearchDialog(context.window, context.session.catalogue(), context.browser, fullText, prepare);
}

int runFolderSearchDialog(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser, bool fullText,
                          const FolderSearchPreparer& prepare)
{
    const MainState& state = window.presenter().state();
    FolderSearchSetup setup;
    setup.fullText = fullText;
    setup.userId = state.userId;
    setup.settings = state.settings;
    setup.networkPaths = state.networkPaths;
    setup.privateDir = state.privateDir;
    // "Metadata" shows the document's metadata read-only, over the search window.
    setup.viewMetadata = [&catalogue, &window](const DocumentEditRequest& request) {
        // Parented to the active modal window, normally the search dialog itself, so it opens
        // above it. The dialog holding this callback is local to the function, so the captured
        // references outlast it.
        DocMetaDialog dialog(catalogue, request, true, QApplication::activeModalWidget());
        window.execDialog(dialog);
    };
    setup.saveSearch = searchSaver(catalogue, state.userId);
    FolderSearchDialog dialog(catalogue, std::move(setup), &window);
    if (prepare) {
        prepare(dialog);
    }
    const int result = window.execDialog(dialog);
    if (result == QDialog::Accepted && dialog.chosenFolder()) {
        browser.gotoFolder(*dialog.chosenFolder());
    }
    return result;
}

void bindFolderSearchCommands(const CommandContext& context)
{
    MainPresenter& presenter = context.window.presenter();
    // The context is captured by copy, so the handler does not depend on the caller's object.
    presenter.setHandler("FolderFullTextSearch", [context] { runFolderSearchDialog(context, true); });
    presenter.setHandler("FolderMetadataSearch", [context] { runFolderSearchDialog(context, false); });
}

} // namespace kiv::gui
