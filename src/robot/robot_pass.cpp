/*
 * Makes one pass over the drive maps: it populates each again, logs what changed, and reports
 * files that are gone. RobotPass::run opens the stores, reads the settings and calls walk for each
 * name; walk gets its events through documentWritten while the population runs and calls
 * reportGone after a completed run. Counts and the failure flag gather in the members, and passEnd
 * turns them and the stop signal into the result. Trouble with one drive map is recorded through
 * failed, and the pass moves on to the next.
 */
#include "robot/robot_pass.h"

#include "catalogue/activity_log.h"
#include "catalogue/catalogue_location.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "population/gone_documents.h"
#include "population/population_inputs.h"
#include "population/population_run.h"
#include "population/review_rescan.h"
#include "robot/vanished_state.h"
#include "util/error.h"
#include "util/system.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>
#include <iostream>

namespace kiv::robot {

namespace {

// Read once at the start of a pass, so that its drive maps are all walked with the same settings.
struct PassSettings
{
    catalogue::UserSettings user;
    bool includeHidden = false;
};

std::string driveMapNotFound(const std::string& name)
{
    return fmt::format("Drive map: {} not found", name);
}

// Loads from disk on each call, which is how pollingMinutes notices a changed interval.
catalogue::SettingsFile loadSettingsFile(const std::string& catalogueDir)
{
    catalogue::SettingsFile file((std::filesystem::path(catalogueDir) / catalogue::kSettingsFile).string());
    file.load();
    return file;
}

class RobotPass
{
  public:
    RobotPass(const catalogue::CatalogueLocation& location, const StopSignal& stop)
        : m_location(location), m_dir(location.directory), m_stop(stop), m_vanished(m_dir)
    {
    }

    PassResult run(const std::vector<std::string>& driveMaps)
    {
        m_catalogue = catalogue::openCatalogueStore(m_location);
        catalogue::checkUser(*m_catalogue, sys::getLoginUser());
        // On a server the log is a table: its lines go through a connection of their own, so that
        // neither waits for nor joins the population's batches.
        if (m_location.onServer()) {
            m_log = catalogue::openCatalogueStore(m_location);
        }
        catalogue::SettingsFile file = loadSettingsFile(m_dir);
        m_settings.user = file.read();
        m_settings.includeHidden = population::includeHiddenFiles(file);

        std::vector<std::string> names = driveMaps;
        if (names.empty()) {
            for (const auto& d : m_catalogue->driveMaps()) {
                names.push_back(d.driveMap);
            }
        }
        std::error_code ec;
        // An error here is ignored, since a log that cannot be written shows itself at the first
        // line.
        std::filesystem::create_directories(catalogue::logsDir(m_dir), ec);
        log(passStartLine(names));
        for (const auto& name : names) {
            if (m_stop.stopRequested()) {
                // Leaves only the loop, so a stopped pass still saves its vanished state and
                // writes its end line.
                break;
            }
            walk(name);
        }
        // Must come before passEnd(), because a failed save counts as a problem and can change how
        // the pass ended.
        saveVanished();
        PassResult result{passEnd(), m_counts};
        log(passEndLine(result.end, result.counts));
        return result;
    }

  private:
    // The order of the tests is the order of precedence: a stop hides a failure, and a failure
    // hides mere problems.
    PassEnd passEnd() const
    {
        if (m_stop.stopRequested()) {
            return PassEnd::Stopped;
        }
        if (m_failed) {
            return PassEnd::Failed;
        }
        return m_counts.problems > 0 ? PassEnd::WithProblems : PassEnd::Completed;
    }

    // Appends a line to the day's log. A log that cannot be written is told once on stderr and
    // counted as a problem; the pass goes on.
    void log(const std::string& line)
    {
        try {
            (m_log ? *m_log : *m_catalogue).logActivity(line);
        } catch (const std::exception& e) {
            // Counts and prints directly instead of calling problem(), which would log again and
            // come back here.
            if (!m_logBroken) {
                m_logBroken = true;
                ++m_counts.problems;
                std::cerr << "kivbot: " << e.what() << '\n';
            }
        }
    }

    // count is the field of m_counts that belongs to the event, so the end line agrees with the
    // events passed through here.
    void event(DocumentEvent e, const catalogue::DocumentKey& key, int64_t& count)
    {
        ++count;
        log(eventLine(e, key));
    }

    void problem(const std::string& message)
    {
        ++m_counts.problems;
        std::cerr << "kivbot: " << message << '\n';
        log(problemLine(message));
    }

    // Also counts as a problem: one missing drive map ends the pass as Failed with at least 1
    // problem.
    void failed(const std::string& message)
    {
        m_failed = true;
        problem(message);
    }

    // The inputs kiv populate uses for a known drive map; nullopt (and a failure) for an unknown one.
    std::optional<population::PopulationInputs> inputs(const std::string& name)
    {
        population::PopulationInputs known;
        known.driveMap = name;
        // Looks the name up and presets its paths; false means the catalogue does not know it.
        if (!population::presetDriveMapPaths(*m_catalogue, known)) {
            failed(driveMapNotFound(name));
            return std::nullopt;
        }
        population::PopulationInputs in =
            population::populationInputs(*m_catalogue, m_settings.user, m_settings.includeHidden,
                                         {known.driveMap, known.folderPath, {}, m_catalogue->onNetwork(), false});
        // Not among the arguments above, so the preset network path is carried over here.
        in.networkPath = known.networkPath;
        in.mayAddDriveMap = false;
        return in;
    }

    void documentWritten(const catalogue::DocumentKey& key, population::RecordPlan plan)
    {
        if (plan == population::RecordPlan::Insert) {
            event(DocumentEvent::Added, key, m_counts.added);
            return;
        }
        // One changed file can raise two counts: a document marked for a new review is logged as
        // Changed, then as Rescan.
        event(DocumentEvent::Changed, key, m_counts.changed);
        if (population::markChangedForRescan(*m_catalogue, key, plan)) {
            event(DocumentEvent::Rescan, key, m_counts.rescan);
        }
    }

    // Populates one drive map again, then reports its gone files.
    void walk(const std::string& name)
    {
        std::optional<population::PopulationInputs> in = inputs(name);
        if (!in) {
            return;
        }
        population::PopulationRun run(*m_catalogue, *in);
        // A stop signal reaches a running population only through this callback, which asks the
        // run to abort.
        run.setProgress([&](int64_t, int64_t) {
            if (m_stop.stopRequested()) {
                run.requestAbort();
            }
        });
        run.setDocumentWritten(
            [this](const catalogue::DocumentKey& key, population::RecordPlan plan) { documentWritten(key, plan); });
        population::PopulationResult r;
        try {
            // A known drive map asks nothing: prepare() fails only by throwing (its root is missing).
            if (!run.prepare()) {
                failed(driveMapNotFound(name));
                return;
            }
            r = run.execute();
        } catch (const Error& e) {
            // Ends this drive map only. Exceptions of other types leave run() and are handled by
            // the caller of runPass.
            failed(fmt::format("Drive map {}: {}", name, e.what()));
            return;
        }
        // Reported whatever the status, so entries that had problems before a failure or an abort
        // are not lost.
        for (const auto& p : r.problems) {
            problem(p.message);
        }
        if (r.status == population::RunStatus::Failed) {
            failed(fmt::format("Drive map {}: {}; the records written before were kept", name, r.error));
        }
        // After an aborted or failed run no gone files are looked for.
        if (r.status == population::RunStatus::Completed) {
            reportGone(name);
        }
    }

    void reportGone(const std::string& name)
    {
        population::WorkHooks hooks;
        hooks.cancelled = [this] { return m_stop.stopRequested(); };
        population::GoneDocuments found =
            population::findGoneDocuments(*m_catalogue, m_catalogue->onNetwork(), name, hooks);
        for (const auto& s : found.skippedDriveMaps) {
            problem(s);
        }
        // A cancelled or skipped search gives an incomplete list, which must not reach m_vanished:
        // files absent from it could pass for files that came back.
        if (found.cancelled || !found.skippedDriveMaps.empty()) {
            return;
        }
        std::vector<catalogue::DocumentKey> keys;
        for (const auto& g : found.gone) {
            keys.push_back(g.key);
        }
        // update returns the keys to report now, so files already reported as gone are not logged
        // on every pass.
        for (const auto& key : m_vanished.update(name, keys)) {
            event(DocumentEvent::Vanished, key, m_counts.vanished);
        }
    }

    void saveVanished()
    {
        try {
            m_vanished.save();
        } catch (const Error& e) {
            problem(e.what());
        }
    }

    // Members are initialised in this order: m_dir must stay before m_vanished, which is built
    // from it.
    catalogue::CatalogueLocation m_location;
    std::string m_dir;
    // Held by reference, so the signal object must outlive the pass.
    const StopSignal& m_stop;
    VanishedState m_vanished;
    std::unique_ptr<catalogue::Store> m_catalogue;
    std::unique_ptr<catalogue::Store> m_log; // the log's own connection to a server; null for a file
    PassSettings m_settings;
    PassCounts m_counts;
    bool m_failed = false;
    bool m_logBroken = false;
};

} // namespace

PassResult runPass(const catalogue::CatalogueLocation& location, const std::vector<std::string>& driveMaps,
                   const StopSignal& stop)
{
    // A new object for each pass, so counts and flags start from zero.
    return RobotPass(location, stop).run(driveMaps);
}

int pollingMinutes(const std::string& catalogueDir)
{
    // Keeps the wait between a minute and a day: 0 gives 1, and 5000 gives 1440.
    return std::clamp(loadSettingsFile(catalogueDir).read().pollingInterval, 1, 1440);
}

} // namespace kiv::robot
