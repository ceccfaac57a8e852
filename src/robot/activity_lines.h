#pragma once

// The robot's lines in the activity log, one per event. Their texts are stable (scripts and
// people read them; README.md lists them): a verb, a space and the document's key path, e.g.
// "Added Office\Reports\a.pdf", and one start and one end line per pass.

#include "catalogue/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::robot {

// What happened to a document, as the log names it.
enum class DocumentEvent {
    Added,    // a new file was catalogued
    Changed,  // a catalogued file is newer or has another size
    Rescan,   // a Checked document whose file changed was marked for a new review
    Vanished, // a catalogued file is gone (reported once until it comes back)
};

// The counts of one pass, for its end line.
struct PassCounts
{
    int64_t added = 0;
    int64_t changed = 0;
    int64_t rescan = 0;
    int64_t vanished = 0;
    int64_t problems = 0;
};

// How a pass ended.
enum class PassEnd {
    Completed,    // every drive map was walked without a problem
    WithProblems, // every drive map was walked; some entries had problems
    Failed,       // a drive map could not be walked (see its line)
    Stopped,      // a stop signal ended the pass
};

// "Added D\A\b.pdf", "Changed …", "Rescan …", "Vanished …".
std::string eventLine(DocumentEvent event, const catalogue::DocumentKey& key);
// "Pass started: drive maps D, E" (the drive maps the pass walks, in order).
std::string passStartLine(const std::vector<std::string>& driveMaps);
// "Pass ended (completed): 2 added, 1 changed, 1 rescan, 0 vanished, 0 problems"; the state in
// brackets is "completed", "with problems", "failed" or "stopped".
std::string passEndLine(PassEnd end, const PassCounts& counts);
// "Problem: MESSAGE" (a file that could not be read, a drive map whose run failed …).
std::string problemLine(const std::string& message);

} // namespace kiv::robot
