/*
 * Turns a folder of the catalogue into an HTML report. The work has two stages: folderReportData
 * reads the folder record and its documents into a FolderReportData, and buildFolderReport turns
 * that structure into text without touching the catalogue. Plain values stay raw in the structure
 * and are escaped while the text is built, whereas the metadata blocks are finished HTML by then
 * and go in untouched. The eight column flags and each row's cells share one index order, which
 * ties the two stages together.
 */
#include "reports/folder_report.h"

#include "metadata/style_sheets.h"
#include "metadata/xml_util.h"
#include "population/html_body.h"
#include "search/display.h"
#include "search/folder_search.h"
#include "util/error.h"

#include <fmt/format.h>
#include <map>

namespace kiv::reports {

namespace {

// The placeholder goes out as given, without escaping, so it must already be valid HTML; only the
// value is escaped.
std::string cellOr(const std::string& value, const char* placeholder)
{
    return value.empty() ? std::string(placeholder) : escapeText(value);
}

} // namespace

// The list is positional: each place is a column number that buildFolderReport uses for headers,
// cells and special cases, so reordering it would shift them all. Column 0 needs both the setting
// and at least one sub-folder row, so a plain folder gets no empty column.
DocumentListColumns visibleDocumentColumns(const catalogue::UserSettings& s, bool hasSubFolderRows)
{
    return {hasSubFolderRows && s.subFoldersColumn,
            true,
            s.docTypeShow,
            s.titleShow,
            s.fileDateShow,
            s.timeShow,
            s.sizeShow,
            s.statusShow};
}

std::string buildFolderReport(const FolderReportData& d, bool withMetadata, const ReportContext& context)
{
    ReportText r;
    // Escaped once here because the text is used three times: in the page title, the heading and
    // the Folder Title cell.
    const std::string title = escapeText(d.folderTitle);
    r.line("<Html>").line("<Head>").line("<Title>" + title + "</Title>").line("</Head>").line("<Body>");
    r.line("<b>Folder information for: " + title + "</b><br>");
    r.line(generatedLine(context));
    r.line("<p>").line("<Table cellpadding=\"3\">").line("<tr valign=\"Top\">");
    r.line("<td><b>Drive:</b> </td>").line("<td>" + escapeText(d.driveMap) + "</td>");
    r.line("<td><b>Parent folders:</b> </td>").line("<td>").line(cellOr(d.parentFolders, " N.A. ")).line("</td>");
    r.line("<td><b>Folder:</b></td>").line("<td>").line(cellOr(d.folder, " N.A. ")).line("</td>");
    r.line("<td><b>Folder type:</b> " + cellOr(d.folderType, " N.A. ") + "</td>");
    r.line("<td><b>Date: </b>" + escapeText(d.dateText) + "</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Folder Title:</b> </td>");
    r.line("<td colspan=\"7\">").line(title).line("</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Description:</b> </td>");
    r.line("<td colspan=\"8\">").line(escapeText(d.description)).line("</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Keywords:</b> </td>");
    r.line("<td colspan=\"8\">").line(escapeText(d.keywords)).line("</td>").line("</tr>");
    // The block is already HTML from a style sheet, so escaping it would show its tags as text.
    // When it is empty the whole row is left out.
    if (!d.extendedMetadata.empty()) {
        r.line("<tr>").line("<td valign=\"top\"><b>Extended Metadata</b></td>");
        r.line("<td colspan=\"8\">" + d.extendedMetadata + "</td>").line("</tr>");
    }
    r.line("</table>").line("<Blockquote>").line("<b>Documents in folder</b><br>");
    r.line("<table cellpadding=\"3\">").line("<tr valign=\"Top\">").line("<th>Item</th>");

    // Indexed by column number. The null at 5 means the time has no column of its own; it is added
    // to the file date cell instead.
    static const char* const kHeaders[8] = {"<th>Sub-folders</th>", "<th>Name</th>",      "<th>Doc Type</th>",
                                            "<th>Title</th>",       "<th>File date</th>", nullptr,
                                            "<th>Size</th>",        "<th>Status</th>"};
    // Counts the headers written after Item, which is the width a metadata row must span. With all
    // eight columns visible it is 7, because column 5 has no header.
    int headerCount = 0;
    for (int c = 0; c < 8; ++c) {
        if (d.columns[c] && kHeaders[c]) {
            r.line(kHeaders[c]);
            ++headerCount;
        }
    }
    r.line("</tr>");

    // The opening tags run parallel to kHeaders and must be null at the same places, or cells
    // would no longer stand under their headers.
    static const char* const kCells[8] = {
        "<td>", "<td >", "<td >", "<td >", "<td nowrap>", nullptr, "<td align=\"right\">", "<td >"};
    int item = 0;
    for (const auto& row : d.rows) {
        // Counted before the hidden test so that rows keep their numbers: with the second of three
        // rows hidden, the report shows items 1 and 3.
        ++item;
        if (row.hidden) {
            continue;
        }
        // A row with fewer than eight cells gives empty text for the rest instead of reading past
        // its end.
        auto cell = [&](int c) { return c < static_cast<int>(row.cells.size()) ? row.cells[c] : std::string(); };
        r.line("<tr valign=\"top\">").line("<td align=\"right\">").line(std::to_string(item));
        for (int c = 0; c < 8; ++c) {
            if (!d.columns[c] || !kCells[c]) {
                continue;
            }
            r.line(kCells[c]);
            if (c == 4) {
                std::string value = escapeText(cell(4));
                // Column 5 is tested here because the loop skips it; the time therefore appears
                // only as part of a visible file date cell.
                if (d.columns[5]) {
                    value += " " + escapeText(cell(5));
                }
                r.line(value);
            } else if (c == 6) {
                r.line(thousands(cell(6), context.locale));
            } else {
                r.line(escapeText(cell(c)));
            }
        }
        r.add("</tr>");
        // The block gets a table row of its own: one blank cell under Item, then one cell across
        // the headerCount columns. The row is written even when the document's block is empty.
        if (withMetadata) {
            r.line("<tr valign=\"top\">").line("<td colspan=\"1\">&nbsp;");
            r.line(fmt::format("<td colspan=\"{}\">{}</td>", headerCount, row.metadata)).line("</tr>");
        }
    }
    r.line("</table>").line("</BlockQuote>").line("</Body>").line("</Html>");
    return r.take();
}

std::string documentMetadataHtml(const catalogue::DocumentRecord& rec, std::string_view extendedHtml)
{
    std::string out;
    // Keeps a document with none of the five values from getting an empty table. The extended HTML
    // is appended below in either case.
    if (!rec.subject.empty() || !rec.category.empty() || !rec.description.empty() || !rec.author.empty() ||
        !rec.keywords.empty()) {
        out += "<Table cellspacing=\"0\" cellpadding=\"3\">\r\n";
        if (!rec.subject.empty()) {
            out += "<tr><td>Subject: </td><td colspan=\"3\">" + escapeText(rec.subject) + "</td></tr>\r\n";
        }
        if (!rec.category.empty() || !rec.author.empty()) {
            out += "<td>Category: </td><td>" + escapeText(rec.category) + "</td><td>Author: </td><td>" +
                   escapeText(rec.author) + "</td></tr>";
        }
        if (!rec.description.empty()) {
            out += "<tr><td>Description: </td><td colspan=\"3\">" + escapeText(rec.description) + "</td></tr>";
        }
        if (!rec.keywords.empty()) {
            out += "<tr><td>Keywords: </td><td colspan=\"3\">" + escapeText(rec.keywords) + "</td></tr>";
        }
        out += "</Table>\r\n";
    }
    out += extendedHtml;
    return out;
}

std::string styledMetadataBody(std::string_view packet, std::string_view styleSheet)
{
    // With no packet or no style sheet there is nothing to transform, so this returns before the
    // XML code runs and no error is reported.
    if (packet.empty() || styleSheet.empty()) {
        return {};
    }
    std::string html;
    try {
        html = metadata::applyStyleSheet(packet, styleSheet);
    } catch (const Error& e) {
        // The failure is reported and swallowed here, so one bad packet costs only its own block
        // and the rest of the report is still built.
        metadata::xmlErrorReporter().showError(e.what());
        return {};
    }
    return html.empty() ? std::string() : population::extractHtmlBody(html);
}

FolderReportData folderReportData(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                  const catalogue::UserSettings& settings, bool showSubFolders, bool withMetadata,
                                  const Locale& locale)
{
    auto rec = catalogue.findFolder(folder);
    if (!rec) {
        throw Error(fmt::format("Folder {} not found", search::shownPath(search::folderText(folder))));
    }
    FolderReportData d;
    d.driveMap = rec->driveMap;
    d.parentFolders = search::shownPath(rec->parentFolders);
    d.folder = rec->folder;
    d.folderTitle = rec->folderTitle;
    d.folderType = rec->folderType;
    d.dateText = search::dateTimeText(rec->date, locale);
    d.description = rec->description;
    d.keywords = rec->keywords;
    if (!rec->xmpData.empty()) {
        // A folder without a type looks up its style sheet under " N.A. ", the same text the
        // report prints for an empty folder type.
        d.extendedMetadata = styledMetadataBody(
            rec->xmpData, catalogue.folderTypeXslDoc(rec->folderType.empty() ? " N.A. " : rec->folderType));
    }
    auto rows = search::foundFolderDocuments(catalogue, rec->key(), showSubFolders);
    // A single row with a caption is enough to count as a sub-folder row. All rows must be looked
    // at before the columns are chosen, hence the separate pass.
    bool hasSub = false;
    for (const auto& row : rows) {
        hasSub = hasSub || !row.caption.empty();
    }
    d.columns = visibleDocumentColumns(settings, hasSub);
    // Each type's style sheet is fetched from the catalogue once per report: 200 documents of one
    // type cost one lookup. An empty result is kept too, so it is not asked for again.
    std::map<std::string, std::string> styleSheets; // document type -> its style sheet
    for (const auto& row : rows) {
        FolderReportRow out;
        out.cells = search::folderDocumentCells(row, locale);
        if (withMetadata) {
            std::string body;
            const auto& doc = row.record;
            // Without a type or a packet the body stays empty, and the block then holds only the
            // document's own fields.
            if (!doc.documentType.empty() && !doc.xmpData.empty()) {
                auto it = styleSheets.find(doc.documentType);
                if (it == styleSheets.end()) {
                    it = styleSheets.emplace(doc.documentType, catalogue.docTypeXslDoc(doc.documentType)).first;
                }
                body = styledMetadataBody(doc.xmpData, it->second);
            }
            out.metadata = documentMetadataHtml(doc, body);
        }
        d.rows.push_back(std::move(out));
    }
    return d;
}

} // namespace kiv::reports
