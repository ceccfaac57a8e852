#pragma once

// Progress and cancellation of the file commands (import, update, clean-up, delete, paste, send,
// writing summary information for a list), shaped like a population run's progress callback and
// abort flag. The GUI answers them with a progress dialog and its Cancel button.

#include <cstdint>
#include <functional>

namespace kiv::population {

struct WorkHooks
{
    // Called before each step with the number of steps done and the number of steps of the work
    // (files to copy, records to write or remove), on the thread running the command.
    std::function<void(int64_t done, int64_t count)> progress;
    // Asked before each step; true ends the work there. What was done before stays done (files
    // copied, records written for them) and the command's result says it was cancelled.
    std::function<bool()> cancelled;

    void report(int64_t done, int64_t count) const
    {
        if (progress) {
            progress(done, count);
        }
    }
    bool cancelRequested() const { return cancelled && cancelled(); }
};

} // namespace kiv::population
