/*
 * Turns rows of display cells, and one folder record, into HTML text for the two searches. Each
 * build function appends to its own ReportText in page order and hands the finished text over with
 * take(), so no state is shared between reports. Cells are read by position through cell(), and
 * catalogue text goes through escapeText as it enters the markup. folderInfoData prepares the
 * folder part that buildFolderInfoReport prints.
 */
#include "reports/search_reports.h"

#include "search/display.h"

namespace kiv::reports {

namespace {

// An index past the end of the row gives an empty string instead of an invalid read, so a row of
// four cells asked for index 5 still fills its table column with nothing.
std::string cell(const Cells& row, size_t i)
{
    return i < row.size() ? row[i] : std::string();
}

// The test is made on the raw value, before escaping; an empty one becomes a dash so that its
// table cell is not blank.
std::string orDash(const std::string& value)
{
    return value.empty() ? std::string(" - ") : escapeText(value);
}

} // namespace

std::string buildFolderResultsReport(const std::vector<Cells>& rows, const ReportContext& context)
{
    ReportText r;
    r.line("<html>").line("<head>").add("<Title>Folder search results</Title>").line("</head>").line("<body>");
    r.line("<B>Folder Search results</B><br>").line(generatedLine(context));
    r.line("<p>").line("<Table cellpadding=\"3\">").line("<tr>");
    for (const char* h : {"Drive", "Parent folders", "Folder", "Title", "Date", "Time"}) {
        r.line(std::string("<th>") + h + "</th>");
    }
    r.line("</tr>");
    for (const auto& row : rows) {
        r.line("<tr valign=\"Top\">");
        // The limit of six matches the six headings above: further cells are ignored, and a
        // shorter row still gets six table cells.
        for (size_t i = 0; i < 6; ++i) {
            r.line("<td>" + escapeText(cell(row, i)) + "</td>");
        }
        r.line("</tr>");
    }
    r.line("</table>").line("</body>").line("</html>");
    return r.take();
}

FolderInfoData folderInfoData(const catalogue::FolderRecord& rec, const Locale& locale)
{
    // The values are matched to FolderInfoData by position. All its members are strings, so two
    // swapped entries would still compile and show up under the wrong label. The text is left
    // unescaped here because buildFolderInfoReport escapes it; doing both would show the entities
    // themselves.
    return {rec.driveMap,   search::shownPath(rec.parentFolders),   rec.folder,      rec.folderTitle,
            rec.folderType, search::dateTimeText(rec.date, locale), rec.description, rec.keywords};
}

std::string buildFolderInfoReport(const FolderInfoData& f, const std::vector<Cells>& documentRows,
                                  const ReportContext& context)
{
    ReportText r;
    // Escaped once for its three uses: the page title, the heading and the Folder Title row. It
    // must not be escaped again there.
    const std::string title = escapeText(f.folderTitle);
    r.line("<Html>").line("<Head>").line("<Title>" + title + "</Title>").line("</Head>").line("<Body>");
    r.line("<h3>" + title + "</h3>");
    r.line("<Table cellpadding=\"3\">").line("<tr valign=\"top\">");
    r.line("<td><b>Drive:</b> </td>").line("<td>" + escapeText(f.driveMap) + "</td>");
    r.line("<td><b>Parent folders:</b> </td>").line("<td>" + escapeText(f.parentFolders) + "</td>");
    r.line("<td><b>Folder:</b></td>").line("<td>" + orDash(f.folder) + "</td>");
    r.line("<td><b>Folder type:</b> " + orDash(f.folderType) + "</td>");
    r.line("<td><b>Date: </b>" + escapeText(f.dateText) + "</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Folder Title:</b> </td>");
    r.line("<td colspan=\"7\">" + title + "</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Description:</b> </td>");
    r.line("<td colspan=\"8\">" + escapeText(f.description) + "</td>").line("</tr>");
    r.line("<tr>").line("<td valign=\"Top\"><b>Keywords:</b> </td>");
    r.line("<td colspan=\"8\">" + escapeText(f.keywords) + "</td>").line("</tr>");
    r.line("</table>").line("<Blockquote>").line("<b>Documents in folder</b><br>");
    r.line("<table cellpadding=\"3\">").line("<tr>");
    for (const char* h : {"<th>Item</th>", "<th></th>", "<th>Name</th>", "<th>Doc Type</th>", "<th>Title</th>",
                          "<th>File Date</th>", "<th>Size</th>"}) {
        r.line(h);
    }
    r.line("</tr>");
    int n = 0;
    for (const auto& row : documentRows) {
        // The increment comes before the conversion, so the first document is number 1.
        r.line("<tr valign=\"top\">").line("<td align=\"right\" valign=\"top\">").line(std::to_string(++n));
        r.line("<td valign=\"top\" nowrap>").line(escapeText(cell(row, 0)));
        // With the number and cell 0 before them and the size after them, these four fill the
        // seven columns of the heading. Cell 5 (time) and cell 7 (status) are passed over, so a
        // change to the row layout must be followed here by index.
        for (size_t i : {1, 2, 3, 4}) {
            r.line("<td valign=\"top\">").line(escapeText(cell(row, i)));
        }
        r.line("<td valign=\"top\" align=\"right\">").line(thousands(cell(row, 6), context.locale));
        r.add("</tr>");
    }
    r.line("</table>").line("</BlockQuote>").line("</Body>").line("</Html>");
    return r.take();
}

// The flag alone chooses the heading: with fullText false searchText is not used, and with
// fullText true an empty searchText still gives the fulltext heading, with nothing between the
// quotes.
std::string buildDocumentSearchReport(const std::vector<Cells>& rows, bool fullText, const std::string& searchText,
                                      const ReportContext& context)
{
    ReportText r;
    if (fullText) {
        r.line("<b>Document fulltext search result for \"" + escapeText(searchText) + "\"</b><br>");
    } else {
        r.line("<b>Document metadata search result</b><br>");
    }
    r.line(generatedLine(context));
    r.line("<p>").line("<Table cellpadding=\"3\">").line("<tr>");
    for (const char* h :
         {"<th> </th>", "<th>Name</th>", "<th>Title</th>", "<th>File date</th>", "<th>Time</th>", "<th>Size</th>"}) {
        r.line(h);
    }
    r.line("</tr>");
    std::string previous;
    bool first = true;
    for (const auto& row : rows) {
        std::string folder = cell(row, 1);
        // Drive "D" with folder "A/B" gives "D/A/B"; an empty folder gives just "D", without a
        // trailing slash.
        std::string path = cell(row, 0) + (folder.empty() ? "" : "/") + folder;
        // Only neighbouring rows are compared, so the rows must arrive grouped by folder: paths X,
        // X, Y, X would give three path rows. The first flag is needed because a first row with an
        // empty path would equal the initial value of previous and get no path row.
        if (first || path != previous) {
            r.line("<Tr valign=\"Top\">").line("<td colspan=\"7\"><b>Path: " + escapeText(path) + "</b></td>");
            r.line("</tr>");
        }
        first = false;
        previous = path;
        r.line("<tr valign=\"Top\">").line("<td></td>");
        // Cells 2 to 6 follow the empty first column, which makes six columns as in the heading;
        // cells 0 and 1 are already in the path row.
        for (size_t i = 2; i < 7; ++i) {
            r.line("<td>" + escapeText(cell(row, i)) + "</td>");
        }
        r.line("</tr>");
    }
    r.line("</Table>");
    return r.take();
}

} // namespace kiv::reports
