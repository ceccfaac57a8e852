#pragma once

// The main window's configuration commands "FolderTypeConfig" and "DocTypeConfig": the folder type
// and document type dialogs (Admin only; the command table disables them for other users).

#include "catalogue/records.h"
#include "gui/main_wiring.h"

namespace kiv::gui {

// Sets the handlers of FolderTypeConfig and DocTypeConfig. Everything in context must outlive the
// handlers.
void bindTypeConfigCommands(const CommandContext& context);

// Runs the type dialog of kind modally through execDialog with the window's user id; the activation
// steps that follow read the folder types again. Returns the dialog's result.
int runTypeConfigDialog(const CommandContext& context, catalogue::TypeKind kind);

} // namespace kiv::gui
