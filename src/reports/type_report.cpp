/*
 * Writes the configuration of a folder type or a document type as one HTML table, appended piece
 * by piece to a string. Both kinds share the same sequence of rows; the kind decides the wording,
 * the colons after the labels and the number of columns. The three stored source texts come last,
 * each as a label row followed by a preformatted row.
 */
#include "reports/type_report.h"

#include "metadata/xml_util.h"
#include "reports/report_text.h"
#include "search/display.h"

namespace kiv::reports {

namespace {

// The layout step must come first, as it works on the markup itself; after escaping there would be
// no tags left to indent.
std::string sourceText(const std::string& text)
{
    return escapeText(metadata::indentXml(text));
}

} // namespace

std::string buildTypeReport(catalogue::TypeKind kind, const catalogue::TypeConfigRecord& rec, const Locale& locale)
{
    const bool folder = kind == catalogue::TypeKind::Folder;
    // The folder table has a third, filler column, so its full-width cells span three columns and
    // those of a document type two.
    const std::string span = folder ? "3" : "2";
    const char* colon = folder ? ":" : "";
    // Closes one row and opens the next. The first row is therefore opened by hand with the table,
    // and the last one closed by hand at the end.
    const std::string rowBreak = "</tr>\r\n<tr valign=\"top\">\r\n";
    const std::string date = search::shortDateText(rec.date, locale);
    std::string r;
    r += folder ? "<H3>WynKiv Folder type configuration</H3>\r\n" : "<H3>WynKiv Document type configuration</H3>\r\n";
    r += "<Table cellspacing=\"0\" cellPadding=\"3\">\r\n<tr valign=\"top\">\r\n";
    r += folder ? "<td width=\"10\" NoWrap><b>Folder type:</b></td>\r\n"
                : "<td width=\"10\" NoWrap><b>Document type</b></td>\r\n";
    r += "<td>" + escapeText(rec.typeName) + "</td>\r\n";
    if (folder) {
        // This filler cell takes up the spare width; the UserID and Date rows add an empty cell to
        // match it.
        r += "<td width=\"80%\">&nbsp;</td>\r\n";
    }
    r += rowBreak;
    // The std::string is needed because two character pointers cannot be added with +.
    r += std::string("<td><b>UserID") + colon + "</b></td>\r\n<td>" + escapeText(rec.userId) + "</td>\r\n";
    if (folder) {
        r += "<td/>\r\n";
    }
    r += rowBreak;
    r += std::string("<td><b>Date") + colon + "</b></td>\r\n<td>" + escapeText(date) + "</td>\r\n";
    if (folder) {
        r += "<td/>\r\n";
    }
    r += rowBreak;
    r += "<td colspan=\"" + span + "\"><b>Description" + colon + "</b></td>\r\n" + rowBreak;
    r += "<td colspan=\"" + span + "\">" + escapeText(rec.description) + "</td>\r\n" + rowBreak;
    // Holds pointers, so the possibly long texts are not copied; rec outlives the array.
    const std::pair<const char*, const std::string*> sources[] = {
        {"XMP Definitions", &rec.xmpDefinition}, {"HTML Form", &rec.htmlForm}, {"XSL Doc", &rec.xslDoc}};
    for (size_t i = 0; i < std::size(sources); ++i) {
        r += "<td colspan=\"" + span + "\"><b>" + sources[i].first + colon + "</b></td>\r\n" + rowBreak;
        r += "<td colspan=\"" + span + "\"><pre>" + sourceText(*sources[i].second) + "</pre></td>\r\n";
        // No row break after the last text, since it would open an empty row just before the table
        // ends.
        if (i + 1 < std::size(sources)) {
            r += rowBreak;
        }
    }
    r += "</tr>\r\n</Table>\r\n";
    return r;
}

} // namespace kiv::reports
