/*
 * Builds the HTML listing of documents with one review status, in a single pass over the rows.
 * Each row's first three cells are joined to a folder text, and a change of that text starts a new
 * group row. The item number runs on through all groups, and the rows are taken in the order
 * given, so equal folders must be neighbours to share one group row.
 */
#include "reports/status_report.h"

#include "util/error.h"

namespace kiv::reports {

std::string buildStatusReport(search::StatusKind kind, const std::vector<std::vector<std::string>>& rows,
                              const ReportContext& context)
{
    // Checked before any text is built, so a caller gets either a complete report or the
    // exception.
    if (rows.empty()) {
        throw Error(kNoRecordsToPrint);
    }
    auto cell = [](const std::vector<std::string>& row, size_t i) { return i < row.size() ? row[i] : std::string(); };
    ReportText r;
    r.line("<Html>").line("<Body>");
    r.line(std::string("<b>Document listing - Status ") + search::statusKindName(kind) + " (" +
           formatDateTime(context.locale.shortDateFormat, context.now, context.locale) + ")</b><BR>");
    r.line(generatedLine(context));
    r.line("<p>").line("<table cellpadding=\"3\">").line("<tr>");
    r.line("<th>Item</th>").line("<th>Name</th>").line("<th>Title</th>").line("<th>File date</th>").line("</tr>");
    std::string previous;
    int n = 0;
    for (const auto& row : rows) {
        // The folder text: drive map, parent folders and folder, empty parts left out.
        std::string folder;
        // Cells "D", "" and "A" give "D/A": the slash is added only between parts that have text.
        for (size_t i = 0; i < 3; ++i) {
            if (!cell(row, i).empty()) {
                folder += (folder.empty() ? "" : "/") + cell(row, i);
            }
        }
        // n is still 0 only for the first row, because it is incremented further down. That row
        // therefore gets its group row even when its folder text is empty and equals the initial
        // previous.
        if (n == 0 || folder != previous) {
            r.line("<tr valign=\"top\">").line("<td colspan=\"4\"><b>" + escapeText(folder) + "</b>\r\n</td>");
            r.line("</tr>");
        }
        previous = folder;
        r.line("<tr valign=\"top\">").line("<td align=\"right\">" + std::to_string(++n) + "</td>");
        // Name, title and file date are cells 3 to 5. The time and status cells are not printed.
        r.line("<td>" + escapeText(cell(row, 3)) + "</td>").line("<td>" + escapeText(cell(row, 4)) + "</td>");
        r.line("<td nowrap>" + escapeText(cell(row, 5)) + "</td>").line("</tr>");
    }
    r.line("</table>").line("</Body>").line("</Html>");
    return r.take();
}

} // namespace kiv::reports
