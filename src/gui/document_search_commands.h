#pragma once

// The main window's "Document search" commands: "Full-text search" (DocFullTextSearch) and
// "Metadata search" (DocMetadataSearch) open the document search dialog in their mode.

#include "gui/document_search_dialog.h"

#include <functional>

namespace kiv::gui {

struct CommandContext;

// Called with the window before it shows (a saved search fills it in and starts its search).
using DocumentSearchPreparer = std::function<void(DocumentSearchDialog&)>;

// Opens the document search dialog in mode over the session's catalogue, with the window's user,
// settings and network-paths flag; its "Edit" opens the browser's document editor, its "Send"
// works through the window's file list and its "Save search…" saves in the catalogue as that user.
// prepare, when given, gets the window before it shows. Returns the dialog's result.
int runDocumentSearchDialog(const CommandContext& context, DocumentSearchMode mode,
                            const DocumentSearchPreparer& prepare = {});

// Binds DocFullTextSearch and DocMetadataSearch. context's objects must outlive the handlers.
void bindDocumentSearchCommands(const CommandContext& context);

} // namespace kiv::gui
