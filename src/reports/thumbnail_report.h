#pragma once

// The thumbnail list of a folder (optionally with every folder below it), its filters, and
// the thumbnail report.

#include "catalogue/store.h"
#include "reports/report_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::reports {

struct ThumbnailListRow
{
    // The folder's path relative to the selection ("\" between names); empty for the
    // selection's own thumbnails.
    std::string caption;
    catalogue::ThumbnailRecord record;
};

// The thumbnails of a folder in key order, then with subFolders those of every folder below it,
// grouped by folder in key order: every thumbnail whose Parent folders is the folder's path or
// begins with it and "\" (a sibling whose name merely begins with the folder's name is not below
// it; for a drive map's root, every other thumbnail of the drive map), whether or not its folder
// has a folder record. The records come without their Blob (Store::thumbnailEntries).
std::vector<ThumbnailListRow> thumbnailListRows(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                                bool subFolders);

// The entries of the "File extension" list for the rows: an empty entry first, then each
// extension of the rows' file names (with its period, in lower case) in order of first
// appearance, each once. A file name without a period adds nothing.
std::vector<std::string> thumbnailExtensions(const std::vector<ThumbnailListRow>& rows);

// The colour group of each row (search::colourGroups): a new group where the caption differs from
// the previous row's; the selection's own rows (empty caption) keep the default colours (-1).
std::vector<int> thumbnailColourGroups(const std::vector<ThumbnailListRow>& rows);

// True when some row belongs to a folder below the selection: the "Sub-folders" column is shown.
bool thumbnailSubFolderRows(const std::vector<ThumbnailListRow>& rows);

// True when the filters leave a row visible: extension (with its period, letter case ignored)
// empty or equal to the file name's, and filterText empty or contained in the file name
// (letter case ignored).
bool thumbnailRowVisible(std::string_view fileName, std::string_view extension, std::string_view filterText);

// A row of the thumbnail report, as the list shows it.
struct ThumbnailReportRow
{
    std::string subFolders; // as shown ("/" between names)
    std::string fileName;
    std::string size; // decimal text
    std::string date; // date and time text
    bool hidden = false;
};

// The list's rows as shown, with the filters applied as hidden states.
std::vector<ThumbnailReportRow> thumbnailReportRows(const std::vector<ThumbnailListRow>& rows,
                                                    std::string_view extension, std::string_view filterText,
                                                    const Locale& locale);

// The report. displayPath: drive map, parent folders and folder joined ("/" between names);
// subFoldersShown: the "Sub-folders" column is shown. Visible rows keep their position in the
// whole list as item number.
std::string buildThumbnailReport(const std::string& displayPath, bool subFoldersShown,
                                 const std::vector<ThumbnailReportRow>& rows, const ReportContext& context);

} // namespace kiv::reports
