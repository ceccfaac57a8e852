#pragma once

// One pass of the robot over a catalogue: every drive map (or the ones asked for) is populated
// again with the same population run as "kiv populate", each document it adds or changes is
// logged, a Checked document whose file changed is marked Rescan (in the same transaction as its
// refreshed record, so a crash cannot lose the mark), and the records whose files are gone are
// reported once. Every event is a line of the day's activity log (activity_lines.h).

#include "catalogue/catalogue_location.h"
#include "robot/activity_lines.h"
#include "robot/stop_signal.h"

#include <string>
#include <vector>

namespace kiv::robot {

struct PassResult
{
    PassEnd end = PassEnd::Completed;
    PassCounts counts;
};

// Runs one pass over the catalogue at location as the login user, who must be a known,
// enabled user of the catalogue (the rule of kiv). driveMaps: the drive maps to walk, in order;
// empty for every drive map of the catalogue. The settings (RetrieveXmp, thumbnails,
// IncludeHiddenFiles, excluded extensions) are read at the start of the pass. A stop asked through
// stop ends the population run before its next file and the pass there (PassEnd::Stopped); what
// was written stays. Problems of a drive map (not found, its root missing, a run that failed,
// files that cannot be read) are logged and counted and the pass goes on with the next one.
// Writes a start and an end line. Throws kiv::Error, before writing anything, when the catalogue
// cannot be opened or the user is refused.
PassResult runPass(const catalogue::CatalogueLocation& location, const std::vector<std::string>& driveMaps,
                   const StopSignal& stop);

// The minutes between passes: the PollingInterval of the settings file of catalogueDir, held to
// 1..1440 (the range of the options dialog) so that a bad value cannot make the robot spin.
int pollingMinutes(const std::string& catalogueDir);

} // namespace kiv::robot
