/*
 * Turns a stored search into an open, running search window, and hooks that up to the main
 * window's menu. A name is loaded into a SavedSearch, its kind picks the folder or document
 * window, its mode picks full text or metadata, and fillAndSearch then fills the window and queues
 * the search. The menu entries and the organising dialog both end in runSavedSearch, so they
 * behave alike.
 */
#include "gui/saved_search_commands.h"

#include "gui/catalogue_session.h"
#include "gui/document_search_commands.h"
#include "gui/error_handler.h"
#include "gui/folder_search_commands.h"
#include "gui/folder_search_dialog.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/qt_strings.h"
#include "gui/saved_searches_dialog.h"

#include <QTimer>

namespace kiv::gui {

namespace {

// Fills dialog with saved's words or criteria, and runs search once the window's own event loop
// runs, so the rows stream into the shown window.
template <typename Dialog, typename Criteria>
void fillAndSearch(Dialog& dialog, const search::SavedSearch& saved, const Criteria& criteria, void (Dialog::*search)())
{
    // A full-text search passes on only its words; criteria is used for the other modes alone.
    if (saved.mode == search::SavedSearchMode::FullText) {
        dialog.setSearchText(qs(saved.text));
    } else {
        dialog.setCriteria(criteria);
    }
    // The dialog is the timer's context object, so the call is dropped if the dialog is destroyed
    // first. The member pointer is captured by value because this function has returned by the
    // time the timer fires.
    QTimer::singleShot(0, &dialog, guarded([&dialog, search] { (dialog.*search)(); }));
}

int openFolderSearch(const CommandContext& context, const search::SavedSearch& saved)
{
    const bool fullText = saved.mode == search::SavedSearchMode::FullText;
    return runFolderSearchDialog(context, fullText, [&saved](FolderSearchDialog& dialog) {
        fillAndSearch(dialog, saved, saved.folders, &FolderSearchDialog::search);
    });
}

int openDocumentSearch(const CommandContext& context, const search::SavedSearch& saved)
{
    const DocumentSearchMode mode =
        saved.mode == search::SavedSearchMode::FullText ? DocumentSearchMode::FullText : DocumentSearchMode::Metadata;
    return runDocumentSearchDialog(context, mode, [&saved](DocumentSearchDialog& dialog) {
        fillAndSearch(dialog, saved, saved.documents, &DocumentSearchDialog::runSearch);
    });
}

std::vector<std::string> savedSearchNames(const CommandContext& context)
{
    std::vector<std::string> names;
    for (const catalogue::SavedSearchRecord& rec : context.session.catalogue().savedSearches()) {
        names.push_back(rec.name);
    }
    return names;
}

} // namespace

int openSavedSearch(const CommandContext& context, const search::SavedSearch& saved)
{
    // Every kind other than Folders goes to the document window, so a new kind would need its own
    // branch here.
    return saved.kind == search::SavedSearchKind::Folders ? openFolderSearch(context, saved)
                                                          : openDocumentSearch(context, saved);
}

int runSavedSearch(const CommandContext& context, const std::string& name)
{
    return openSavedSearch(context, search::loadSavedSearch(context.session.catalogue(), name));
}

void organiseSavedSearches(const CommandContext& context)
{
    SavedSearchesDialog dialog(context.session.catalogue(), context.window.presenter().state().userId, &context.window);
    // The dialog object lives until this function returns, so the reference from chosenName()
    // stays valid while the search window is open.
    if (context.window.execDialog(dialog) == QDialog::Accepted && !dialog.chosenName().empty()) {
        runSavedSearch(context, dialog.chosenName());
    }
}

void bindSavedSearchCommands(const CommandContext& context)
{
    // Both functions hold their own copy of context, so they can be called after this function has
    // returned. The names are read at each call, which is how a search saved or renamed later
    // shows up.
    context.window.setSavedSearchEntries([context] { return savedSearchNames(context); },
                                         [context](const std::string& name) { runSavedSearch(context, name); });
    context.window.presenter().setHandler("OrganiseSavedSearches", [context] { organiseSavedSearches(context); });
}

} // namespace kiv::gui
