/*
 * Runs the robot from its start checks to its exit status. runRobot resolves the catalogue, checks
 * the user, takes the lock and then makes one pass or alternates passes with waits. guardedPass
 * turns an exception from a pass into a Failed result, so that the loop goes on and a single pass
 * still gets an exit status.
 */
#include "robot/robot_loop.h"

#include "catalogue/activity_log.h"
#include "catalogue/catalogue_location.h"
#include "catalogue/users.h"
#include "robot/robot_lock.h"
#include "robot/robot_pass.h"
#include "robot/stop_signal.h"
#include "util/system.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace kiv::robot {

namespace {

// One pass; a pass that cannot start is told on stderr and, where the log can be written, in it.
PassResult guardedPass(const catalogue::CatalogueLocation& location, const RobotOptions& options,
                       const StopSignal& stop)
{
    const std::string& dir = location.directory;
    try {
        return runPass(location, options.driveMaps, stop);
    } catch (const std::exception& e) {
        std::cerr << "kivbot: " << e.what() << '\n';
        const std::string line = std::string("Pass failed: ") + e.what();
        try {
            if (!location.onServer()) {
                catalogue::logActivity(dir, line);
            } else {
                // The failed pass has already closed its own stores, so the line needs a new
                // connection.
                catalogue::openCatalogueStore(location)->logActivity(line);
            }
        } catch (const std::exception&) {
            // Already told on stderr.
        }
        PassResult r;
        r.end = PassEnd::Failed;
        return r;
    }
}

int exitStatus(PassEnd end)
{
    switch (end) {
    case PassEnd::Completed:
    case PassEnd::Stopped:
        return kExitDone;
    case PassEnd::WithProblems:
        return kExitWithProblems;
    case PassEnd::Failed:
        return kExitFailed;
    }
    // Reached only for a value outside the enumerators.
    return kExitFailed;
}

// Sleeps until PollingInterval minutes after passEnded, reading the setting again every minute.
void waitForNextPass(const std::string& dir, const StopSignal& stop, std::chrono::steady_clock::time_point passEnded)
{
    // Used until the setting has been read once.
    int minutes = 5;
    while (!stop.stopRequested()) {
        try {
            minutes = pollingMinutes(dir);
        } catch (const std::exception&) {
            // A settings file being rewritten: keep the interval read last.
        }
        // Counted from the end of the pass, not from now: if 60 minutes become 20 half an hour
        // into the wait, the next pass is due at once.
        auto due = passEnded + std::chrono::minutes(minutes);
        auto now = std::chrono::steady_clock::now();
        if (now >= due) {
            return;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
        // Sleeping at most a minute at a time lets the loop read a changed interval soon.
        stop.sleepFor(std::min<std::chrono::milliseconds>(left, std::chrono::minutes(1)));
    }
}

} // namespace

int runRobot(const RobotOptions& options)
{
    const catalogue::CatalogueLocation location = catalogue::resolveCatalogueLocation(options.catalogueDir);
    {
        // This store serves only the user check and is closed before the lock is taken; each pass
        // opens its own.
        auto cat = catalogue::openCatalogueStore(location);
        catalogue::checkUser(*cat, sys::getLoginUser());
    }
    // Held until runRobot returns, so it covers the waits between passes too.
    RobotLock lock(location);
    StopSignal stop;
    if (options.once) {
        return exitStatus(guardedPass(location, options, stop).end);
    }
    while (!stop.stopRequested()) {
        guardedPass(location, options, stop);
        waitForNextPass(location.directory, stop, std::chrono::steady_clock::now());
    }
    return kExitDone;
}

} // namespace kiv::robot
