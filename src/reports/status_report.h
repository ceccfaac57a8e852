#pragma once

// The document status report: every document with one review status, grouped by folder.

#include "reports/report_text.h"
#include "search/status_query.h"

#include <string>
#include <vector>

namespace kiv::reports {

// The message of a status report without rows.
inline constexpr const char* kNoRecordsToPrint = "No records to print";

// The report of the status list's rows (search::statusCells: drive, parent folders, folder,
// name, title, file date, time, status), in list order. The heading carries today's date from
// context. Throws kiv::Error kNoRecordsToPrint when rows is empty.
std::string buildStatusReport(search::StatusKind kind, const std::vector<std::vector<std::string>>& rows,
                              const ReportContext& context);

} // namespace kiv::reports
