#pragma once

// The settings a population run, an update or an import reads, assembled in one place from the
// settings record, the IncludeHiddenFiles key of the settings file and the catalogue's excluded
// extensions, so that the window and kiv start runs alike.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "population/archive.h"
#include "population/population_run.h"

#include <string>
#include <vector>

namespace kiv::population {

// Where a run starts and how it runs.
struct RunTarget
{
    std::string driveMap;      // the drive map; empty: chosen in the population dialog
    std::string folderPath;    // the drive map's Path as the caller knows it; empty: not preset
    std::string parentFolders; // start folder below the root ("\" or "/" between names); empty: all
    bool useNetwork = false;   // the network-paths flag
    bool thumbnailMode = false;
};

// The IncludeHiddenFiles key of the settings file, read like every other flag of the file: "true"
// (letter case and surrounding blanks ignored) is on; anything else, or no key, is off.
bool includeHiddenFiles(const catalogue::SettingsFile& file);

// The inputs of a population run on target: RetrieveXmp and the thumbnail settings from settings,
// IncludeHiddenFiles from includeHidden, the excluded extensions from the catalogue (none when its
// FileExt table is missing). Network Path stays empty (presetDriveMapPaths fills it).
PopulationInputs populationInputs(const catalogue::Store& catalogue, const catalogue::UserSettings& settings,
                                  bool includeHidden, const RunTarget& target);

// The settings of update, clean-up and import: as populationInputs, plus DeleteAfterImport.
ArchiveSettings archiveSettings(const catalogue::Store& catalogue, const catalogue::UserSettings& settings,
                                bool includeHidden);

} // namespace kiv::population
