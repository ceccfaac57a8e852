/*
 * Formats the robot's log lines from an event, a pass state or a message and returns them as
 * strings, without writing them anywhere. The two enum helpers supply the fixed words, and the
 * public functions put them into the line patterns.
 */
#include "robot/activity_lines.h"

#include "catalogue/drive_maps.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace kiv::robot {

namespace {

const char* eventVerb(DocumentEvent event)
{
    switch (event) {
    case DocumentEvent::Added:
        return "Added";
    case DocumentEvent::Changed:
        return "Changed";
    case DocumentEvent::Rescan:
        return "Rescan";
    case DocumentEvent::Vanished:
        return "Vanished";
    }
    // Reached only for a value that is none of the enumerators; each case returns by itself.
    return "?";
}

const char* endText(PassEnd end)
{
    switch (end) {
    case PassEnd::Completed:
        return "completed";
    case PassEnd::WithProblems:
        return "with problems";
    case PassEnd::Failed:
        return "failed";
    case PassEnd::Stopped:
        return "stopped";
    }
    return "?";
}

} // namespace

std::string eventLine(DocumentEvent event, const catalogue::DocumentKey& key)
{
    return fmt::format("{} {}", eventVerb(event), catalogue::keyPath(key));
}

std::string passStartLine(const std::vector<std::string>& driveMaps)
{
    // An empty list has its own text, as joining nothing would leave the line ending after "drive
    // maps ".
    return driveMaps.empty() ? "Pass started: no drive maps"
                             : fmt::format("Pass started: drive maps {}", fmt::join(driveMaps, ", "));
}

std::string passEndLine(PassEnd end, const PassCounts& c)
{
    // The arguments follow the placeholders by position, and five of them are counts of the same
    // type, so a changed order would compile and log wrong figures.
    return fmt::format("Pass ended ({}): {} added, {} changed, {} rescan, {} vanished, {} problems", endText(end),
                       c.added, c.changed, c.rescan, c.vanished, c.problems);
}

std::string problemLine(const std::string& message)
{
    return "Problem: " + message;
}

} // namespace kiv::robot
