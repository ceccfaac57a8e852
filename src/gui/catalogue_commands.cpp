#include "gui/catalogue_commands.h"

#include "catalogue/file_extensions.h"
#include "gui/activity_log_dialog.h"
#include "gui/catalogue_session.h"
#include "gui/config_dialog.h"
#include "gui/drive_map_dialog.h"
#include "gui/main_window.h"
#include "gui/populate_dialog.h"
#include "gui/users_dialog.h"
#include "population/population_inputs.h"
#include "util/strings.h"

namespace kiv::gui {

void runUserOptions(MainWindow& window, CatalogueSession& session)
{
    MainPresenter& presenter = window.presenter();
    // The writes below read state.settings through this reference after setSettings has run; a
    // copy taken here would save the old record.
    const MainState& state = presenter.state();
    ConfigDialog dialog(session.catalogue(), state.settings, state.userIsAdmin, &window);
    const int result = window.execDialog(dialog);
    // A refusal outweighs Save: neither the settings nor PollingInterval is stored. Extension
    // changes are already in the table by then, since ConfigDialog::save writes them before the
    // dialog closes.
    if (window.isRefused()) {
        return;
    }
    if (result == QDialog::Accepted) {
        presenter.setSettings(dialog.settings());
        std::vector<std::string> extensions;
        // The table is read directly and not through session.excludedExtensions(), which would
        // turn an error into an empty list.
        MainPresenter::addExtensions(extensions, catalogue::excludedExtensions(session.catalogue()));
        presenter.setExcludedExtensions(std::move(extensions));
        // Emitted after both setters, so directly connected slots find the new settings and the
        // new extensions together.
        emit window.settingsChanged();
        // Saved options are in the settings file at once: a crash later loses none of them.
        session.writeSettings(state.settings);
    }
    // The robot program reads the interval from the settings file: it is written now, not at close.
    session.writePollingInterval(state.settings.pollingInterval);
}

population::PopulationInputs populationInputs(const MainState& state, const CatalogueSession& session,
                                              const std::string& driveMap, const std::string& root,
                                              const std::string& parentFolders, bool thumbnailMode)
{
    population::PopulationInputs in = population::populationInputs(
        session.catalogue(), state.settings, population::includeHiddenFiles(session.settingsFile()),
        {driveMap, root, parentFolders, state.networkPaths, thumbnailMode});
    // The builder above receives nothing about the user's rights, so this flag is filled in from
    // the state afterwards.
    in.mayAddDriveMap = state.userIsAdmin;
    return in;
}

population::ArchiveSettings archiveSettings(const MainState& state, const CatalogueSession& session)
{
    return population::archiveSettings(session.catalogue(), state.settings,
                                       population::includeHiddenFiles(session.settingsFile()));
}

int runPopulateDialog(MainWindow& window, CatalogueSession& session, const population::PopulationInputs& inputs)
{
    PopulateDialog dialog(session.catalogue(), inputs, &window);
    return window.execDialog(dialog);
}

void bindCatalogueCommands(MainWindow& window, CatalogueSession& session)
{
    MainPresenter& presenter = window.presenter();
    MainWindow* w = &window;
    CatalogueSession* s = &session;

    presenter.setHandler("DriveMapping", [w, s] {
        DriveMapDialog dialog(s->catalogue(), w);
        w->execDialog(dialog);
        if (!w->isRefused()) {
            emit w->driveMapsChanged();
        }
    });
    presenter.setHandler("UserOptions", [w, s] { runUserOptions(*w, *s); });
    presenter.setHandler("UsersMaintenance", [w, s] {
        UsersDialog dialog(s->catalogue(), w->presenter().state().userId, w);
        w->execDialog(dialog);
    });
    presenter.setHandler("RobotActivityLog", [w, s] {
        ActivityLogDialog dialog(s->catalogue(), w);
        w->execDialog(dialog);
    });
}

} // namespace kiv::gui
