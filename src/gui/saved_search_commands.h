#pragma once

// The main window's saved searches: one entry a saved search in the "Search" menu (read from the
// catalogue each time the menu opens) and "Organise saved searches…". Running one opens the search
// window of its kind and mode with its criteria filled in and runs the search at once.

#include "search/saved_search.h"

#include <string>

namespace kiv::gui {

struct CommandContext;

// Sets the "Search" menu's saved-search entries and the handler of OrganiseSavedSearches.
// Everything in context must outlive them.
void bindSavedSearchCommands(const CommandContext& context);

// Opens the search window of saved's kind and mode (as the Search menu's commands open it) with
// saved's criteria filled in, and runs the search as soon as the window shows, rows streaming as
// usual. Returns the window's result.
int openSavedSearch(const CommandContext& context, const search::SavedSearch& saved);

// The saved search named name, read from the catalogue and opened (openSavedSearch). Throws the
// core's kiv::Error ("Saved search %s not found", a text it cannot read) before any window opens.
int runSavedSearch(const CommandContext& context, const std::string& name);

// "Organise saved searches…": the SavedSearchesDialog through execDialog; its "Run" then runs the
// chosen search.
void organiseSavedSearches(const CommandContext& context);

} // namespace kiv::gui
