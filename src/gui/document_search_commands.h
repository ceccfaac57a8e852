#pragma once

// The main window's "Document search" commands: "Full-text search" (DocFullTextSearch) and
// "Metadata search" (DocMetadataSearch) open the document search dialog in their mode.

#include "gui/document_search_dialog.h"

namespace kiv::gui {

struct CommandContext;

// Opens the document search dialog in mode over the session's catalogue, with the window's user,
// settings and network-paths flag; its "Edit" opens the browser's document editor and its "Send"
// works through the window's file list. Returns the dialog's result.
int runDocumentSearchDialog(const CommandContext& context, DocumentSearchMode mode);

// Binds DocFullTextSearch and DocMetadataSearch. context's objects must outlive the handlers.
void bindDocumentSearchCommands(const CommandContext& context);

} // namespace kiv::gui
