// kivbot: the WynKiv companion robot. It re-populates the drive maps of a catalogue on the
// polling interval and writes what it finds to the day's activity log.

#include "population/library_logs.h"
#include "robot/robot_loop.h"

#include <CLI/CLI.hpp>
#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // A file size limit must not kill the robot without a word (as in kiv).
    std::signal(SIGXFSZ, SIG_IGN);
    kiv::population::quietLibraryMessages();
    CLI::App app{"kivbot - the WynKiv companion robot: re-populates the drive maps of a catalogue every "
                 "PollingInterval minutes and logs added, changed and vanished files"};
    app.set_version_flag("--version", std::string("kivbot (WynKiv) ") + KIV_VERSION);

    kiv::robot::RobotOptions options;
    app.add_option("--catalogue", options.catalogueDir,
                   "Catalogue directory or postgresql:// address (default: the usual catalogue)");
    app.add_flag("--once", options.once, "Run one pass and exit (for cron)");
    app.add_option("DRIVEMAP", options.driveMaps, "Drive maps to re-populate (default: every drive map)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int status = app.exit(e);
        return status >= 100 ? kiv::robot::kExitUsage : status;
    }
    try {
        return kiv::robot::runRobot(options);
    } catch (const std::exception& e) {
        std::cerr << "kivbot: " << e.what() << '\n';
        return kiv::robot::kExitFailed;
    }
}
