#pragma once

// "Save search…" of the search windows: the name question, the question before replacing a saved
// search of that name, and the one core call that stores the search for every workstation.

#include "catalogue/store.h"
#include "search/saved_search.h"

#include <QString>

class QPushButton;
#include <functional>
#include <string>

namespace kiv::gui {

inline constexpr const char* kSaveSearchTitle = "Save search";
inline constexpr const char* kSaveSearchLabel = "Name of the saved search";

// Whether build, a call of a core search builder, accepts its criteria (it throws no kiv::Error):
// a search window offers "Save search…" only for criteria the core would run and save.
bool coreAccepts(const std::function<void()>& build);

// Asks a name for search. When a saved search already holds that name, asks "Replace the saved
// search "NAME"?" (No is the default and keeps it). Then saves through search::saveSearch as
// userId, replacing only after Yes. Cancel or No saves nothing. Throws the core's kiv::Error
// (empty name, rights, a search that cannot run, an unknown user). Returns whether it saved.
bool askAndSaveSearch(catalogue::Store& store, const std::string& userId, const search::SavedSearch& search);

// The saveSearch of a search window's setup: askAndSaveSearch over store as userId, its result
// dropped. store must outlive the function.
std::function<void(const search::SavedSearch&)> searchSaver(catalogue::Store& store, std::string userId);

// The "Save search…" button of a criteria page, hidden until the page offers it; Enter never
// presses it (it is no default button). hint is its tool tip. The caller owns it and connects it.
QPushButton* makeSaveSearchButton(const QString& hint);

// The question before replacing the saved search name.
QString replaceSavedSearchQuestion(const QString& name);

} // namespace kiv::gui
