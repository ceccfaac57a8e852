/*
 * Opens the document search dialog with callbacks into the main window's other parts. The dialog
 * does not know the browser or the file list: it gets functions for editing, sending and saving in
 * its setup, and these work while the dialog runs modally in this call.
 */
#include "gui/document_search_commands.h"

#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/file_list_commands.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/save_search_prompt.h"

#include <utility>

namespace kiv::gui {

int runDocumentSearchDialog(const CommandContext& context, DocumentSearchMode mode,
                            const DocumentSearchPreparer& prepare)
{
    const MainState& state = context.window.presenter().state();
    DocumentSearchSetup setup;
    setup.mode = mode;
    setup.userId = state.userId;
    setup.settings = state.settings;
    setup.networkPaths = state.networkPaths;
    CatalogueBrowser& browser = context.browser;
    setup.editor = [&browser](const DocumentEditRequest& request) { return browser.openDocumentEditor(request); };
    // Holds pointers only and is copied into both send callbacks.
    const DocumentCommandTarget target{&context.window, &context.session.catalogue(), &context.browser};
    setup.sendToFolder = [target](const std::vector<catalogue::DocumentKey>& keys) {
        sendDocumentsToFolder(target, keys);
    };
    setup.sendAsEmail = [target](const std::vector<catalogue::DocumentKey>& keys) {
        sendDocumentsAsEmail(target, keys);
    };
    setup.saveSearch = searchSaver(context.session.catalogue(), state.userId);
    DocumentSearchDialog dialog(context.session.catalogue(), std::move(setup), &context.window);
    // The dialog is fully built here but not yet executing, so fields can be filled in first.
    if (prepare) {
        prepare(dialog);
    }
    return context.window.execDialog(dialog);
}

void bindDocumentSearchCommands(const CommandContext& context)
{
    MainPresenter& presenter = context.window.presenter();
    // The handler keeps its own copy of context and builds a new dialog on each call, so no
    // results carry over from one opening to the next.
    presenter.setHandler("DocFullTextSearch",
                         [context] { runDocumentSearchDialog(context, DocumentSearchMode::FullText); });
    presenter.setHandler("DocMetadataSearch",
                         [context] { runDocumentSearchDialog(context, DocumentSearchMode::Metadata); });
}

} // namespace kiv::gui
