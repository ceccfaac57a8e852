#pragma once

// The reports of the main window, shown through the memo dialog.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "reports/folder_report.h"

class QWidget;

namespace kiv::gui {

class DocumentList;

// The folder report's rows and columns as the document list shows them: its visible columns, its
// current order, and the rows the quick filter hides marked hidden (they keep their item numbers).
// Rows of data that the list does not hold are left out.
void applyListAsShown(reports::FolderReportData& data, DocumentList& list);

// "Print" > "Without document metadata" / "with document metadata": the report of the list's folder
// as shown, in the memo dialog captioned "Folder report" on its preview. Throws kiv::Error when the
// folder's record is gone.
void showFolderReport(QWidget* parent, const catalogue::Store& catalogue, DocumentList& list,
                      const catalogue::UserSettings& settings, bool withMetadata);

} // namespace kiv::gui
