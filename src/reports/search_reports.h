#pragma once

// The reports of the two searches: the folder search's result list and its "Folder info" page,
// and the document search's result list grouped by folder. Rows are given as the lists show
// them (search::folderResultCells, folderDocumentCells, documentResultCells).

#include "catalogue/records.h"
#include "reports/report_text.h"

#include <string>
#include <vector>

namespace kiv::reports {

using Cells = std::vector<std::string>;

// "Folder Search results": one table row per result row with its six cells.
std::string buildFolderResultsReport(const std::vector<Cells>& rows, const ReportContext& context);

// The folder part of the "Folder info" page, as displayed.
struct FolderInfoData
{
    std::string driveMap;
    std::string parentFolders; // as shown ("/" between names)
    std::string folder;
    std::string folderTitle;
    std::string folderType;
    std::string dateText;
    std::string description;
    std::string keywords;
};

// The "Folder info" page: the folder record and its document list (rows of eight cells:
// sub-folders, name, doc type, title, file date, time, size, status), numbered from 1, the
// document cells left open as the page has always written them.
std::string buildFolderInfoReport(const FolderInfoData& folder, const std::vector<Cells>& documentRows,
                                  const ReportContext& context);

// The folder part of a folder record as the page displays it.
FolderInfoData folderInfoData(const catalogue::FolderRecord& rec, const Locale& locale);

// The document search report. fullTextSearch empty: metadata mode; otherwise the heading
// quotes the search text. Rows of seven cells (drive, folder, name, title, file date, time,
// size); a "Path: " row starts each new folder.
std::string buildDocumentSearchReport(const std::vector<Cells>& rows, bool fullText, const std::string& searchText,
                                      const ReportContext& context);

} // namespace kiv::reports
