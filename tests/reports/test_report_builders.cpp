// Every report builder against its expected file: line ends, placeholders, numbering, sizes,
// escaping of catalogue values and the generated line with a fixed clock and locale.

#include "reports/folder_report.h"
#include "reports/report_fixture.h"
#include "reports/search_reports.h"
#include "reports/status_report.h"
#include "reports/thumbnail_report.h"
#include "reports/type_report.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::reports;
using kiv::fixture::expectReport;
using kiv::fixture::fixedContext;

namespace {

// Builds a fresh value on each call, so a test can change its copy without affecting the others.
// The title, folder and description hold characters that HTML must escape, while the extended
// metadata is already markup with its ampersand escaped.
FolderReportData sampleFolder()
{
    FolderReportData d;
    d.driveMap = "D1";
    d.parentFolders = "Projects/2005";
    d.folder = "Alpha & Beta";
    d.folderTitle = "Alpha <draft>";
    d.folderType = "Project";
    d.dateText = "2005-03-04 15:06:07";
    d.description = "Line one\r\nline two & more";
    d.keywords = "plans, budgets";
    d.extendedMetadata = "<table><tr><td>Client</td><td>Acme &amp; Sons</td></tr></table>";
    // Sub-folders, name, title, date, time and size shown; doc type and status hidden.
    d.columns = {true, true, false, true, true, true, true, false};
    auto row = [](std::vector<std::string> cells, bool hidden, std::string metadata) {
        return FolderReportRow{std::move(cells), hidden, std::move(metadata)};
    };
    // The rows cover a full record with a metadata block, a filtered record that still carries a
    // block, a size of 0 in a sub-folder, and a nested sub-folder whose document has nothing but a
    // name. The filtered row sits second, so visible rows follow it.
    d.rows = {
        row({"", "plan.pdf", "Plan", "Budget <2005>", "2005-03-01", "09:00:00 am", "1234567", "Checked"}, false,
            "<Table cellspacing=\"0\" cellpadding=\"3\">\r\n<tr><td>Subject: </td><td colspan=\"3\">Money</td></tr>\r\n"
            "</Table>\r\n"),
        row({"", "hidden.txt", "", "Hidden by the filter", "2005-03-02", "10:00:00 am", "1", ""}, true, "block"),
        row({"Q1", "notes.txt", "", "Notes", "2005-03-03", "11:30:00 am", "0", ""}, false, ""),
        row({"Q1/Jan", "a&b.txt", "", "", "", "", "", ""}, false, ""),
    };
    return d;
}

TEST(FolderReport, WithoutMetadata)
{
    expectReport(buildFolderReport(sampleFolder(), false, fixedContext()), "folder_report.htm");
}

TEST(FolderReport, WithMetadataAndTimeHidden)
{
    FolderReportData d = sampleFolder();
    d.columns[5] = false; // "Time" hidden: the date cells hold the date alone
    expectReport(buildFolderReport(d, true, fixedContext()), "folder_report_metadata.htm");
}

TEST(FolderReport, PlaceholdersOfTheRootFolderAndNoExtendedMetadata)
{
    // The parent path, folder, type, date, description and keywords are left unset, as this test
    // is about what stands in for them. The sub-folder column is off and the other seven are on.
    FolderReportData d;
    d.driveMap = "D1";
    d.folderTitle = "Root";
    d.columns = {false, true, true, true, true, true, true, true};
    d.rows = {{{"", "top.txt", "Memo", "Top", "2005-01-01", "12:00:00 pm", "2048", "Rescan"}, false, ""}};
    expectReport(buildFolderReport(d, false, fixedContext()), "folder_report_root.htm");
}

TEST(FolderReport, MetadataBlockOfADocument)
{
    catalogue::DocumentRecord rec;
    // With no record values set there is no table: the result is empty, or just the second
    // argument as passed.
    EXPECT_EQ(documentMetadataHtml(rec, ""), "");
    EXPECT_EQ(documentMetadataHtml(rec, "<p>x</p>"), "<p>x</p>");
    rec.subject = "S<1>";
    rec.author = "A & B";
    rec.description = "D";
    rec.keywords = "K";
    // Once record values are present, the table comes first and the second argument follows it.
    // The record's values are escaped, but the second argument is appended as it is, with its tags
    // intact. The unset category keeps its label beside an empty cell.
    EXPECT_EQ(documentMetadataHtml(rec, "<i>xmp</i>"),
              "<Table cellspacing=\"0\" cellpadding=\"3\">\r\n"
              "<tr><td>Subject: </td><td colspan=\"3\">S&lt;1&gt;</td></tr>\r\n"
              "<td>Category: </td><td></td><td>Author: </td><td>A &amp; B</td></tr>"
              "<tr><td>Description: </td><td colspan=\"3\">D</td></tr>"
              "<tr><td>Keywords: </td><td colspan=\"3\">K</td></tr>"
              "</Table>\r\n<i>xmp</i>");
}

TEST(StatusReport, GroupsByFolderAndNumbersRows)
{
    // Four rows make three folder groups: the root of D1, Alpha with two documents, and Misc on
    // D2. Rows of one folder are adjacent, and the groups change on drive as well as on path.
    std::vector<std::vector<std::string>> rows = {
        {"D1", "", "", "top.txt", "Top", "2005-01-01", "10:00:00 am", "Checked"},
        {"D1", "Projects/2005", "Alpha", "a.pdf", "A & B", "2005-02-01", "", "Checked"},
        {"D1", "Projects/2005", "Alpha", "b.pdf", "<B>", "", "", "Checked"},
        {"D2", "", "Misc", "c.txt", "", "2005-03-01", "", "Checked"},
    };
    // The other locale writes the fixed date as 28.08.2005, unlike the row dates, which are
    // already text in ISO form.
    ReportContext other{DateTime{2005, 8, 28, 14, 5, 9, 0}, kiv::fixture::otherLocale()};
    expectReport(buildStatusReport(search::StatusKind::Checked, rows, other), "status_report.htm");
    // The exception is caught by hand because its message is checked too. If nothing is thrown,
    // ADD_FAILURE fails the test.
    try {
        buildStatusReport(search::StatusKind::Rescan, {}, fixedContext());
        ADD_FAILURE() << "an empty list was printed";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No records to print");
    }
}

TEST(FolderSearchReports, ResultsPage)
{
    // The second row is the root of a drive, with parent, folder, date and time all empty.
    std::vector<Cells> rows = {{"D1", "Projects/2005", "Alpha", "Alpha <draft>", "2005-03-04", "03:06:07 pm"},
                               {"D2", "", "", "Root of D2", "", ""}};
    expectReport(buildFolderResultsReport(rows, fixedContext()), "folder_results.htm");
}

TEST(FolderSearchReports, FolderInfoPage)
{
    // The third and fifth values are left empty to cover blank fields in the folder's own block.
    FolderInfoData f{"D1", "Projects/2005", "", "Alpha & Co", "", "2005-03-04 15:06:07", "Desc", "Key"};
    std::vector<Cells> rows = {
        {"", "plan.pdf", "Plan", "Budget", "2005-03-01", "09:00:00 am", "1234567", "Checked"},
        {"Q1/Jan", "a<b>.txt", "", "", "", "", "12", ""},
    };
    expectReport(buildFolderInfoReport(f, rows, fixedContext()), "folder_info.htm");
}

TEST(DocumentSearchReport, FullTextGroupsRowsByPath)
{
    // b.pdf and c.pdf have the same folder path on different drives, so grouping by path without
    // the drive would join them. The first row has an empty path.
    std::vector<Cells> rows = {
        {"D1", "", "top.txt", "Top", "2005-01-01", "10:00:00 am", "10"},
        {"D1", "Projects/2005", "a.pdf", "A & B", "2005-02-01", "11:00:00 am", "2048"},
        {"D1", "Projects/2005", "b.pdf", "B", "2005-02-02", "12:00:00 pm", "4096"},
        {"D2", "Projects/2005", "c.pdf", "C", "", "", "0"},
    };
    // The search text holds quotes and angle brackets, so it needs escaping just as the catalogue
    // values do.
    expectReport(buildDocumentSearchReport(rows, true, "annual \"report\" <x>", fixedContext()),
                 "document_search_fulltext.htm");
    // The same builder with the flag off and no search text has its own expected file; one row is
    // enough, as grouping is covered above.
    expectReport(buildDocumentSearchReport({rows[1]}, false, "", fixedContext()), "document_search_metadata.htm");
}

TEST(ThumbnailReport, FilteredRowsKeepTheirPositionInTheList)
{
    // dog.png is the filtered row and stands between two shown ones, so the third row reveals
    // whether positions are counted before or after filtering.
    std::vector<ThumbnailReportRow> rows = {
        {"", "cat.jpg", "1234567", "2005-01-01 10:00:00", false},
        {"", "dog.png", "2048", "2005-01-02", true},
        {"Sub/Deep", "cat & mouse.jpg", "999", "2005-01-03 11:00:00", false},
    };
    ReportContext other{DateTime{2005, 8, 28, 14, 5, 9, 0}, kiv::fixture::otherLocale()};
    expectReport(buildThumbnailReport("D1/Pictures <2005>", true, rows, other), "thumbnail_report.htm");
    // With the flag off, no sub-folder heading comes between the blank heading and the file name.
    // An empty list still gives a page here, while buildStatusReport throws.
    EXPECT_NE(buildThumbnailReport("D1", false, {}, fixedContext()).find("<th></th>\r\n<th>File name</th>"),
              std::string::npos);
}

TEST(ThumbnailReport, ExtensionAndWordFilters)
{
    // Both filters must pass, and an empty one lets any name through. The extension is compared
    // whole and without regard to case, so Cat.JPG matches .jpg but cat.jpeg does not. The text
    // may occur anywhere in the name, also ignoring case: CAT is found in tomcat.jpg.
    struct Case
    {
        const char* name;
        const char* ext;
        const char* text;
        bool visible;
    } cases[] = {
        {"Cat.JPG", ".jpg", "", true},     {"cat.jpeg", ".jpg", "", false}, {"tomcat.jpg", ".jpg", "CAT", true},
        {"dog.jpg", ".jpg", "cat", false}, {"dog.png", "", "", true},       {"noext", ".jpg", "", false},
        {"cat.png", "", "cat", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thumbnailRowVisible(c.name, c.ext, c.text), c.visible) << c.name << " " << c.ext << " " << c.text;
    }
}

// Shared by both type reports. The description has a bare ampersand, while the form is markup
// whose value already holds an escaped one, so the two kinds of text can be told apart in the
// page.
catalogue::TypeConfigRecord sampleType()
{
    catalogue::TypeConfigRecord t;
    t.typeName = "Project";
    t.userId = "ANNA";
    t.date = DateTime::date(2005, 8, 1);
    t.description = "Projects & plans";
    t.xmpDefinition = "<xmpdata><Client type=\"EditBox\" label=\"Client\"></Client></xmpdata>";
    t.htmlForm = "<form><input name=\"wyn:metadata/Client\" value=\"a&amp;b\"/></form>";
    return t;
}

TEST(TypeReport, FolderType)
{
    // A type report is given the locale alone, without the fixed clock of the other builders; the
    // date passed in is the record's own.
    expectReport(buildTypeReport(catalogue::TypeKind::Folder, sampleType(), Locale::iso()), "folder_type.htm");
}

TEST(TypeReport, DocumentTypeWithAnEmptyDefinition)
{
    // Only the name and the definition change. The HTML form stays filled, so the page has to cope
    // with a form that has no definition beside it.
    catalogue::TypeConfigRecord t = sampleType();
    t.typeName = "Invoice";
    t.xmpDefinition.clear();
    expectReport(buildTypeReport(catalogue::TypeKind::Document, t, Locale::iso()), "document_type.htm");
}

} // namespace
