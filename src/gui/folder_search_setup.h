#pragma once

// What the "Folders search" window is opened with (plain data from the main window's state).

#include "catalogue/settings.h"
#include "gui/catalogue_browser.h"
#include "search/saved_search.h"

#include <functional>
#include <string>

namespace kiv::gui {

struct FolderSearchSetup
{
    bool fullText = false;            // full-text mode (search box), else the criteria page
    std::string userId;               // handed on to the document metadata editor
    catalogue::UserSettings settings; // ShowSubFolders, RandomColors and BrightnessFactor are read
    bool networkPaths = false;        // drive maps resolve through their Network Path
    std::string privateDir;           // scratch directory of e-mail attachment copies
    // "Metadata": shows a document's metadata read-only; empty leaves the command off.
    std::function<void(const DocumentEditRequest&)> viewMetadata;
    // "Save search…": receives the window's search to save under a name (askAndSaveSearch); empty
    // leaves the button off.
    std::function<void(const search::SavedSearch&)> saveSearch;
};

} // namespace kiv::gui
