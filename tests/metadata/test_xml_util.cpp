/*
 * Checks the XML helpers by feeding them short literal texts and comparing the exact result.
 * Loading comes first: text is prepared, parsed into an XmlDocument, and a failure is passed to a
 * reporter, which the tests replace with one that records. The later groups cover preparation,
 * attribute lookup, escaping, indentation and the small date and namespace readers, and several of
 * them feed their output back into loadXmlText to show that it still parses. The tests that write
 * files share one directory per process and remove it when they end.
 */
#include "metadata/metadata_test_support.h"
#include "metadata/namespaces.h"
#include "metadata/xml_util.h"
#include "util/error.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kiv::metadata;
using kiv::metadata::test::crlf;
using kiv::metadata::test::RecordingReporter;
namespace fs = std::filesystem;

namespace {

// The process id keeps test programs that run at the same time apart. Within one process each call
// gives the same directory, and an existing one is accepted, so a test can call this after another
// has removed the tree.
fs::path scratchDir()
{
    fs::path dir = fs::temp_directory_path() / ("kiv_xml_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// Binary mode keeps CR LF pairs as they are, which matters when the content is compared with
// prepared text. A file that cannot be opened gives an empty string.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// ---------------------------------------------------------------- loadXmlText

TEST(LoadXmlText, EmptyTextFailsWithoutReport)
{
    RecordingReporter r;
    XmlDocument doc;
    // Empty text is a plain false: it is not an XML error, so neither a message nor the question
    // about saving may appear.
    EXPECT_FALSE(loadXmlText(doc, "", false, true, &r));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.questions.empty());
}

TEST(LoadXmlText, MalformedTextReportsLineAndSourceThenAsksToSave)
{
    RecordingReporter r;
    XmlDocument doc;
    EXPECT_FALSE(loadXmlText(doc, "<a>\r\n<b>x</a>", false, true, &r));
    ASSERT_EQ(r.errors.size(), 1u);
    const std::string& m = r.errors[0];
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // beginning of the message.
    EXPECT_EQ(m.rfind("Error in XML document\r\n", 0), 0u) << m;
    // The prepared text is "<a><b>x</a>...": the failing source line is its first line.
    EXPECT_NE(m.find("\r\nat line: 1\r\nSource: <a><b>x</a>"), std::string::npos) << m;
    ASSERT_EQ(r.questions.size(), 1u);
    EXPECT_EQ(r.questions[0], "Save xml document to disk?");
    // A failed load must not leave a half-built tree behind for the caller.
    EXPECT_TRUE(doc.isEmpty());
}

// The parser's own limits are reported in plain words, never with the names of its options.
TEST(LoadXmlText, ParserLimitsAreReportedInPlainWords)
{
    auto repeated = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += s;
        }
        return out;
    };
    struct Case
    {
        std::string text;
        std::string reason;
    };
    // Each text goes past one default limit of libxml2: 300 nested elements against 256,
    // 11,000,000 characters of text against 10,000,000, and a name of 60,000 against 50,000.
    // Smaller numbers would parse and the case would prove nothing.
    const Case cases[] = {
        {repeated("<a>", 300) + repeated("</a>", 300), "\r\nThe XML is nested too deeply\r\n"},
        {"<a>" + std::string(11'000'000, 'x') + "</a>",
         "\r\nThe XML holds a text, a name or a value that is too large\r\n"},
        {"<" + std::string(60'000, 'n') + "/>", "\r\nThe XML holds a text, a name or a value that is too large\r\n"},
    };
    for (const Case& c : cases) {
        RecordingReporter r;
        XmlDocument doc;
        EXPECT_FALSE(loadXmlText(doc, c.text, false, false, &r));
        ASSERT_EQ(r.errors.size(), 1u);
        // The message can quote the failing source, which runs to millions of characters here.
        // Cutting it to 200 keeps the search and the failure output small, and the reason stands
        // near the start.
        const std::string head = r.errors[0].substr(0, 200);
        EXPECT_NE(head.find(c.reason), std::string::npos) << head;
        EXPECT_EQ(head.find("XML_PARSE_HUGE"), std::string::npos) << head;
    }
}

TEST(LoadXmlText, SaveAnswerWritesThePreparedTextAndNoWritesNothing)
{
    fs::path dir = scratchDir();
    fs::path file = dir / "broken.xml";
    // A file left by an earlier run would make the check for "nothing written" fail for the wrong
    // reason.
    fs::remove(file);
    {
        // Without a path the reporter declines to save; the one below is given a path and answers
        // with it.
        RecordingReporter no;
        XmlDocument doc;
        EXPECT_FALSE(loadXmlText(doc, "<a>\t<b></a>", false, true, &no));
        EXPECT_FALSE(fs::exists(file));
    }
    RecordingReporter yes(file.string());
    XmlDocument doc;
    EXPECT_FALSE(loadXmlText(doc, "<a>\t<b></a>", false, true, &yes));
    // What is saved is the text the parser saw, not the caller's: the tab between the tags is
    // already gone. That way the line number in the message fits the saved file.
    EXPECT_EQ(readFile(file), prepareXmlText("<a>\t<b></a>"));
    fs::remove_all(dir);
}

TEST(LoadXmlText, ProcessWideReporterIsUsedWhenNoneIsPassed)
{
    RecordingReporter r;
    // Declared after the reporter, so it is destroyed first, while the object it points to still
    // exists.
    ScopedXmlErrorReporter scope(&r);
    XmlDocument doc;
    EXPECT_FALSE(loadXmlText(doc, "<a>", false, true));
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST(LoadXmlText, RegistersNamespacesSortedOnceEach)
{
    // The dc prefix is declared twice and x sits three levels below the root, so one text shows
    // both the removal of duplicates and the depth of the search.
    const std::string text = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\" "
                             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                             "<dc:title xmlns:dc=\"http://purl.org/dc/elements/1.1/\">T</dc:title>"
                             "<a><b><x:deep xmlns:x=\"urn:x\"/></b></a></wyn:metadata>";
    XmlDocument shallow;
    ASSERT_TRUE(loadXmlText(shallow, text, false, false));
    // The order is by prefix, not by position: dc comes first although the text declares wyn
    // before it.
    EXPECT_EQ(shallow.selectionNamespaces(),
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"");
    XmlDocument deep;
    // The last argument makes the search for declarations cover the whole tree, which is what
    // brings in x.
    ASSERT_TRUE(loadXmlText(deep, text, false, true));
    EXPECT_EQ(deep.selectionNamespaces(), "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                          "xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\" xmlns:x=\"urn:x\"");
    EXPECT_EQ(deep.selectSingleNode("wyn:metadata/dc:title").text(), "T");
    EXPECT_EQ(deep.selectNodes("//x:deep").size(), 1u);
    // A prefix that was not registered is an error in the expression, not an empty result. Callers
    // that query deep namespaces must therefore load with the deep search.
    EXPECT_THROW(shallow.selectNodes("//x:deep"), kiv::Error);
}

TEST(LoadXmlText, WhiteSpaceHandling)
{
    // Preparation drops blanks after tags; line feeds stay and make blank text nodes.
    const std::string text = "<r><a>\n</a><b xml:space=\"preserve\"><c>\n</c></b><d>\nx\n</d></r>";
    // With the third argument false, a text node of white space alone is dropped. The c element
    // keeps its line feed because xml:space="preserve" on its parent is inherited, and d keeps
    // both of its line feeds because its text also holds an x.
    XmlDocument stripped;
    ASSERT_TRUE(loadXmlText(stripped, text, false, false));
    EXPECT_FALSE(stripped.selectSingleNode("/r/a").hasChildNodes());
    EXPECT_TRUE(stripped.selectSingleNode("/r/b/c").hasChildNodes());
    EXPECT_EQ(stripped.selectSingleNode("/r/d").text(), "\nx\n");
    // The same text with the third argument true: the blank node in a survives.
    XmlDocument kept;
    ASSERT_TRUE(loadXmlText(kept, text, true, false));
    EXPECT_TRUE(kept.selectSingleNode("/r/a").hasChildNodes());
}

TEST(LoadXmlText, TextIsUtf8WhateverTheDeclarationSays)
{
    // The bytes C3 B6 C3 9F are two letters in UTF-8 but would be four characters if the
    // ISO-8859-1 declaration were followed. The literal is split before the "e" because a hex
    // escape takes in all hex digits that follow it.
    XmlDocument doc;
    ASSERT_TRUE(loadXmlText(doc,
                            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Gr\xC3\xB6\xC3\x9F"
                            "e</r>",
                            false, true));
    EXPECT_EQ(doc.documentElement().text(), "Gr\xC3\xB6\xC3\x9F"
                                            "e");
}

TEST(LoadXmlText, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    fs::path dir = scratchDir();
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the document is parsed.
    std::ofstream(dir / "secret.txt") << "TOPSECRET";
    std::string text = "<!DOCTYPE r SYSTEM \"" + (dir / "dtd.dtd").string() + "\" [<!ENTITY e SYSTEM \"file://" +
                       (dir / "secret.txt").string() + "\">]><r>&e;</r>";
    XmlDocument doc;
    RecordingReporter r;
    // The DTD file named in the text was not created, and loading must still succeed: the external
    // parts are left alone rather than looked up and reported as absent.
    ASSERT_TRUE(loadXmlText(doc, text, false, true, &r)) << (r.errors.empty() ? "" : r.errors[0]);
    EXPECT_EQ(doc.documentElement().text().find("TOPSECRET"), std::string::npos);
    EXPECT_EQ(doc.xml().find("TOPSECRET"), std::string::npos);
    // The reference is kept as a reference when the document is written out, so nothing is
    // silently lost.
    EXPECT_NE(doc.xml().find("<r>&e;</r>"), std::string::npos) << doc.xml();
    fs::remove_all(dir);
}

TEST(XmlDocument, StyleSheetsCannotReadFiles)
{
    fs::path dir = scratchDir();
    std::ofstream(dir / "secret.xml") << "<s>TOPSECRET</s>";
    XmlDocument data;
    ASSERT_TRUE(loadXmlText(data, "<r/>", false, true));
    XmlDocument sheet;
    ASSERT_TRUE(loadXmlText(sheet,
                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                            "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"document('" +
                                (dir / "secret.xml").string() + "')\"/></xsl:template></xsl:stylesheet>",
                            false, true));
    std::string out;
    // A refusal may show as an exception or as empty output, and both are accepted. When
    // transformNode throws, out stays empty and the check below still holds.
    try {
        out = data.transformNode(sheet);
    } catch (const kiv::Error&) {
    }
    EXPECT_EQ(out.find("TOPSECRET"), std::string::npos);
    fs::remove_all(dir);
}

TEST(XmlDocument, SerialisationEscapesAndKeepsCdata)
{
    XmlDocument doc;
    ASSERT_TRUE(loadXmlText(
        doc, "<r a=\"x &amp; &quot;y&quot;\"><t>1 &lt; 2 &amp; \"q\"</t><c><![CDATA[<p>&]]></c><e/></r>", false, true));
    // A quote is written as &quot; inside an attribute but as &#034; in text. The CDATA section
    // comes back as a section with its content unescaped, and the empty element in its short form.
    EXPECT_EQ(doc.documentElement().xml(),
              "<r a=\"x &amp; &quot;y&quot;\"><t>1 &lt; 2 &amp; &#034;q&#034;</t><c><![CDATA[<p>&]]></c><e/></r>");
}

TEST(XmlDocument, SelectNodesRejectsInvalidExpressions)
{
    XmlDocument doc;
    ASSERT_TRUE(loadXmlText(doc, "<r><a/></r>", false, true));
    EXPECT_THROW(doc.selectNodes("//a["), kiv::Error);
    // This expression is valid XPath, but its result is the number 3 and not a set of nodes, so it
    // is refused like the syntax error above.
    EXPECT_THROW(doc.selectNodes("1+2"), kiv::Error);
    EXPECT_EQ(doc.selectNodes("//a").size(), 1u);
}

// ---------------------------------------------------------------- prepareXmlText

TEST(PrepareXmlText, Cases)
{
    // In these cases blanks and CR LF pairs next to a tag go away, and a top-level element is
    // followed by a line break and one blank: "<a/><b/>" gets two such breaks, while the b inside
    // a gets none. Text without a complete final tag, such as "<a>x</a", is returned unchanged.
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"<a>\t<b>x</b>\r\n</a>", "<a><b>x</b></a>\r\n "},
        {"<a>  x  </a>", "<a>x</a>\r\n "},
        {"<a/><b/>", "<a/>\r\n <b/>\r\n "},
        {"<a>x</a", "<a>x</a"},
        {"<a>\r\n\r\n<b/></a>", "<a><b/></a>\r\n "},
        {"", ""},
        {"x", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepareXmlText(c.in), c.out) << c.in;
    }
}

// ---------------------------------------------------------------- attributes and escaping

TEST(GetAttrValue, FindsIgnoringCaseTrimsAndFallsBack)
{
    XmlDocument doc;
    ASSERT_TRUE(loadXmlText(doc, "<e Label=\" x \" other=\"  \"/>", false, true));
    XmlNode e = doc.documentElement();
    EXPECT_EQ(getAttrValue(e, "label", "d"), "x");
    // A value that is empty after trimming counts as absent, so the default is returned.
    EXPECT_EQ(getAttrValue(e, "other", "d"), "d");
    EXPECT_EQ(getAttrValue(e, "missing", "d"), "d");
    // A null node is allowed and gives the default, which spares callers a check of their own.
    EXPECT_EQ(getAttrValue(XmlNode(), "label", "d"), "d");
}

TEST(EscapeAmpersands, OnlyBareAmpersandsChange)
{
    // An ampersand stays when it begins one of XML's five named entities or a valid numeric
    // reference. So &nbsp; is escaped, as XML does not define it, &#XA0; because the X must be
    // small, and &#1234567; because Unicode ends at 1114111.
    struct Case
    {
        std::string in, out;
    } cases[] = {
        {"a & b &amp; c &#034;", "a &amp; b &amp; c &#034;"},
        {"Tom & Jerry; x", "Tom &amp; Jerry; x"},
        {"AT&T; x", "AT&amp;T; x"},
        {"&#x41;&#65;&lt;&gt;&quot;&apos;", "&#x41;&#65;&lt;&gt;&quot;&apos;"},
        {"&#XA0;", "&amp;#XA0;"},
        {"&#1234567;", "&amp;#1234567;"},
        {"&&amp;", "&amp;&amp;"},
        {"a&", "a&amp;"},
        {"&nbsp;", "&amp;nbsp;"},
        {"&;", "&amp;;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeAmpersands(c.in), c.out) << c.in;
        XmlDocument doc;
        RecordingReporter r;
        // Whatever the input was, the escaped form must be acceptable as element content;
        // comparing strings alone would not show that.
        EXPECT_TRUE(loadXmlText(doc, "<r>" + escapeAmpersands(c.in) + "</r>", false, true, &r)) << c.in;
    }
}

TEST(EscapeXmlText, NamedAndNumericForms)
{
    EXPECT_EQ(escapeXmlText("a<b>c", false), "a&lt;b&gt;c");
    // The flag changes the form of the angle brackets, from &lt; to &#60;.
    EXPECT_EQ(escapeXmlText("a<b>c", true), "a&#60;b&#62;c");
    EXPECT_EQ(escapeXmlText("say \"hi\"", false), "say &#034;hi&#034;");
    EXPECT_EQ(escapeXmlText("&amp; & &lt;", false), "&amp; &amp; &lt;");
    // A round trip: each string is escaped, parsed and read back unchanged. None of them holds an
    // entity such as &amp;, because the escape leaves those alone and the parser would return a
    // bare ampersand.
    for (const char* nasty : {"<![CDATA[x]]>", "a & b; c", "&", "\"&\"<>", "]]>"}) {
        XmlDocument doc;
        EXPECT_TRUE(loadXmlText(doc, "<r>" + escapeXmlText(nasty, false) + "</r>", false, true)) << nasty;
        EXPECT_EQ(doc.documentElement().text(), nasty);
    }
}

// ---------------------------------------------------------------- indentXml

TEST(IndentXml, PacketLayout)
{
    // Each level adds two blanks. Text joins the line of its opening tag after one blank, and the
    // closing tag gets its own line, so the result has white space in its texts that the packet
    // did not have.
    const std::string packet = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><Address>"
                               "<Street>High Street</Street><City>Leeds</City></Address><Notes/></wyn:metadata>";
    EXPECT_EQ(indentXml(packet), crlf("<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">\n"
                                      "  <Address>\n"
                                      "    <Street> High Street\n"
                                      "    </Street>\n"
                                      "    <City> Leeds\n"
                                      "    </City>\n"
                                      "  </Address>\n"
                                      "  <Notes/>\n"
                                      "</wyn:metadata>\n"));
}

TEST(IndentXml, AttributesRejoinTheirTagUnlessTooLong)
{
    EXPECT_EQ(indentXml("<r><a x=\"1\" y=\"2\"/></r>"), crlf("<r>\n  <a x=\"1\" y=\"2\"/>\n</r>\n"));
    // The first line never takes a joined line.
    EXPECT_EQ(indentXml("<a x=\"1\" y=\"2\"><b/></a>"), crlf("<a x=\"1\"\n  y=\"2\">\n  <b/>\n</a>\n"));
    // With 90 characters in the value the joined line would be too long, so y stays on its own
    // line, two blanks deeper than its tag.
    const std::string longValue(90, 'v');
    EXPECT_EQ(indentXml("<r><a x=\"1\" y=\"" + longValue + "\"/></r>"),
              crlf("<r>\n  <a x=\"1\"\n    y=\"" + longValue + "\"/>\n</r>\n"));
}

TEST(IndentXml, BreaksAndRules)
{
    // A BR breaks the line but opens no level: </p> is back at the left edge although no </BR> was
    // seen.
    EXPECT_EQ(indentXml("<p>a<BR>b</p>"), crlf("<p>\n  a\n  <BR> b\n</p>\n"));
    EXPECT_EQ(indentXml("<r>\r\n\t<a/>\r\n</r>"), crlf("<r>\n  <a/>\n</r>\n"));
}

TEST(IndentXml, CdataSectionsAreCopiedVerbatim)
{
    // The section holds what would be changed elsewhere: tags, a br, line breaks, several
    // attributes and blanks between tags.
    const std::string cdata = "<![CDATA[a<p>\r\nb<br>\r\n<x y=\"1\" z=\"2\">  </x]]>";
    EXPECT_EQ(indentXml("<r><n>" + cdata + "</n><m>t</m></r>"),
              "<r>\r\n  <n>\r\n    " + cdata + "\r\n  </n>\r\n  <m> t\r\n  </m>\r\n</r>\r\n");
    // A section without its end runs to the end of the text.
    EXPECT_EQ(indentXml("<r><![CDATA[<a>\r\n"), "<r>\r\n  <![CDATA[<a>\r\n\r\n");
}

TEST(IndentXml, IndentString)
{
    EXPECT_EQ(indentString(0), "");
    EXPECT_EQ(indentString(-3), "");
    EXPECT_EQ(indentString(1), "  ");
    // Two blanks per level up to level 65. Level 66 starts again at nothing and 67 gives two
    // blanks, as 67 - 66 = 1.
    EXPECT_EQ(indentString(65), std::string(130, ' '));
    EXPECT_EQ(indentString(66), "");
    EXPECT_EQ(indentString(67), "  ");
}

TEST(IndentXml, JoinShortLinesPass)
{
    // Line 0 is never a previous line; after a join the next line stays as it is.
    EXPECT_EQ(joinShortLines(crlf("a\nb\nc\nd\ne\nf\n")), crlf("a\nb c\nd e\nf\n"));
    EXPECT_EQ(joinShortLines(crlf("<a>\n  <b>\n    x\n  </b>\n")), crlf("<a>\n  <b> x\n  </b>\n"));
    // An empty line takes no join, so x keeps its line and its indentation.
    EXPECT_EQ(joinShortLines(crlf("<a>\n\n  x\n")), crlf("<a>\n\n  x\n"));
}

// ---------------------------------------------------------------- small readers

TEST(NamespacePrefixOf, FindsTheBoundPrefix)
{
    // The second prefix is bound on an inner element, so the lookup must go beyond the root. The
    // rdf prefix is used without a declaration, which must not disturb it.
    const std::string xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:Description rdf:about=\"\" "
                            "xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/></x:xmpmeta>";
    EXPECT_EQ(namespacePrefixOf("http://ns.adobe.com/xap/1.0/", xmp), "xap");
    EXPECT_EQ(namespacePrefixOf("adobe:ns:meta/", xmp), "x");
    EXPECT_EQ(namespacePrefixOf("urn:none", xmp), "");
}

TEST(XmpDateToDateTime, DateAndTimeParts)
{
    // The offset is dropped and not applied: 10:20:30+01:00 stays 10:20:30.
    EXPECT_EQ(xmpDateToDateTime("2005-03-01T10:20:30+01:00"), (kiv::DateTime{2005, 3, 1, 10, 20, 30, 0}));
    EXPECT_EQ(xmpDateToDateTime("2005-03-01"), kiv::DateTime::date(2005, 3, 1));
    EXPECT_EQ(xmpDateToDateTime("2005-03-01 08:05"), (kiv::DateTime{2005, 3, 1, 8, 5, 0, 0}));
    // An hour that cannot be read counts as 0 and the minutes are still used, whereas an
    // unreadable date throws.
    EXPECT_EQ(xmpDateToDateTime("2005-03-01Txx:30"), (kiv::DateTime{2005, 3, 1, 0, 30, 0, 0}));
    EXPECT_THROW(xmpDateToDateTime("soon"), kiv::Error);
}

TEST(FormatMsDate, PictureLetters)
{
    const kiv::Locale iso = kiv::Locale::iso();
    EXPECT_EQ(formatMsDate("2005-03-01", "dd-MMM-yyyy", iso), "01-Mar-2005");
    EXPECT_EQ(formatMsDate(" 2005-03-01T10:00:00Z ", "d/M/yy", iso), "1/3/05");
    EXPECT_EQ(formatMsDate("2005-03-01", "dddd, MMMM d, yyyy", iso), "Tuesday, March 1, 2005");
    // Quoted letters are copied as they are, and a single y is the year within the century without
    // a leading zero: 2005 gives 5, where yy gives 05.
    EXPECT_EQ(formatMsDate("2005-03-01", "ddd MM 'd' y", iso), "Tue 03 d 5");
    EXPECT_EQ(formatMsDate("March 2005", "dd-MMM-yyyy", iso), "March 2005");
    // A date that is not in the calendar is treated like text that is no date: it is returned
    // unchanged, without an error.
    EXPECT_EQ(formatMsDate("2005-02-30", "dd-MMM-yyyy", iso), "2005-02-30");
}

TEST(FormatMsDate, AvailableInStyleSheets)
{
    XmlDocument data;
    ASSERT_TRUE(loadXmlText(data, "<r><d>2005-03-01</d></r>", false, true));
    XmlDocument sheet;
    ASSERT_TRUE(loadXmlText(sheet,
                            "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
                            "xmlns:ms=\"urn:schemas-microsoft-com:xslt\"><xsl:output method=\"text\"/>"
                            "<xsl:template match=\"/\"><xsl:value-of select=\"ms:format-date(r/d,'yyyy/MM/dd')\"/>"
                            "</xsl:template></xsl:stylesheet>",
                            false, true));
    // The function is reached through its namespace, not its prefix, and takes the node r/d as its
    // string value.
    EXPECT_EQ(data.transformNode(sheet), "2005/03/01");
}
