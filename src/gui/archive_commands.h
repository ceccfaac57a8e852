#pragma once

// The archive commands of the "Populate" menu over the current folder: "Import folder", "Import file",
// "Update", "Clean-up" and "Write summary info for list", the update that answers Yes to the
// out-of-date question of a folder, and drops of local files and folders onto the folder tree (an
// import into the folder dropped on). Each asks its questions through prompts(), hands a WorkProgress
// to the core command (the window stays responsive, Cancel stops the core before its next step and
// keeps what was done), shows what went wrong in an error box and refreshes the list or the tree.

#include "gui/main_wiring.h"

namespace kiv::gui {

// Sets the handlers of ImportFolder, ImportFile, UpdateList, CleanUp and WriteListSummaryInfo on the
// window's presenter, the browser's folder update, and turns on the folder tree's drops. While one of
// these commands runs, another one (or a drop) is ignored. The context's objects must outlive the
// handlers.
void bindArchiveCommands(const CommandContext& context);

} // namespace kiv::gui
