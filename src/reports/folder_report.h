#pragma once

// The folder report: the folder's record, its extended metadata through its folder type's style
// sheet, and its document list as shown (visible columns, order, quick filter), optionally with
// each document's metadata block.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "reports/report_text.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::reports {

// The columns of the document list: 0 "Sub-folders", 1 "File name", 2 "Doc type", 3 "Title",
// 4 "File date", 5 "Time", 6 "Size", 7 "Status".
using DocumentListColumns = std::array<bool, 8>;

// The visible columns: 0 when the list holds sub-folder rows and the "Sub-folders" column is
// switched on, 1 always, 2 to 7 as the settings DocTypeShow, TitleShow, FileDateShow, TimeShow,
// SizeShow and StatusShow say.
DocumentListColumns visibleDocumentColumns(const catalogue::UserSettings& settings, bool hasSubFolderRows);

// One row of the document list as shown.
struct FolderReportRow
{
    // The eight column texts in column order (search::folderDocumentCells): caption, file name,
    // document type, title, file date, time, size, status.
    std::vector<std::string> cells;
    bool hidden = false;  // hidden by the quick filter (keeps its item number)
    std::string metadata; // the metadata block (documentMetadataHtml), used with metadata
};

// Everything the folder report shows, as displayed.
struct FolderReportData
{
    std::string driveMap;
    std::string parentFolders; // as shown ("/" between names)
    std::string folder;
    std::string folderTitle;
    std::string folderType;
    std::string dateText;
    std::string description;
    std::string keywords;
    // The body of the folder's packet through its folder type's style sheet; empty: no row.
    std::string extendedMetadata;
    DocumentListColumns columns{};
    std::vector<FolderReportRow> rows;
};

// The report text. Values are escaped; extendedMetadata and the rows' metadata blocks are
// inserted as they are.
std::string buildFolderReport(const FolderReportData& data, bool withMetadata, const ReportContext& context);

// The metadata block of a document: a small table of its non-empty Subject, Category, Author,
// Description and Keywords (escaped), then extendedHtml as it is.
std::string documentMetadataHtml(const catalogue::DocumentRecord& rec, std::string_view extendedHtml);

// The body of the HTML that styleSheet makes of packet, headings removed; empty when either
// is empty or does not parse (reported through the XML error reporter) or the transformation
// fails (its message reported the same way). Never throws for such input.
std::string styledMetadataBody(std::string_view packet, std::string_view styleSheet);

// Gathers the report of a folder from the catalogue: the folder record (kiv::Error when it does
// not exist), its folder type's style sheet, the documents listed for it (with showSubFolders
// those below it too), the columns the settings show, and with withMetadata each document's
// metadata block through its document type's style sheet.
FolderReportData folderReportData(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                  const catalogue::UserSettings& settings, bool showSubFolders, bool withMetadata,
                                  const Locale& locale);

} // namespace kiv::reports
