#pragma once

// The main window's "Thumbnail images" command (File menu, shown while thumbnails are on): the
// thumbnail viewer over the catalogue.

#include "gui/main_wiring.h"

namespace kiv::gui {

// Sets the handler of ThumbnailImages. Everything in context must outlive the handler.
void bindThumbnailCommands(const CommandContext& context);

// Runs the thumbnail viewer modally through execDialog with the window's settings and network-paths
// flag; its "Update" runs the population dialog in thumbnail mode. Returns the dialog's result.
int runThumbnailViewer(const CommandContext& context);

} // namespace kiv::gui
