/*
 * Collects the thumbnails of a folder, derives from them what the list's filter, colours and
 * columns need, and writes the HTML report. thumbnailListRows fetches the rows, and the other list
 * functions read that vector without changing it. thumbnailReportRows turns each row into display
 * text and marks filtered ones hidden instead of dropping them, so that buildThumbnailReport can
 * still number the rows by their place in the whole list.
 */
#include "reports/thumbnail_report.h"

#include "search/display.h"
#include "search/row_groups.h"
#include "util/strings.h"

#include <algorithm>

namespace kiv::reports {

std::vector<ThumbnailListRow> thumbnailListRows(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                                bool subFolders)
{
    std::vector<ThumbnailListRow> rows;
    for (auto& t : catalogue.thumbnailEntries(folder, false)) {
        rows.push_back({{}, std::move(t)});
    }
    if (!subFolders) {
        return rows;
    }
    // Selected by Parent folders, so that thumbnails of documents catalogued below a folder that
    // has no folder record (update adds documents without folders) are listed too.
    const std::string p = folder.path();
    for (auto& t : catalogue.thumbnailEntries(folder, true)) {
        // The path is built before t is moved into the row. It then loses the selection's path and
        // one separator: with p "D\A", "D\A\B\C" loses 4 characters and becomes "B\C".
        std::string caption = catalogue::FolderKey{t.driveMap, t.parentFolders, t.folder}.path();
        if (!p.empty()) {
            caption.erase(0, std::min(caption.size(), p.size() + 1));
        }
        rows.push_back({std::move(caption), std::move(t)});
    }
    return rows;
}

std::vector<std::string> thumbnailExtensions(const std::vector<ThumbnailListRow>& rows)
{
    // The empty entry stands for no filter: thumbnailRowVisible skips its extension test for it.
    std::vector<std::string> out{""};
    for (const auto& row : rows) {
        const std::string& name = row.record.fileName;
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos) {
            continue;
        }
        // The last period counts, so "scan.tar.GZ" gives ".gz". Lower case makes ".PDF" and ".pdf"
        // one entry.
        std::string ext = str::lowerStr(std::string_view(name).substr(dot));
        if (std::find(out.begin(), out.end(), ext) == out.end()) {
            out.push_back(std::move(ext));
        }
    }
    return out;
}

std::vector<int> thumbnailColourGroups(const std::vector<ThumbnailListRow>& rows)
{
    std::vector<std::string> keys;
    std::vector<bool> plain;
    for (const auto& row : rows) {
        keys.push_back(row.caption);
        // Kept index for index with keys, so that the selection's own rows are recognised as
        // plain.
        plain.push_back(row.caption.empty());
    }
    return search::colourGroups(keys, plain);
}

bool thumbnailSubFolderRows(const std::vector<ThumbnailListRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(), [](const ThumbnailListRow& row) { return !row.caption.empty(); });
}

bool thumbnailRowVisible(std::string_view fileName, std::string_view extension, std::string_view filterText)
{
    if (!extension.empty()) {
        size_t dot = fileName.rfind('.');
        // A name without a period gets an empty extension, which differs from the filter's, so the
        // row is hidden.
        std::string_view ext = dot == std::string_view::npos ? std::string_view() : fileName.substr(dot);
        if (!str::sameTextStr(ext, extension)) {
            return false;
        }
    }
    // Position 0 means the text was not found. An empty filter is settled before any search.
    return filterText.empty() || str::posTextFrom(filterText, fileName) != 0;
}

std::vector<ThumbnailReportRow> thumbnailReportRows(const std::vector<ThumbnailListRow>& rows,
                                                    std::string_view extension, std::string_view filterText,
                                                    const Locale& locale)
{
    std::vector<ThumbnailReportRow> out;
    for (const auto& row : rows) {
        out.push_back({search::shownPath(row.caption), row.record.fileName, std::to_string(row.record.size),
                       search::dateTimeText(row.record.date, locale),
                       !thumbnailRowVisible(row.record.fileName, extension, filterText)});
    }
    return out;
}

std::string buildThumbnailReport(const std::string& displayPath, bool subFoldersShown,
                                 const std::vector<ThumbnailReportRow>& rows, const ReportContext& context)
{
    ReportText r;
    const std::string path = escapeText(displayPath);
    r.line("<Html>").line("<Head>").line("<Title>" + path + "</Title>").line("</Head>").line("<Body>");
    r.line("<b>Thumbnail list for: " + path + "</b><br>").line(generatedLine(context));
    r.line("<p>").line("<table cellpadding=\"3\">").line("<tr valign=\"Top\">").line("<th>Item</th>");
    // Without sub-folders the heading cell stays, but empty, because each row below writes that
    // cell in either case.
    r.line(subFoldersShown ? "<th>Sub-folders</th>" : "<th></th>");
    r.line("<th>File name</th>").line("<th>Size</th>").line("<th>File date</th>").line("</tr>");
    int n = 0;
    for (const auto& row : rows) {
        // Counted before the hidden test: with the second of three rows hidden, the report shows
        // items 1 and 3.
        ++n;
        if (row.hidden) {
            continue;
        }
        r.line("<tr valign=\"top\">").line("<td align=\"right\">").line(std::to_string(n));
        r.line("<td nowrap>").line(escapeText(row.subFolders));
        r.line("<td >").line(escapeText(row.fileName));
        r.line("<td align=\"right\">").line(thousands(row.size, context.locale) + "&nbsp;");
        r.line("<td >").line(escapeText(row.date));
        r.add("</tr>");
    }
    r.line("</table>").line("</BlockQuote>").line("</Body>").line("</Html>");
    return r.take();
}

} // namespace kiv::reports
