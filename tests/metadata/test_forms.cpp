/*
 * Checks the HTML forms made from a definition and the filling of such forms from a metadata
 * packet. A definition becomes a table with one row per field, and each control's ID is the path
 * of its element, such as "wyn:metadata/Address/Street". Filling parses the packet, looks up the
 * control for each value by that ID and edits the form text in place, so a filled form can be
 * filled again. Repeated elements are told apart by row and column numbers appended to the ID.
 */
#include "metadata/definition.h"
#include "metadata/forms.h"
#include "metadata/metadata_test_support.h"
#include "metadata/xml_util.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;
using kiv::metadata::test::crlf;
using kiv::metadata::test::readFixture;
using kiv::metadata::test::RecordingReporter;

namespace {

// Declares the wyn prefix; without it a packet that uses the prefix would not be
// namespace-correct.
const std::string kWyn = "xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"";

// Wraps the body in the root element, so a test writes only the fields, and a child <T> has the
// path "wyn:metadata/T".
std::string packet(const std::string& body)
{
    return "<wyn:metadata " + kWyn + ">" + body + "</wyn:metadata>";
}

// Searches on from the next character after each hit, so overlapping hits count as well. An empty
// sub would match at every position.
size_t count(const std::string& s, const std::string& sub)
{
    size_t n = 0;
    for (size_t p = s.find(sub); p != std::string::npos; p = s.find(sub, p + 1)) {
        ++n;
    }
    return n;
}

} // namespace

// ---------------------------------------------------------------- generation

TEST(GenerateMetadataForm, AddressDefinition)
{
    DefinitionTree tree = loadDefinition(readFixture("address_definition.xml"));
    // The deepest field is at level 1, which gives two label columns. The header at level 0 spans
    // both; Street and City fill the first with a blank cell as indent and use the second for the
    // label. Notes has label and text area in one cell, so it spans the two label columns and the
    // control column, three in all.
    EXPECT_EQ(generateMetadataForm(tree, "Place"),
              crlf("<FORM NAME=\"wynxForm\" Method=\"Post\">"
                   "<INPUT UNSELECTABLE=\"on\" Type=\"Hidden\" NAME=\"wyn:xsd\" Value=\"#wyn:xsd\">\n"
                   "<INPUT UNSELECTABLE=\"on\" Type=\"Hidden\" NAME=\"rootElement\" Value=\"wyn:metadata\">\n"
                   "<Table cellspacing=\"3\" align=\"center\">\n"
                   "<Caption>Place</Caption>"
                   "<tr>\n<td colspan=\"2\">Address</td>\n</tr>"
                   "<tr>\n<td colspan=\"1\">&nbsp;</td><td>Street</td>\n<td><INPUT type=\"Text\" "
                   "Name=\"wyn:metadata/Address/Street\" ID=\"wyn:metadata/Address/Street\" Size=\"50\">\n</td>\n</tr>"
                   "<tr>\n<td colspan=\"1\">&nbsp;</td><td>City</td>\n<td><INPUT type=\"Text\" "
                   "Name=\"wyn:metadata/Address/City\" ID=\"wyn:metadata/Address/City\" Size=\"50\">\n</td>\n</tr>"
                   "<tr>\n<td colspan=\"3\">Notes:<br><TextArea Name=\"wyn:metadata/Notes\" ID=\"wyn:metadata/Notes\" "
                   "Cols=\"50\" Rows=\"5\"></TextArea>\n</td>\n</tr>"
                   "</Table></Form>"));
    // No caption without a type name; an empty tree still has one column.
    EXPECT_EQ(generateMetadataForm({}, "").find("<Caption>"), std::string::npos);
}

TEST(GenerateFormRow, Kinds)
{
    const std::string p = "wyn:metadata/F";
    // Kinds match in any case, as "date" here and "EDITBOX" below show. A date gets a shorter
    // input with the expected format beside it.
    EXPECT_EQ(generateFormRow("F", p, 0, 1, "", "date"),
              crlf("<tr>\n<td>F</td>\n<td><INPUT type=\"Text\" Name=\"wyn:metadata/F\" ID=\"wyn:metadata/F\" "
                   "Size=\"12\"> (yyyy-mm-dd)\n</td>\n</tr>"));
    // The box's value is the label itself, and filling later compares the packet's text with it.
    EXPECT_EQ(generateFormRow("F", p, 0, 1, "", "CheckBox"),
              crlf("<tr>\n<td>F</td>\n<td><INPUT type=\"CheckBox\" Name=\"wyn:metadata/F\" ID=\"wyn:metadata/F\" "
                   "value=\"F\">\n</td>\n</tr>"));
    EXPECT_EQ(
        generateFormRow("F", p, 0, 1, "<Enumeration><Item value=\"Red\"/><Item value=\"Blue\"/></Enumeration>",
                        "Picklist"),
        crlf("<tr>\n<td>F</td>\n<td><Select Name=\"wyn:metadata/F\" ID=\"wyn:metadata/F\">\n"
             "<Option value=\"Red\">Red</Option>\n<Option value=\"Blue\">Blue</Option>\n</Select>\n</td>\n</tr>"));
    // At level 1 of 3 columns, one blank cell indents the label and the control cell spans the
    // remaining 3 - 1 = 2. When only one column is left, the colspan is dropped, as in the rows
    // above.
    EXPECT_EQ(generateFormRow("F", p, 1, 3, "", "EDITBOX"),
              crlf("<tr>\n<td colspan=\"1\">&nbsp;</td><td>F</td>\n<td colspan=\"2\"><INPUT type=\"Text\" "
                   "Name=\"wyn:metadata/F\" ID=\"wyn:metadata/F\" Size=\"50\">\n</td>\n</tr>"));
    EXPECT_EQ(generateFormRow("F", p, 0, 1, "", "Header"), crlf("<tr>\n<td colspan=\"1\">F</td>\n</tr>"));
    // An unknown kind gives no row at all, not even one with the label.
    EXPECT_EQ(generateFormRow("F", p, 0, 1, "", "Slider"), "");
}

TEST(GenerateFormRow, LabelsAndOptionsAreEscaped)
{
    std::string row =
        generateFormRow("R&D <x> \"q\"", "wyn:metadata/F", 0, 1, valueListText({"A&B", "say \"x\""}), "Picklist");
    // Quotes are written as the numeric &#034;, in cell text as well as in attributes.
    EXPECT_NE(row.find("<td>R&amp;D &lt;x&gt; &#034;q&#034;</td>"), std::string::npos) << row;
    EXPECT_NE(row.find("<Option value=\"A&amp;B\">A&amp;B</Option>"), std::string::npos) << row;
    EXPECT_NE(row.find("<Option value=\"say &#034;x&#034;\">say &#034;x&#034;</Option>"), std::string::npos) << row;
    // The label goes into an attribute here, where a bare quote would end the value early.
    EXPECT_NE(generateFormRow("a\"b", "P", 0, 1, "", "CheckBox").find("value=\"a&#034;b\">"), std::string::npos);
}

// ---------------------------------------------------------------- filling

TEST(FillMetadataForm, TextInputGetsAValueAttributeThenHasItReplaced)
{
    const std::string form = generateMetadataForm(loadDefinition(readFixture("address_definition.xml")), "");
    // A generated input has no value yet, so " Value=" is added just before the closing ">".
    std::string once = fillMetadataForm(packet("<Address><Street>High Street</Street></Address>"), form);
    EXPECT_NE(once.find("ID=\"wyn:metadata/Address/Street\" Size=\"50\" Value=\"High Street\">"), std::string::npos)
        << once;
    std::string twice = fillMetadataForm(packet("<Address><Street>Low Road</Street></Address>"), once);
    // An existing attribute is replaced, not joined by a second one, and comes out as lower-case
    // "value". The spelling shows which of the two paths was taken.
    EXPECT_NE(twice.find("Size=\"50\" value=\"Low Road\">"), std::string::npos) << twice;
    EXPECT_EQ(twice.find("High Street"), std::string::npos);
    // Filling with the same value again changes nothing.
    EXPECT_EQ(fillMetadataForm(packet("<Address><Street>Low Road</Street></Address>"), twice), twice);
}

TEST(FillMetadataForm, ValuesAreQuotedAndTrimmed)
{
    const std::string form = "<input type=\"text\" id=\"wyn:metadata/T\">";
    // Line breaks and spaces around the text are dropped, while those inside it stay.
    EXPECT_EQ(fillMetadataForm(packet("<T>\r\n  He said \"hi\"  \r\n</T>"), form),
              "<input type=\"text\" id=\"wyn:metadata/T\" Value=\"He said &#034;hi&#034;\">");
    // A ">" in a value does not end the tag: the form can be filled again.
    std::string once = fillMetadataForm(packet("<T>a &gt; b</T>"), form);
    EXPECT_EQ(once, "<input type=\"text\" id=\"wyn:metadata/T\" Value=\"a &gt; b\">");
    // The old value holds its ">" as &gt;, so the end of the tag is still found and the whole
    // value is replaced.
    EXPECT_EQ(fillMetadataForm(packet("<T>c</T>"), once), "<input type=\"text\" id=\"wyn:metadata/T\" value=\"c\">");
    // The parser turns &amp;#xA0; into the text "&#xA0;", a written-out non-breaking space. It
    // counts as blank, so the value ends up empty.
    EXPECT_EQ(fillMetadataForm(packet("<T>&amp;#xA0;</T>"), form),
              "<input type=\"text\" id=\"wyn:metadata/T\" Value=\"\">");
}

TEST(FillMetadataForm, SelectionListsMarkOnlyTheMatchingOption)
{
    DefinitionTree tree{DefinitionItem{"Colour", "Picklist", valueListText({"Red", "Blue", "R&D"}), {}}};
    const std::string form = generateMetadataForm(tree, "");
    std::string blue = fillMetadataForm(packet("<Colour>Blue</Colour>"), form);
    EXPECT_NE(blue.find("<Option value=\"Blue\" Selected>"), std::string::npos) << blue;
    EXPECT_EQ(count(blue, " Selected"), 1u);
    // Starts from the form with Blue selected: "red" matches the option "Red" in spite of its
    // case, and the mark on Blue has to go.
    std::string red = fillMetadataForm(packet("<Colour>red</Colour>"), blue);
    EXPECT_NE(red.find("<Option value=\"Red\" Selected>"), std::string::npos) << red;
    EXPECT_EQ(count(red, " Selected"), 1u);
    // A value that matches no option still clears the earlier selection.
    std::string none = fillMetadataForm(packet("<Colour>Green</Colour>"), red);
    EXPECT_EQ(count(none, "Selected"), 0u);
    // Parsing makes the packet's value "R&D", while the option in the form is escaped, so the two
    // must be brought to the same form before they can match.
    std::string amp = fillMetadataForm(packet("<Colour>R&amp;D</Colour>"), form);
    EXPECT_NE(amp.find("<Option value=\"R&amp;D\" Selected>"), std::string::npos) << amp;
}

TEST(FillMetadataForm, CheckBoxesAndRadioButtons)
{
    DefinitionTree tree{DefinitionItem{"R&D", "CheckBox", "", {}}};
    const std::string form = generateMetadataForm(tree, "");
    // The label "R&D" gives the element name "Rd", and the box is ticked because the element's
    // text equals the box's value.
    std::string ticked = fillMetadataForm(packet("<Rd>R&amp;D</Rd>"), form);
    EXPECT_NE(ticked.find("value=\"R&amp;D\" Checked>"), std::string::npos) << ticked;
    // Any other text leaves the box as it was, with no empty attribute added.
    EXPECT_EQ(fillMetadataForm(packet("<Rd>other</Rd>"), form), form);

    std::string radios = fillMetadataForm(readFixture("repeat_packet.xml"), readFixture("repeat_form.htm"));
    EXPECT_NE(radios.find("value=\"Small\">"), std::string::npos) << radios;
    EXPECT_NE(radios.find("value=\"Large\" Checked>"), std::string::npos) << radios;
    // The radio buttons share a field, and only the one whose value matches is marked.
    EXPECT_EQ(count(radios, "Checked"), 1u);
}

TEST(FillMetadataForm, RepeatedElementsFillTheirNumberedControls)
{
    std::string out = fillMetadataForm(readFixture("repeat_packet.xml"), readFixture("repeat_form.htm"));
    // Row numbers start at 0: the first Author goes to ".R0" and the second to ".R1".
    EXPECT_NE(out.find("id=\"wyn:metadata/Author.R0\" Value=\"Ann\">"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"wyn:metadata/Author.R1\" Value=\"Bob\">"), std::string::npos) << out;
    // For a field inside a group, the number comes after the whole path and not after the group's
    // name.
    EXPECT_NE(out.find("id=\"wyn:metadata/Addr/Street.R0\" Value=\"North Road\">"), std::string::npos) << out;
    EXPECT_NE(out.find("id=\"wyn:metadata/Addr/Street.R1\" Value=\"South Road\">"), std::string::npos) << out;
    // An attribute is addressed by its element's path, "@" and the attribute's name.
    EXPECT_NE(out.find("id=\"wyn:metadata/Addr@code\" Value=\"N1\">"), std::string::npos) << out;
}

TEST(FillMetadataForm, TextAreasTakeParagraphsBackAsLines)
{
    const std::string form = "<TextArea Name=\"wyn:metadata/N\" ID=\"wyn:metadata/N\">old</TextArea>";
    // Fills the form and returns only what stands inside the text area, from behind the first ">"
    // to the last end tag. The old text is gone if filling worked.
    auto content = [&](const std::string& body) {
        std::string out = fillMetadataForm(packet(body), form);
        size_t b = out.find('>') + 1;
        return out.substr(b, out.rfind("</TextArea>") - b);
    };
    // <p> becomes two line breaks and <br> one. A line break right behind the markup is swallowed,
    // so this gives the same result as the next case, which has none.
    EXPECT_EQ(content("<N><![CDATA[one<p>\r\ntwo<br>\r\nthree]]></N>"), "one\r\n\r\ntwo\r\nthree");
    EXPECT_EQ(content("<N><![CDATA[one<P>two<BR>three]]></N>"), "one\r\n\r\ntwo\r\nthree");
    // The same holds for a bare LF behind the markup.
    EXPECT_EQ(content("<N><![CDATA[one<p>\ntwo<br>\nthree]]></N>"), "one\r\n\r\ntwo\r\nthree");
    // Line breaks of a CDATA section stay (the parser makes them LF), also next to escaped markup.
    EXPECT_EQ(content("<N><![CDATA[a &lt; b\r\nc]]></N>"), "a &lt; b\nc");
    // Escaped paragraph markup in text becomes lines.
    EXPECT_EQ(content("<N>one&amp;lt;p&amp;gt;two&amp;lt;br/&amp;gt;three</N>"), "one\r\n\r\ntwo\r\nthree");
    // A value cannot close the text area (preparation puts a line break after the end tag).
    EXPECT_EQ(content("<N><![CDATA[x</textarea><input name=\"y\">]]></N>"),
              "x&lt;/textarea>\n <input name=&#034;y&#034;>");
}

TEST(FillMetadataForm, UnparsablePacketOrMissingControlsLeaveTheFormAlone)
{
    const std::string form = generateMetadataForm(loadDefinition(readFixture("address_definition.xml")), "");
    RecordingReporter r;
    ScopedXmlErrorReporter scope(&r);
    EXPECT_EQ(fillMetadataForm("<wyn:metadata><broken>", form), form);
    // The broken packet is reported once, and the form comes back as it was instead of an empty
    // one.
    EXPECT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(fillMetadataForm("", form), form);
    // Elements without a control in the form are passed over, at the top level as well as inside a
    // known group.
    EXPECT_EQ(fillMetadataForm(packet("<Unknown>x</Unknown><Address><Other>y</Other></Address>"), form), form);
    EXPECT_EQ(fillMetadataForm(packet("<Address><Street>x</Street></Address>"), "no controls at all"),
              "no controls at all");
}

TEST(FindControlById, Rules)
{
    const std::string idSecond = "<input name=\"P\" id=\"P\">";
    // The result is the offset of the first character of the id's value, just behind its quote.
    // Searching from 15 skips the name attribute, whose "P" starts at 13, and finds the quote at
    // 19, so the result is 20.
    EXPECT_EQ(findControlById("P", idSecond), idSecond.find("\"P\"", 15) + 1);
    // "<input id=" takes up 0 to 9 and the quote is at 10, hence 11.
    EXPECT_EQ(findControlById("P", "<input id=\"P\" name=\"P\">"), 11u);
    EXPECT_EQ(findControlById("P", "<input type=\"text\" id=\"P\">"), 23u);
    // 0 means not found. It cannot be a real hit, since a value has at least its tag and quote
    // before it.
    EXPECT_EQ(findControlById("Q", idSecond), 0u);
    // "did=" is not an id attribute.
    EXPECT_EQ(findControlById("P", "<x did=\"P\"><input name=\"P\">"), 0u);
    // Scripts that address the control are skipped.
    const std::string scripted =
        "<script>v = document.getElementByID(\"P\").value;</script><input type=\"text\" id=\"P\">";
    // rfind picks the "P" of the input, the last one in the text, and not the one in the script.
    EXPECT_EQ(findControlById("P", scripted), scripted.rfind("\"P\"") + 1);
}

TEST(SetFieldValue, RepeatIdsAndMissingControls)
{
    std::string form = "<input type=\"text\" id=\"A.C1\"><input type=\"text\" id=\"A.C2R1\">";
    // The last two arguments are row and column. Row 0 with column 1 finds "A.C1", and row 1 with
    // column 2 finds "A.C2R1", so the column comes first in the ID.
    setFieldValue(form, "A", "one", 0, 1);
    setFieldValue(form, "A", "two", 1, 2);
    EXPECT_EQ(form, "<input type=\"text\" id=\"A.C1\" Value=\"one\"><input type=\"text\" id=\"A.C2R1\" Value=\"two\">");
    std::string untouched = form;
    // Neither an unknown name nor a row and column without a control changes the form.
    setFieldValue(form, "B", "x", 0, 0);
    setFieldValue(form, "A", "x", 5, 5);
    EXPECT_EQ(form, untouched);
}

TEST(RepeatIndices, RowsForRepeatsColumnsForSingleGroups)
{
    XmlDocument doc;
    // The packet holds a repeated element (A) and three kinds of repeated group: G with the same
    // child in both, H with different children, and K with its field one level deeper.
    ASSERT_TRUE(loadXmlText(doc,
                            packet("<A>1</A><A>2</A><G><S>x</S></G><G><S>y</S></G><H><C>c</C></H><H><D>d</D></H>"
                                   "<K><P><N>n</N></P></K><K><P><N>m</N></P></K>"),
                            false, true));
    auto at = [&](const char* xpath) { return repeatIndices(doc, doc.selectSingleNode(xpath)); };
    // A RepeatIndex is row, then column, both from 0, so the second A is row 1.
    EXPECT_EQ(at("//A[2]"), (RepeatIndex{1, 0}));
    // S occurs in both G groups, so the second one counts as a row.
    EXPECT_EQ(at("//G[2]/S"), (RepeatIndex{1, 0}));
    // C and D each occur once, so the second H counts as a column instead.
    EXPECT_EQ(at("//H[2]/D"), (RepeatIndex{0, 1}));
    // N sits inside P and not directly in K, and here the second K counts as a column although
    // both groups look alike.
    EXPECT_EQ(at("//K[2]/P/N"), (RepeatIndex{0, 1}));
    // A text node gives the path of its element, without any number for the repeat.
    EXPECT_EQ(nodePath(doc.selectSingleNode("//K[2]/P/N/text()")), "wyn:metadata/K/P/N");
}
