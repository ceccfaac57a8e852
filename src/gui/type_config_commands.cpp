/*
 * Connects the two type configuration commands to one modal dialog, told apart only by the type
 * kind. Each run builds a new dialog on the session's catalogue with the user id current at that
 * moment.
 */
#include "gui/type_config_commands.h"

#include "gui/catalogue_session.h"
#include "gui/main_window.h"
#include "gui/type_config_dialog.h"
#include "gui/xmp_definition_dialog.h"

namespace kiv::gui {

int runTypeConfigDialog(const CommandContext& context, catalogue::TypeKind kind)
{
    const std::string userId = context.window.presenter().state().userId;
    TypeConfigDialog dialog(context.session.catalogue(), kind, userId, &context.window);
    // "XMP Defintion" opens the definition editor over the type's definition text.
    dialog.setDefinitionEditor([&dialog](std::string& definition, const std::string& typeName) {
        return XmpDefinitionDialog::edit(&dialog, definition, typeName);
    });
    return context.window.execDialog(dialog);
}

void bindTypeConfigCommands(const CommandContext& context)
{
    MainPresenter& presenter = context.window.presenter();
    // The handlers run long after this function returns, hence the copy of context.
    presenter.setHandler("FolderTypeConfig", [context] { runTypeConfigDialog(context, catalogue::TypeKind::Folder); });
    presenter.setHandler("DocTypeConfig", [context] { runTypeConfigDialog(context, catalogue::TypeKind::Document); });
}

} // namespace kiv::gui
