/*
 * Asks for a name, settles a clash with a stored search, and saves. Control runs in one direction:
 * name, look-up, question about replacing, user check, store; leaving at either question comes
 * before any write. searchSaver wraps this path as a callback for a search window, while
 * coreAccepts lets such a window test its criteria beforehand.
 */
#include "gui/save_search_prompt.h"

#include "catalogue/saved_searches.h"
#include "catalogue/users.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "util/error.h"

#include <QPushButton>

namespace kiv::gui {

bool coreAccepts(const std::function<void()>& build)
{
    try {
        build();
        return true;
    } catch (const Error&) {
        // Only kiv::Error counts as a refusal; any other exception passes on to the caller.
        return false;
    }
}

QPushButton* makeSaveSearchButton(const QString& hint)
{
    auto* button = new QPushButton("Save search…");
    button->setObjectName("SaveSearchBtn");
    button->setToolTip(hint);
    button->setAutoDefault(false); // Enter searches, never saves
    button->hide();
    return button;
}

QString replaceSavedSearchQuestion(const QString& name)
{
    return QString("Replace the saved search \"%1\"?").arg(name);
}

bool askAndSaveSearch(catalogue::Store& store, const std::string& userId, const search::SavedSearch& search)
{
    const std::optional<QString> name = prompts().askText(kSaveSearchTitle, kSaveSearchLabel);
    if (!name) {
        return false;
    }
    const std::string typed = toStd(*name);
    bool replace = false;
    if (const auto existing = catalogue::savedSearchInTheWay(store, typed)) {
        const QString shown = qs(existing->name);
        if (prompts().askDestructive(replaceSavedSearchQuestion(shown), shown) != Answer::Yes) {
            return false;
        }
        replace = true;
    }
    // checkUser is evaluated as an argument, so an unknown user throws before saveSearch starts,
    // though after the questions were answered.
    search::saveSearch(store, typed, search, replace, catalogue::checkUser(store, userId), DateTime::now());
    return true;
}

std::function<void(const search::SavedSearch&)> searchSaver(catalogue::Store& store, std::string userId)
{
    // userId is moved into the function, which thus owns its copy, while store stays a reference.
    return [&store, userId = std::move(userId)](const search::SavedSearch& search) {
        askAndSaveSearch(store, userId, search);
    };
}

} // namespace kiv::gui
