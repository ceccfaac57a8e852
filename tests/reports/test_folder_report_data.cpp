// Gathering the folder report from a catalogue: style sheets applied to the packets, headings
// removed, the columns the settings show, the metadata blocks, and packets that do not parse.

#include "catalogue/catalogue.h"
#include "catalogue/type_records.h"
#include "metadata/definition.h"
#include "metadata/style_sheets.h"
#include "metadata/xml_util.h"
#include "reports/folder_report.h"
#include "reports/report_fixture.h"
#include "search/catalogue_fixture.h"
#include "util/error.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace kiv;
using namespace kiv::reports;

namespace {

// Binary mode hands the bytes on unchanged, line endings included. A file that cannot be opened
// gives an empty string.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(KIV_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Collects XML errors in the order they are reported, so a test can count them and look at their
// text.
class Messages : public metadata::XmlErrorReporter
{
  public:
    void showError(const std::string& message) override { messages.push_back(message); }
    std::string askSaveFile(const std::string&) override { return {}; }
    std::vector<std::string> messages;
};

// One folder record, Alpha, with a good packet; one letter in it, also good; one letter in Old
// below it whose packet is broken; and one document in a sibling folder. Each test gathers the
// report for a folder path and checks which of these come through.
class GatheredFolderReport : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        cat = catalogue::Catalogue::openInMemory();
        std::string xsl = metadata::generateStyleSheet(
            metadata::loadDefinition(readFixture("metadata/address_definition.xml")), "Project");
        catalogue::TypeConfigRecord folderType;
        folderType.typeName = "Project";
        folderType.xslDoc = xsl;
        kiv::catalogue::addType(*cat, catalogue::TypeKind::Folder, folderType);
        // The document type copies the folder type and changes only its name, so folders and
        // letters are styled by the same sheet.
        catalogue::TypeConfigRecord docType = folderType;
        docType.typeName = "Letter";
        kiv::catalogue::addType(*cat, catalogue::TypeKind::Document, docType);

        auto f = fixture::folderAt("D1\\Projects\\Alpha");
        f.folderTitle = "Alpha";
        f.folderType = "Project";
        // The folder's address differs from the letter's, so finding "High Street" or "Low Road"
        // in the output shows whose packet was styled.
        f.xmpData = packet("High Street", "Leeds");
        cat->insertFolder(f);

        auto d = fixture::documentAt("D1\\Projects\\Alpha", "letter.txt");
        d.documentType = "Letter";
        d.subject = "Rent";
        d.xmpData = packet("Low Road", "York");
        d.fileSize = 1234;
        cat->insertDocument(d);
        auto broken = fixture::documentAt("D1\\Projects\\Alpha\\Old", "broken.txt");
        broken.documentType = "Letter";
        // Two elements are left open, so the packet is not well-formed XML.
        broken.xmpData = "<wyn:metadata><Address>";
        cat->insertDocument(broken);
        // "Projects\Alpha2" begins with the text "Projects\Alpha", so a plain prefix match on the
        // path would wrongly list this document too.
        cat->insertDocument(fixture::documentAt("D1\\Projects\\Alpha2", "sibling.txt"));
    }

    static std::string packet(const std::string& street, const std::string& city)
    {
        return "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><Address><Street>" + street +
               "</Street><City>" + city + "</City></Address><Notes/></wyn:metadata>";
    }

    std::unique_ptr<catalogue::Catalogue> cat;
};

TEST_F(GatheredFolderReport, StyledMetadataWithoutHeadingsAndTheShownColumns)
{
    Messages messages;
    // Takes the address of messages, which is declared first and so outlives the scope.
    metadata::ScopedXmlErrorReporter scope(&messages);
    catalogue::UserSettings settings; // title, file date, time and size shown
    auto d = folderReportData(*cat, {"D1", "Projects", "Alpha"}, settings, true, true, Locale::iso());
    EXPECT_EQ(d.parentFolders, "Projects");
    EXPECT_NE(d.extendedMetadata.find("High Street"), std::string::npos) << d.extendedMetadata;
    EXPECT_EQ(d.extendedMetadata.find("<h"), std::string::npos) << d.extendedMetadata;
    // Compared with the next test, the first flag follows the sub-folders choice and the last
    // follows statusShow.
    EXPECT_EQ(d.columns, (DocumentListColumns{true, true, false, true, true, true, true, false}));
    ASSERT_EQ(d.rows.size(), 2u); // the sibling Alpha2 is not below Alpha
    EXPECT_EQ(d.rows[0].cells[1], "letter.txt");
    EXPECT_NE(d.rows[0].metadata.find("Subject: </td><td colspan=\"3\">Rent"), std::string::npos);
    EXPECT_NE(d.rows[0].metadata.find("Low Road"), std::string::npos);
    // The first cell is the path relative to the reported folder: "Old", not "Projects\Alpha\Old".
    EXPECT_EQ(d.rows[1].cells[0], "Old");
    EXPECT_EQ(d.rows[1].metadata, ""); // its packet does not parse
    // The broken packet costs one message and its own metadata block; its row is still listed.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("Error in XML document"), std::string::npos);

    // The metadata row spans the header cells after "Item": sub-folders, name, title, date, size.
    std::string report = buildFolderReport(d, true, kiv::fixture::fixedContext());
    EXPECT_NE(report.find("<td colspan=\"5\"><Table cellspacing"), std::string::npos);
    // The size 1234 is written with the ISO locale's thousands separator, right-aligned.
    EXPECT_NE(report.find("<td align=\"right\">\r\n1,234\r\n"), std::string::npos);
}

TEST_F(GatheredFolderReport, WithoutSubFoldersTheColumnStaysHidden)
{
    catalogue::UserSettings settings;
    settings.statusShow = true;
    auto d = folderReportData(*cat, {"D1", "Projects", "Alpha"}, settings, false, false, Locale::iso());
    EXPECT_EQ(d.columns, (DocumentListColumns{false, true, false, true, true, true, true, true}));
    // Only letter.txt is left, because broken.txt lies in Old. Its metadata is empty although its
    // packet is good, since metadata was not asked for.
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_EQ(d.rows[0].metadata, "");
}

TEST_F(GatheredFolderReport, UnknownFolder)
{
    catalogue::UserSettings settings;
    // A path that matches no folder raises an error instead of giving a report without rows.
    EXPECT_THROW(folderReportData(*cat, {"D1", "Projects", "Nope"}, settings, false, false, Locale::iso()), Error);
}

TEST(StyledMetadataBody, EmptyOrBrokenInputGivesNothing)
{
    Messages messages;
    metadata::ScopedXmlErrorReporter scope(&messages);
    EXPECT_EQ(styledMetadataBody("", "<x/>"), "");
    EXPECT_EQ(styledMetadataBody("<a/>", ""), "");
    EXPECT_EQ(styledMetadataBody("<a/>", "<not-a-style-sheet/>"), "");
    // Three empty results but a single message: an empty result does not by itself mean that an
    // error was reported.
    EXPECT_EQ(messages.messages.size(), 1u);
}

} // namespace
