/*
 * Copies user settings, the hidden-files flag and the catalogue's excluded extensions into the
 * input structures of a population run and of the archive jobs. Both builders share
 * catalogueExclusions and take includeHidden as a parameter, which callers can get from
 * includeHiddenFiles.
 */
#include "population/population_inputs.h"

#include "catalogue/file_extensions.h"
#include "util/strings.h"

namespace kiv::population {

namespace {

std::vector<std::string> catalogueExclusions(const catalogue::Store& catalogue)
{
    if (!catalogue.tableExists(catalogue::Table::FileExt)) {
        return {};
    }
    return catalogue::excludedExtensions(catalogue);
}

} // namespace

bool includeHiddenFiles(const catalogue::SettingsFile& file)
{
    const auto value = file.value("General", "IncludeHiddenFiles");
    // The value is tested first, so a missing key gives false without a dereference; " TRUE "
    // counts as on, "1" does not.
    return value && str::sameTextStr(str::trimBlanks(*value), "true");
}

// networkPath is left unset, and PopulationRun::prepare throws on an empty one when useNetwork is
// on, so fill it first.
PopulationInputs populationInputs(const catalogue::Store& catalogue, const catalogue::UserSettings& settings,
                                  bool includeHidden, const RunTarget& target)
{
    PopulationInputs in;
    in.driveMap = target.driveMap;
    in.folderPath = target.folderPath;
    in.parentFolders = target.parentFolders;
    in.thumbnailMode = target.thumbnailMode;
    in.useNetwork = target.useNetwork;
    in.retrieveXmp = settings.retrieveXmp;
    in.excludedExtensions = catalogueExclusions(catalogue);
    in.includeHidden = includeHidden;
    in.thumbnails = {settings.useThumbNails, settings.thumbnailSize};
    return in;
}

ArchiveSettings archiveSettings(const catalogue::Store& catalogue, const catalogue::UserSettings& settings,
                                bool includeHidden)
{
    ArchiveSettings a;
    a.excludedExtensions = catalogueExclusions(catalogue);
    // This and the thumbnail settings sit in addFile here, not at the top level as in
    // PopulationInputs.
    a.addFile.retrieveXmp = settings.retrieveXmp;
    a.addFile.thumbnails = {settings.useThumbNails, settings.thumbnailSize};
    a.deleteAfterImport = settings.deleteAfterImport;
    a.includeHidden = includeHidden;
    return a;
}

} // namespace kiv::population
