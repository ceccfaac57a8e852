#pragma once

// Stopping the robot with SIGTERM or SIGINT: the signal handler only sets a flag and writes a
// byte to a pipe (both async-signal-safe). A population run polls the flag between files and
// ends there; a sleep waits on the pipe and so wakes at once.

#include <chrono>

namespace kiv::robot {

class StopSignal
{
  public:
    // Installs the handlers of SIGTERM and SIGINT. One object per process; throws kiv::Error when
    // the pipe cannot be made.
    StopSignal();
    // Restores the default handlers and clears the flag.
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // True once a stop signal arrived (or requestStop was called). Thread-safe.
    bool stopRequested() const;
    // Asks for a stop as the signal does.
    void requestStop();
    // Waits for duration or until a stop is asked, whichever comes first; returns true when
    // woken by a stop.
    bool sleepFor(std::chrono::milliseconds duration) const;
};

} // namespace kiv::robot
