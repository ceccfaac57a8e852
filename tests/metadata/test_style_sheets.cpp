/*
 * Checks the style sheet generated from a definition tree, the HTML it renders from a packet, and
 * the small builders that make its tables, cells and XPath selects. Most generator tests parse the
 * sheet with sheetOf() and look at one table row per definition item, through spans() for the
 * layout and selectOf() for the value shown. Rows are numbered from 1, as in XPath. The rendering
 * test then runs a generated sheet over a built packet.
 */
#include "metadata/definition.h"
#include "metadata/metadata_test_support.h"
#include "metadata/packets.h"
#include "metadata/style_sheets.h"
#include "metadata/xml_util.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;
using kiv::metadata::test::readFixture;
using kiv::metadata::test::RecordingReporter;

namespace {

DefinitionItem field(std::string label, std::string kind = "EditBox", std::vector<DefinitionItem> children = {})
{
    // Filled by position: the third member is left empty and the children come last.
    return DefinitionItem{std::move(label), std::move(kind), "", std::move(children)};
}

// The generated style sheet, parsed, with "xsl" registered for XPath.
XmlDocument sheetOf(const DefinitionTree& tree, const std::string& typeName = "T")
{
    XmlDocument doc;
    EXPECT_TRUE(loadXmlText(doc, generateStyleSheet(tree, typeName), false, true));
    return doc;
}

// "colspan" of each cell of row n (1-based), "-" for none.
std::vector<std::string> spans(const XmlDocument& doc, int n)
{
    std::vector<std::string> out;
    // Takes only the direct cells of the row, so comparing the whole list checks the number of
    // cells as well as their spans.
    for (const XmlNode& td : doc.selectNodes("//table/tr[" + std::to_string(n) + "]/td")) {
        out.push_back(td.attribute("colspan").value_or("-"));
    }
    return out;
}

std::string selectOf(const XmlDocument& doc, int n)
{
    XmlNode v = doc.selectSingleNode("//table/tr[" + std::to_string(n) + "]//xsl:value-of");
    // "(none)" marks a row that shows no value, while an empty string means a value-of without a
    // select attribute.
    return v ? v.attribute("select").value_or("") : "(none)";
}

} // namespace

TEST(GenerateStyleSheet, FlatDefinitionHasNoSpans)
{
    XmlDocument doc = sheetOf({field("Title"), field("Author")});
    EXPECT_EQ(spans(doc, 1), (std::vector<std::string>{"-", "-"}));
    EXPECT_EQ(spans(doc, 2), (std::vector<std::string>{"-", "-"}));
    EXPECT_EQ(selectOf(doc, 2), "wyn:metadata/Author");
    EXPECT_EQ(doc.selectSingleNode("//table/tr[1]").attribute("valign"), std::optional<std::string>("top"));
    EXPECT_EQ(doc.selectSingleNode("//table").attributes(),
              (std::vector<std::pair<std::string, std::string>>{{"cellspacing", "0"}, {"cellpadding", "3"}}));
}

TEST(GenerateStyleSheet, HeaderWithChildren)
{
    // The header adds its label to the path of its child, giving wyn:metadata/Address/Street, and
    // has a one-cell row of its own. The child's row has three cells, where a field of a flat
    // definition has two.
    XmlDocument doc = sheetOf({field("Address", "Header", {field("Street")})});
    EXPECT_EQ(spans(doc, 1), (std::vector<std::string>{"-"}));
    EXPECT_EQ(doc.selectSingleNode("//table/tr[1]/td/xsl:text").text(), "Address");
    EXPECT_EQ(spans(doc, 2), (std::vector<std::string>{"2", "2", "-"}));
    EXPECT_EQ(selectOf(doc, 2), "wyn:metadata/Address/Street");
}

TEST(GenerateStyleSheet, KindsDecideTheValueCell)
{
    // "Date" is matched in its exact case: Born gets a date format, while Seen, with "date", is
    // shown as a plain value.
    XmlDocument doc = sheetOf({field("Born", "Date"), field("Seen", "date"), field("Notes", "Memo"),
                               field("Group", "header"), field("Other", "memo")});
    EXPECT_EQ(selectOf(doc, 1), "ms:format-date(wyn:metadata/Born,'dd-MMM-yyyy')");
    EXPECT_EQ(selectOf(doc, 2), "wyn:metadata/Seen");
    // A memo: one cell with the label, a line break and the value.
    EXPECT_EQ(spans(doc, 3), (std::vector<std::string>{"-"}));
    auto memoCell = doc.selectSingleNode("//table/tr[3]/td").children();
    ASSERT_EQ(memoCell.size(), 3u);
    EXPECT_EQ(memoCell[0].name(), "xsl:text");
    EXPECT_EQ(memoCell[1].name(), "br");
    EXPECT_EQ(memoCell[2].name(), "xsl:value-of");
    // "header" in lower case is still a header; "memo" in lower case is not a memo.
    EXPECT_EQ(doc.selectNodes("//table/tr[4]//xsl:value-of").size(), 0u);
    EXPECT_EQ(spans(doc, 5), (std::vector<std::string>{"-", "-"}));
}

TEST(GenerateStyleSheet, TitleAndHeadingCarryTheTypeNameAsText)
{
    XmlDocument doc = sheetOf({field("A <b> & \"c\"")}, "Report <x> & y");
    EXPECT_EQ(doc.selectSingleNode("//head/Title/xsl:text").text(), "Report <x> & y");
    EXPECT_EQ(doc.selectSingleNode("//body/H3/xsl:text").text(), "Report <x> & y");
    EXPECT_EQ(doc.selectSingleNode("//table/tr[1]/td[1]/xsl:text").text(), "A <b> & \"c\"");
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // sheet starts with the XML declaration, even for an empty tree.
    EXPECT_EQ(generateStyleSheet({}, "T").rfind("<?xml version=\"1.0\"", 0), 0u);
}

TEST(ApplyStyleSheet, RendersAPacketAsHtml)
{
    DefinitionTree tree = loadDefinition(readFixture("address_definition.xml"));
    tree.push_back(field("Born", "Date"));
    const std::string sheet = generateStyleSheet(tree, "Place");
    const std::string packet =
        buildMetadataPacket({"wyn:xsd=#wyn:xsd", "rootElement=wyn:metadata", "wyn:metadata/Address/Street=High Street",
                             "wyn:metadata/Born=2005-03-01"})
            .text;
    std::string html = applyStyleSheet(packet, sheet);
    EXPECT_NE(html.find("<H3>Place</H3>"), std::string::npos) << html;
    EXPECT_NE(html.find("High Street"), std::string::npos) << html;
    // 2005-03-01 is shown as 01-Mar-2005. The value cell of this top-level field spans two columns
    // because the fields under Address make the table deeper.
    EXPECT_NE(html.find("<td colspan=\"2\">01-Mar-2005</td>"), std::string::npos) << html;

    RecordingReporter r;
    ScopedXmlErrorReporter scope(&r);
    // Both calls return an empty string, and together they report exactly one error. The reporter
    // is installed after the good run, so it counts these two calls only.
    EXPECT_EQ(applyStyleSheet("<broken", sheet), "");
    EXPECT_EQ(applyStyleSheet(packet, ""), "");
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST(XslBuilders, AttributesInOrderAndColours)
{
    XmlDocument doc;
    // The root declares the xsl prefix because elements such as xsl:text are created in this
    // document.
    ASSERT_TRUE(loadXmlText(doc, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>",
                            false, true));
    EXPECT_EQ(createTable(doc, "0", "Red", "100%", "1", "3").attributes(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"cellspacing", "0"}, {"cellpadding", "3"}, {"border", "1"}, {"bgcolor", "Red"}, {"width", "100%"}}));
    // "White" and "None" mean that no colour is written, and a span of 1 is left out too, so the
    // cell below has no attributes at all.
    EXPECT_EQ(createTable(doc, "0", "White").attributes().size(), 1u);
    EXPECT_TRUE(createCell(doc, 1, "None").attributes().empty());
    EXPECT_EQ(createCell(doc, 3, "#eee").attributes(),
              (std::vector<std::pair<std::string, std::string>>{{"colspan", "3"}, {"bgcolor", "#eee"}}));
    EXPECT_EQ(createXslText(doc, "x").name(), "xsl:text");
    EXPECT_EQ(createValueOf(doc, "a", "", 2).attribute("select"), std::optional<std::string>("a"));
}

TEST(XslBuilders, ValueOfSelectCaseModes)
{
    EXPECT_EQ(valueOfSelect("p", "", 2), "p");
    // Mode 2 leaves the case alone, 0 gives upper and 1 lower case. translate() pairs letters by
    // position, so both alphabets must keep the same order; here s stands before q in both. A date
    // format is applied first and the change of case acts on its result.
    EXPECT_EQ(valueOfSelect("p", "", 0), "translate(p,'abcdefghijklmnopsqrtuvwxyz', 'ABCDEFGHIJKLMNOPSQRTUVWXYZ')");
    EXPECT_EQ(valueOfSelect("p", "dd-MMM-yyyy", 1),
              "translate(ms:format-date(p,'dd-MMM-yyyy'),'ABCDEFGHIJKLMNOPSQRTUVWXYZ', 'abcdefghijklmnopsqrtuvwxyz')");
}
