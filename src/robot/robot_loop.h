#pragma once

// The robot's life: the checks at start, the lock, then one pass (--once) or passes separated by
// the polling interval until SIGTERM or SIGINT.

#include <string>
#include <vector>

namespace kiv::robot {

// kivbot's exit statuses, those of kiv.
enum ExitStatus : int {
    kExitDone = 0,         // the pass completed, or a stop signal ended the robot
    kExitFailed = 1,       // the robot could not start, or a drive map could not be walked
    kExitUsage = 2,        // the command line is wrong
    kExitWithProblems = 3, // the pass finished, but some entries had problems
};

struct RobotOptions
{
    std::string catalogueDir;           // --catalogue DIR or postgresql://...; empty: the default one
    bool once = false;                  // one pass, then exit
    std::vector<std::string> driveMaps; // empty: every drive map
};

// Runs the robot: opens the catalogue and checks the login user (failures throw kiv::Error with
// kiv's messages), takes the robot lock (a second robot gets "Another robot is already working on
// this catalogue (pid N on HOST)." as a kiv::Error), installs the stop signals and runs. With once
// returns the pass's exit status; otherwise passes follow each other PollingInterval minutes apart
// (the setting is read again while waiting, so a change takes effect within a minute) until a stop
// signal, and returns kExitDone. A pass that fails in the loop is logged and the robot goes on.
int runRobot(const RobotOptions& options);

} // namespace kiv::robot
