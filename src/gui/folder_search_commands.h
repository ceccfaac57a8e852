#pragma once

// The main window's "Search" > "Folder search" commands: "Full text search" and "Metadata search"
// open the "Folders search" window; a folder chosen there with "Select" becomes the main window's
// current folder.

#include "gui/main_wiring.h"

namespace kiv::catalogue {
class Catalogue;
}

namespace kiv::gui {

class CatalogueBrowser;
class MainWindow;

// Sets the handlers of FolderFullTextSearch and FolderMetadataSearch. Everything in context must
// outlive the handlers.
void bindFolderSearchCommands(const CommandContext& context);

// Runs the "Folders search" window modally through execDialog with the window's user id, settings
// and network-paths flag; after "Select" the browser positions on the chosen folder. Returns the
// dialog's result.
int runFolderSearchDialog(const CommandContext& context, bool fullText);
// The same over a window, its catalogue and the browser listing that catalogue.
int runFolderSearchDialog(MainWindow& window, catalogue::Catalogue& catalogue, CatalogueBrowser& browser,
                          bool fullText);

} // namespace kiv::gui
