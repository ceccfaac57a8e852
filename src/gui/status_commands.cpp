/*
 * Connects three menu commands to one modal list dialog that differs only in the status kind. Each
 * handler calls runStatusDialog(), which gathers the dialog's setup from the window's state at
 * that moment, so a change of user or settings since binding is picked up.
 */
#include "gui/status_commands.h"

#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/main_window.h"
#include "gui/status_dialog.h"

#include <utility>

namespace kiv::gui {

int runStatusDialog(const CommandContext& context, search::StatusKind kind)
{
    const MainState& state = context.window.presenter().state();
    StatusDialogSetup setup;
    setup.kind = kind;
    setup.userId = state.userId;
    setup.settings = state.settings;
    setup.networkPaths = state.networkPaths;
    CatalogueBrowser& browser = context.browser;
    // The lambda refers to the browser itself, not to the local name, and is needed only while the
    // dialog below exists.
    setup.editor = [&browser](const DocumentEditRequest& request) { return browser.openDocumentEditor(request); };
    StatusDialog dialog(context.session.catalogue(), std::move(setup), &context.window);
    return context.window.execDialog(dialog);
}

void bindStatusCommands(const CommandContext& context)
{
    MainPresenter& presenter = context.window.presenter();
    const std::pair<const char*, search::StatusKind> commands[] = {{"StatusUnchecked", search::StatusKind::Unchecked},
                                                                   {"StatusRescan", search::StatusKind::Rescan},
                                                                   {"StatusChecked", search::StatusKind::Checked}};
    for (const auto& command : commands) {
        const search::StatusKind kind = command.second;
        // The handler outlives this function, so it captures copies of kind and context, not
        // references to the local array or the parameter.
        presenter.setHandler(command.first, [context, kind] { runStatusDialog(context, kind); });
    }
}

} // namespace kiv::gui
