#pragma once

// The main window's "Search" > "Folder search" commands: "Full text search" and "Metadata search"
// open the "Folders search" window; a folder chosen there with "Select" becomes the main window's
// current folder.

#include "gui/main_wiring.h"

#include <functional>

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class CatalogueBrowser;
class FolderSearchDialog;
class MainWindow;

// Called with the window before it shows (a saved search fills it in and starts its search).
using FolderSearchPreparer = std::function<void(FolderSearchDialog&)>;

// Sets the handlers of FolderFullTextSearch and FolderMetadataSearch. Everything in context must
// outlive the handlers.
void bindFolderSearchCommands(const CommandContext& context);

// Runs the "Folders search" window modally through execDialog with the window's user id, settings
// and network-paths flag; its "Save search…" saves in the catalogue as that user; after "Select"
// the browser positions on the chosen folder. prepare, when given, gets the window before it
// shows. Returns the dialog's result.
int runFolderSearchDialog(const CommandContext& context, bool fullText, const FolderSearchPreparer& prepare = {});
// The same over a window, its catalogue and the browser listing that catalogue.
int runFolderSearchDialog(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser, bool fullText,
                          const FolderSearchPreparer& prepare = {});

} // namespace kiv::gui
