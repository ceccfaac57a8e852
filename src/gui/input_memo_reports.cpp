/*
 * Gathers the folder report's data from the catalogue, reshapes it to match the document list on
 * screen, and shows the finished HTML in the memo dialog. The report's rows and the list's rows
 * are read separately, so they are joined by name. That join has to come after the data is
 * gathered and before the text is built from it.
 */
#include "gui/input_memo_reports.h"

#include "gui/document_list.h"
#include "gui/document_list_model.h"
#include "gui/error_handler.h"
#include "gui/input_memo_dialog.h"
#include "gui/qt_strings.h"

#include <QTreeView>
#include <map>
#include <utility>

namespace kiv::gui {

void applyListAsShown(reports::FolderReportData& data, DocumentList& list)
{
    for (int c = 0; c < static_cast<int>(data.columns.size()); ++c) {
        data.columns[static_cast<size_t>(c)] = list.isColumnShown(c);
    }
    // Rows are matched on sub-folder caption and file name, which name one document of the list.
    std::map<std::pair<std::string, std::string>, size_t> byName;
    for (size_t i = 0; i < data.rows.size(); ++i) {
        const auto& cells = data.rows[i].cells;
        // A row with fewer than two cells gets no key, so it can never be matched and drops out.
        if (cells.size() > 1) {
            byName.emplace(std::make_pair(cells[0], cells[1]), i);
        }
    }
    // Every row in the list's order, the filtered-out ones too, through an unfiltered twin of its proxy.
    DocumentListModel& model = list.model();
    DocumentListProxy all;
    all.setSourceModel(&model);
    // A sort column of -1 means the list is unsorted, and the twin then keeps the model's own
    // order.
    if (list.proxy().sortColumn() >= 0) {
        all.sort(list.proxy().sortColumn(), list.proxy().sortOrder());
    }
    const bool filtered = list.proxy().filterActive();
    std::vector<reports::FolderReportRow> rows;
    for (int r = 0; r < all.rowCount(); ++r) {
        const int source = all.sourceRow(r);
        const auto it = byName.find({toStd(model.cellText(source, 0)), toStd(model.cellText(source, 1))});
        if (it == byName.end()) {
            continue;
        }
        reports::FolderReportRow row = std::move(data.rows[it->second]);
        row.hidden = filtered && model.row(source).hidden;
        rows.push_back(std::move(row));
    }
    data.rows = std::move(rows);
}

void showFolderReport(QWidget* parent, const catalogue::Store& catalogue, DocumentList& list,
                      const catalogue::UserSettings& settings, bool withMetadata)
{
    QString text;
    {
        // The inner block ends the busy cursor before the modal dialog opens.
        BusyCursor busy;
        const auto context = reports::ReportContext::current();
        auto data = reports::folderReportData(catalogue, list.folder(), settings, settings.showSubFolders, withMetadata,
                                              context.locale);
        applyListAsShown(data, list);
        text = qs(reports::buildFolderReport(data, withMetadata, context));
    }
    showInputMemo(parent, "Folder report", "", true, ".htm", text);
}

} // namespace kiv::gui
