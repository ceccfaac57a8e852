#pragma once

// The main window's "Search" > "Document status" commands: "Unchecked", "Rescan" and "Checked" open
// the document status list of that kind.

#include "gui/main_wiring.h"
#include "search/status_query.h"

namespace kiv::gui {

// Sets the handlers of StatusUnchecked, StatusRescan and StatusChecked. Everything in context must
// outlive the handlers.
void bindStatusCommands(const CommandContext& context);

// Runs the status list of kind modally through execDialog with the window's user id, settings and
// network-paths flag; "Edit" in it opens the browser's document editor. Returns the dialog's result.
int runStatusDialog(const CommandContext& context, search::StatusKind kind);

} // namespace kiv::gui
