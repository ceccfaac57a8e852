#pragma once

// The document records whose file is gone: what Clean-up removes and what the robot reports as
// vanished files.

#include "catalogue/store.h"
#include "population/work_hooks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::population {

// A record whose file does not exist, with the path its file had.
struct GoneDocument
{
    catalogue::DocumentKey key;
    std::string path;
};

struct GoneDocuments
{
    int64_t checked = 0;                       // records whose file was looked for
    std::vector<GoneDocument> gone;            // in the order the records were read
    std::vector<std::string> skippedDriveMaps; // "D: ..." drive maps whose records were not checked
    bool cancelled = false;                    // the hooks' cancel ended the walk
};

// Looks for the file of every document record of driveMap (of every drive map when it is empty).
// A file that exists under another letter case exists. The records of a drive map that cannot be
// resolved, or whose root cannot be reached (rootReachable: an unmounted share must not make every
// file look gone), are not checked; the drive map is named in skippedDriveMaps. A cancel through
// hooks ends the walk with what was found so far. Reads only; throws kiv::Error for catalogue errors.
GoneDocuments findGoneDocuments(const catalogue::Store& store, bool useNetwork, const std::string& driveMap = {},
                                const WorkHooks& hooks = {});

} // namespace kiv::population
