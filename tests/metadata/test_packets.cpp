/*
 * Checks how submitted form lines of the shape path=value become the XML text of a packet, and how
 * a packet fills a form again. Most builder tests go through build(), which adds the two head
 * entries, and compare the exact text or the tree that parse() gives. The PacketHelpers tests call
 * single text functions directly. The last test joins both directions: a packet fills the form,
 * submitted() reads the controls back, and building from those values must give the same packet.
 */
#include "metadata/definition.h"
#include "metadata/forms.h"
#include "metadata/metadata_test_support.h"
#include "metadata/packets.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;
using kiv::metadata::test::crlf;
using kiv::metadata::test::readFixture;
using kiv::metadata::test::RecordingReporter;

namespace {

const std::string kRootLine = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">\n";

// Puts the schema and root entries ahead of the fields. Without the wyn:xsd entry the packet comes
// out empty, and there would be no text to compare.
FormData withHead(std::vector<std::string> fields)
{
    FormData lines{"wyn:xsd=#wyn:xsd", "rootElement=wyn:metadata"};
    lines.insert(lines.end(), fields.begin(), fields.end());
    return lines;
}

std::string build(std::vector<std::string> fields)
{
    return buildMetadataPacket(withHead(std::move(fields))).text;
}

XmlDocument parse(const std::string& text)
{
    XmlDocument doc;
    // EXPECT_TRUE, because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a failed load the caller still gets doc.
    EXPECT_TRUE(loadXmlText(doc, text, false, true)) << text;
    return doc;
}

// What a browser submits for a control of a filled form: the Value attribute or the text area's
// content, with character references decoded and line breaks as CR LF.
std::string submitted(const std::string& form, const std::string& id)
{
    // The closing quote is part of the search text, so the id of a group such as
    // wyn:metadata/Address does not match the longer id of a field below it.
    size_t p = form.find("ID=\"" + id + "\"");
    if (p == std::string::npos) {
        return {};
    }
    size_t lt = form.rfind('<', p);
    std::string value;
    if (kiv::str::posTextFrom("<TextArea", form.substr(lt, 9)) == 1) {
        size_t b = form.find('>', p) + 1;
        value = form.substr(b, form.find("</TextArea>", b) - b);
    } else {
        size_t gt = form.find('>', p);
        size_t v = kiv::str::posTextFrom("value=\"", form.substr(lt, gt - lt));
        if (v == 0) {
            return {};
        }
        // v counts from 1, and the text searched for is seven characters long. With seven
        // characters ahead of the attribute, v is 8 and b is lt + 14, the first character of the
        // value.
        size_t b = lt + v - 1 + 7;
        value = form.substr(b, form.find('"', b) - b);
    }
    // Decoding waits until the value is cut out, since a decoded quote or angle bracket could be
    // taken for its end.
    value = decodeXmlEntities(value);
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Only a line feed without a carriage return before it gets one, so "a\nb\r\nc" becomes
        // "a\r\nb\r\nc" and existing pairs are not doubled.
        if (value[i] == '\n' && (i == 0 || value[i - 1] != '\r')) {
            out += "\r\n";
        } else {
            out += value[i];
        }
    }
    return out;
}

} // namespace

TEST(BuildMetadataPacket, AddressExample)
{
    // Street and City share a parent path, so they land in one Address element. A blank and a line
    // break surround each value, which is why later tests trim the text they read.
    MetadataPacket p = buildMetadataPacket(withHead(
        {"wyn:metadata/Address/Street=High Street", "wyn:metadata/Address/City=Leeds", "wyn:metadata/Notes=a"}));
    EXPECT_EQ(p.text, crlf(kRootLine + "  <Address>\n"
                                       "    <Street> High Street\n"
                                       "    </Street>\n"
                                       "    <City> Leeds\n"
                                       "    </City>\n"
                                       "  </Address>\n"
                                       "  <Notes> a\n"
                                       "  </Notes>\n"
                                       "</wyn:metadata>\n"));
    EXPECT_EQ(p.xsdElement, "<wyn:xsd>#wyn:xsd</wyn:xsd>\r\n");
}

TEST(BuildMetadataPacket, NoXsdEntryGivesNoPacket)
{
    MetadataPacket p = buildMetadataPacket({"rootElement=wyn:metadata", "wyn:metadata/A=x"});
    EXPECT_EQ(p.text, "");
    EXPECT_EQ(p.xsdElement, "");
}

TEST(BuildMetadataPacket, ElementsAttributesAndEmptyFields)
{
    EXPECT_EQ(build({"wyn:metadata/A=x", "wyn:metadata/A=y"}),
              crlf(kRootLine + "  <A> x\n  </A>\n  <A> y\n  </A>\n</wyn:metadata>\n"));
    // The attribute line comes before the line with the element's text, and both still end up on
    // one Tag.
    EXPECT_EQ(build({"wyn:metadata/Tag@code=A1", "wyn:metadata/Tag=t"}),
              crlf(kRootLine + "  <Tag code=\"A1\"> t\n  </Tag>\n</wyn:metadata>\n"));
    EXPECT_EQ(build({"wyn:metadata/Notes="}), crlf(kRootLine + "  <Notes/>\n</wyn:metadata>\n"));
    // Skipped entries make no elements.
    EXPECT_EQ(build({"SID=1", "_hidden=2", "wyn:metadata/A=x", "", "ModelID=3"}),
              crlf(kRootLine + "  <A> x\n  </A>\n</wyn:metadata>\n"));
    // An attribute of the root element, and values of names with a repeat id.
    XmlDocument doc = parse(build({"wyn:metadata@lang=en", "wyn:metadata/T.R0=a", "wyn:metadata/T.R1=b"}));
    EXPECT_EQ(doc.documentElement().attribute("lang"), std::optional<std::string>("en"));
    EXPECT_EQ(doc.selectNodes("wyn:metadata/T").size(), 2u);
}

TEST(BuildMetadataPacket, TwoParagraphMemoIsACdataSection)
{
    // The blank line turns into a paragraph tag and the single break into a line-break tag; the
    // value with these tags goes into a CDATA section.
    std::string text = build({"wyn:metadata/Notes=First\r\n\r\nSecond\r\nline"});
    EXPECT_EQ(text, crlf(kRootLine + "  <Notes>\n    <![CDATA[First<p>Second<br>line]]>\n  </Notes>\n"
                                     "</wyn:metadata>\n"));
}

TEST(BuildMetadataPacket, RepeatedGroups)
{
    // The second A/x opens a new A, since the first group already has an x, and the y after it
    // follows into the new group. Two children in A[1] show that 3 and 4 did not go there.
    XmlDocument doc = parse(build(
        {"wyn:metadata/A/x=1", "wyn:metadata/A/y=2", "wyn:metadata/A/x=3", "wyn:metadata/A/y=4", "wyn:metadata/B=b"}));
    auto groups = doc.selectNodes("wyn:metadata/A");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(doc.selectNodes("wyn:metadata/A[1]/*").size(), 2u);
    EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("wyn:metadata/A[2]/x").text()), "3");
    EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("wyn:metadata/A[2]/y").text()), "4");
    EXPECT_EQ(doc.selectNodes("wyn:metadata/B").size(), 1u);
}

TEST(BuildMetadataPacket, RepeatedFieldDirectlyUnderTheRoot)
{
    // The repeated Tag has only the root above it, and a document has just one root, so the field
    // itself is repeated, after Other as sent.
    XmlDocument doc = parse(build({"wyn:metadata/Tag=a", "wyn:metadata/Other=b", "wyn:metadata/Tag=c"}));
    auto children = doc.documentElement().childElements();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].name(), "Tag");
    EXPECT_EQ(children[1].name(), "Other");
    EXPECT_EQ(children[2].name(), "Tag");
    EXPECT_EQ(kiv::str::trimBlanks(children[2].text()), "c");
}

TEST(BuildMetadataPacket, NamesThatAreNotPathsFailClearly)
{
    // A name throws when it has no path, has a blank in an element or attribute name, or starts at
    // a root other than the rootElement entry. SID, _hidden and ModelID in
    // ElementsAttributesAndEmptyFields have no path either, but are skipped without an error.
    EXPECT_THROW(build({"Title=abc"}), kiv::Error);
    EXPECT_THROW(build({"wyn:metadata/A=x", "submit=Save"}), kiv::Error);
    EXPECT_THROW(build({"wyn:metadata/My Field=x"}), kiv::Error);
    EXPECT_THROW(build({"wyn:metadata/A=x", "other:root/B=y"}), kiv::Error);
    EXPECT_THROW(build({"wyn:metadata/A@bad name=x"}), kiv::Error);
    try {
        build({"Title=abc"});
    } catch (const kiv::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Title"), std::string::npos);
    }
}

TEST(BuildMetadataPacket, ValuesWithMarkupAndAmpersandsStayWellFormed)
{
    // A bare ampersand reads back as itself, but a character reference in the input counts as one
    // already: "x &amp; y" comes back as "x & y".
    struct Case
    {
        std::string value;
        std::string text; // the value as the stored packet gives it back
    } cases[] = {
        {"Tom & Jerry; x", "Tom & Jerry; x"}, {"AT&T; rocks", "AT&T; rocks"}, {"a < b > c", "a < b > c"},
        {"say \"hi\"", "say \"hi\""},         {"<b>bold</b>", "<b>bold</b>"}, {"x &amp; y", "x & y"},
    };
    for (const auto& c : cases) {
        // A fresh reporter for each value ties an error to the case that caused it. It is declared
        // before scope, which is given its address, so it is destroyed after it.
        RecordingReporter r;
        ScopedXmlErrorReporter scope(&r);
        std::string text = build({"wyn:metadata/V=" + c.value});
        XmlDocument doc;
        ASSERT_TRUE(loadXmlText(doc, text, false, true)) << c.value << "\n" << text;
        EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("wyn:metadata/V").text()), c.text) << text;
        EXPECT_TRUE(r.errors.empty()) << c.value;
    }
}

TEST(BuildMetadataPacket, TemplatesAreReplacedByTheirValues)
{
    XmlDocument doc = parse(build({"wyn:metadata/a=3", "wyn:metadata/b={//a}-x", "wyn:metadata/c={//a}+1",
                                   "wyn:metadata/d={upper(wyn:metadata/b)}"}));
    EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("//b").text()), "3-x");
    // Here + joins text, so 3 and 1 give 31; arithmetic needs a leading equals sign.
    EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("//c").text()), "31");
    // Templates are evaluated against the packet as built, before any of them is replaced.
    EXPECT_EQ(kiv::str::trimBlanks(doc.selectSingleNode("//d").text()), "{//A}-X");
    EXPECT_THROW(build({"wyn:metadata/a=1", "wyn:metadata/b={substring(//a,x,1)}"}), kiv::Error);
}

TEST(RemoveEmptyRepeats, OnlyEmptyRepeatsWithoutAttributesGo)
{
    EXPECT_EQ(removeEmptyRepeats("<r><A>x</A><A></A><A code=\"y\"/></r>"), "<r><A>x</A><A code=\"y\"/></r>\r\n");
    // The first B stays although it is empty, since it repeats nothing. The second goes, because
    // an attribute holding only a blank counts as none.
    EXPECT_EQ(removeEmptyRepeats("<r><A>x</A><A/><A/><B/><B k=\" \"/></r>"), "<r><A>x</A><B/></r>\r\n");
    // An attribute deeper inside keeps the repeat.
    EXPECT_EQ(removeEmptyRepeats("<r><A>x</A><A><B k=\"v\"/></A></r>"), "<r><A>x</A><A><B k=\"v\"/></A></r>\r\n");
    // Nested repeats are cleaned too.
    EXPECT_EQ(removeEmptyRepeats("<r><G><a>1</a><a/></G></r>"), "<r><G><a>1</a></G></r>\r\n");
    RecordingReporter r;
    ScopedXmlErrorReporter scope(&r);
    EXPECT_EQ(removeEmptyRepeats("<r><A>"), "<r><A>");
}

TEST(PacketHelpers, SplitFormValue)
{
    // The name ends at the first equals sign and loses whatever follows its last dot. The value is
    // trimmed, then put in a CDATA section if it has a line break, tags or a reference such as
    // &nbsp;, and otherwise escaped. A value that is already a CDATA section is escaped as plain
    // text.
    struct Case
    {
        std::string line, name, value;
    } cases[] = {
        {"wyn:metadata/A=  x  ", "wyn:metadata/A", "x"},
        {"wyn:metadata/A.R1=v", "wyn:metadata/A", "v"},
        {"a.b.c=v", "a.b", "v"},
        {"n=a=b", "n", "a=b"},
        {"n=a < b", "n", "a &lt; b"},
        {"n=x\r\ny<z", "n", "<![CDATA[x\r\ny<z]]>"},
        {"n=<b>x</b>", "n", "<![CDATA[<b>x</b>]]>"},
        {"n=a&nbsp;b", "n", "<![CDATA[a&amp;nbsp;b]]>"},
        {"n=<![CDATA[x]]>", "n", "&lt;![CDATA[x]]&gt;"},
        {"n=Tom & Jerry", "n", "Tom &amp; Jerry"},
        {"noequals", "noequals", ""},
    };
    for (const auto& c : cases) {
        FormValue fv = splitFormValue(c.line);
        EXPECT_EQ(fv.name, c.name) << c.line;
        EXPECT_EQ(fv.value, c.value) << c.line;
    }
}

TEST(PacketHelpers, SplitFieldPath)
{
    FieldPathParts a = splitFieldPath("wyn:metadata/Addr/Street");
    EXPECT_EQ(a.components, (std::vector<std::string>{"wyn:metadata", "Addr", "Street"}));
    EXPECT_FALSE(a.hasAttribute);
    // The asterisks are dropped from the components and the attribute name but stay in
    // elementPath.
    FieldPathParts b = splitFieldPath("wyn:metadata/Tag*@code*");
    EXPECT_EQ(b.components, (std::vector<std::string>{"wyn:metadata", "Tag"}));
    EXPECT_EQ(b.attribute, "code");
    EXPECT_EQ(b.elementPath, "wyn:metadata/Tag*");
    // In this path without slashes the dots separate the parts, and a double dot stands for one
    // dot inside a name, so a..b is the single part a.b.
    FieldPathParts c = splitFieldPath("root.a..b.c");
    EXPECT_EQ(c.components, (std::vector<std::string>{"root", "a.b", "c"}));
}

TEST(PacketHelpers, TextToHtmlParagraphs)
{
    EXPECT_EQ(textToHtmlParagraphs("  one line  ", "N"), "one line");
    EXPECT_EQ(textToHtmlParagraphs("a\r\n\r\nb\r\nc", "N"), "<![CDATA[a<p>\r\nb<br>\r\nc]]>");
    // With the name "p" a blank line closes one paragraph and opens the next, and no CDATA section
    // is made.
    EXPECT_EQ(textToHtmlParagraphs("a\r\n\r\nb\r\nc", "p"), "a</p><p>b<br />c");
    EXPECT_EQ(textToHtmlParagraphs("<![cdata[x\r\ny]]>", "N"), "<![cdata[x\r\ny]]>");
}

TEST(PacketHelpers, RestoreCdataSections)
{
    // Inside the section, escaped tags and quotes are decoded and the blank line becomes a
    // paragraph tag, but a lone &lt; stays escaped. Text outside the section does not change.
    EXPECT_EQ(restoreCdataSections("<N>&lt;![CDATA[a &lt; b&lt;p&gt;\r\n\r\nc &#034;q&#034;]]&gt;</N>x &lt; y"),
              "<N><![CDATA[a &lt; b<p><p>c \"q\"]]></N>x &lt; y");
    EXPECT_EQ(restoreCdataSections("&lt;![CDATA[open"), "&lt;![CDATA[open");
}

TEST(PacketHelpers, RepeatedNameTracker)
{
    FormData lines{"g/a=1", "g/b=2", "g/a=3", "g/b=4", "h/c=5"};
    // One tracker serves all five calls and remembers between them which name is being repeated,
    // so their order matters. The index counts from 0: 2 is the line g/a=3.
    RepeatedNameTracker t;
    EXPECT_FALSE(t.isRepeatedName("g/b", 1, lines, "g/a", "g"));
    EXPECT_TRUE(t.isRepeatedName("g/a", 2, lines, "g/b", "g"));
    // While g/a is being repeated, other names are not repeats; leaving the group ends it.
    EXPECT_FALSE(t.isRepeatedName("g/b", 3, lines, "g/a", "g"));
    EXPECT_FALSE(t.isRepeatedName("h/c", 4, lines, "g/b", ""));
    EXPECT_TRUE(t.isRepeatedName("g/b", 4, lines, "h/c", ""));
}

TEST(PacketRoundTrip, SavedValuesReadBackAsTypedHoweverOftenSaved)
{
    const std::string form = generateMetadataForm(loadDefinition(readFixture("address_definition.xml")), "");
    const std::string street = "He said \"hi\" & <left>";
    const std::string notes = "First para\r\n\r\nSecond & \"more\"\r\nline two\r\n\r\n\r\nlast";
    FormData lines = withHead(
        {"wyn:metadata/Address/Street=" + street, "wyn:metadata/Address/City=", "wyn:metadata/Notes=" + notes});
    std::string packet = buildMetadataPacket(lines).text;
    // Each round starts from the packet of the round before, so one more escape or line break per
    // save would show up as a difference.
    for (int round = 0; round < 3; ++round) {
        std::string filled = fillMetadataForm(packet, form);
        EXPECT_EQ(submitted(filled, "wyn:metadata/Address/Street"), street) << filled;
        EXPECT_EQ(submitted(filled, "wyn:metadata/Notes"), notes) << filled;
        FormData again = withHead({"wyn:metadata/Address/Street=" + submitted(filled, "wyn:metadata/Address/Street"),
                                   "wyn:metadata/Address/City=" + submitted(filled, "wyn:metadata/Address/City"),
                                   "wyn:metadata/Notes=" + submitted(filled, "wyn:metadata/Notes")});
        std::string next = buildMetadataPacket(again).text;
        EXPECT_EQ(next, packet);
        packet = next;
    }
}
