/*
 * Checks the small template language used in packet values: text with XPath expressions in braces,
 * a few functions, date tokens and arithmetic. eval() runs a template against a packet made by
 * packetOf() at the fixed time kNow, and errorOf() returns the message of a failure. Text results
 * come back as a list of quoted items, one per match, while arithmetic gives a bare number or
 * #Error. The list parser, the template test, plain XPath and number formatting are also checked
 * on their own.
 */
#include "metadata/value_templates.h"
#include "metadata/xml_util.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;

namespace {

XmlDocument packetOf(const std::string& body)
{
    XmlDocument doc;
    EXPECT_TRUE(
        loadXmlText(doc, "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">" + body + "</wyn:metadata>",
                    false, true));
    return doc;
}

// Every part has a different value, so a date token that mixed up two of them would give a wrong
// text.
const kiv::DateTime kNow{2024, 2, 3, 4, 5, 6, 7};

std::string eval(const XmlDocument& doc, const std::string& t)
{
    return evaluateValueTemplate(doc, t, kNow);
}

std::string errorOf(const XmlDocument& doc, const std::string& t)
{
    try {
        eval(doc, t);
    } catch (const kiv::Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(ParseQuotedList, Cases)
{
    // Empty items are dropped, quoted or not, and so is a last item whose quote is never closed. A
    // comma inside quotes does not separate: "1,5" stays one item.
    struct Case
    {
        std::string in;
        std::vector<std::string> out;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"a\",\"b\"", {"a", "b"}},
        {" \"x y\" ", {"x y"}},
        {"a, b,,c", {"a", "b", "c"}},
        {"\"a\",", {"a"}},
        {"\"\",\"\"", {}},
        {"\"a\",\"b", {"a"}},
        {"\"1,5\",\"2\"", {"1,5", "2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseQuotedList(c.in), c.out) << c.in;
    }
}

TEST(IsValueTemplate, Cases)
{
    // In these cases a text with both braces counts if it is wholly enclosed in them, apart from
    // outer blanks, or contains a plus or minus sign. So "={//a}*2" is not recognised here,
    // although evaluateValueTemplate computes it when called directly. The order of the braces
    // does not matter, as "}-{" shows.
    struct Case
    {
        const char* value;
        bool isTemplate;
    } cases[] = {
        {"{//a}", true},    {" {//a} ", true}, {"x-{//a}", true}, {"{//a}+ +{//b}", true},
        {"x{//a}", false},  {"{//a", false},   {"a+b", false},    {"={//a}*2", false},
        {"={//a}+1", true}, {"", false},       {"}-{", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValueTemplate(c.value), c.isTemplate) << c.value;
    }
}

TEST(EvaluateValueTemplate, TextWithoutBracesIsQuoted)
{
    XmlDocument doc = packetOf("<a>1</a>");
    EXPECT_EQ(eval(doc, "abc"), "\"abc\"");
    EXPECT_EQ(eval(doc, "}{"), "\"}{\"");
    EXPECT_EQ(eval(doc, "{open"), "\"{open\"");
}

TEST(EvaluateValueTemplate, BracedPartsCombineByPosition)
{
    XmlDocument doc = packetOf("<a>1</a><a>2</a><b>x</b><b>y</b><c>k</c>");
    EXPECT_EQ(eval(doc, "{//a}-{//b}"), "\"1-x\",\"2-y\"");
    // A part selecting two nodes after one selecting one node: the first of the two is taken.
    EXPECT_EQ(eval(doc, "{//c}-{//a}"), "\"k-1\"");
    // The first part sets the number of results: a later part may select more nodes than that, but
    // not fewer.
    EXPECT_EQ(errorOf(doc, "{//a}-{//c}"), "No of multiple XPath expression do not match");
}

TEST(EvaluateValueTemplate, PlusPlusIsABlankAndPlusJoins)
{
    XmlDocument doc = packetOf("<a>x</a><b>y</b>");
    EXPECT_EQ(eval(doc, "{//a}+ +{//b}"), "\"x y\"");
    EXPECT_EQ(eval(doc, "{//a}+{//b}"), "\"xy\"");
}

TEST(EvaluateValueTemplate, FunctionRules)
{
    XmlDocument doc = packetOf("<w>abcdef</w><x>x</x><U>LOUD</U><e>joe@example.org</e><n></n>");
    // Positions count from 1, so 2 and 3 take "bcd" from "abcdef". A length beyond the end, as in
    // the next check, gives what is left.
    EXPECT_EQ(eval(doc, "{substring(//w,2,3)}"), "\"bcd\"");
    EXPECT_EQ(eval(doc, "{substring(//w, 5, 10)}"), "\"ef\"");
    EXPECT_EQ(errorOf(doc, "{substring(//w,x,2)}"), "2nd parameter in substring function should be an integer");
    EXPECT_EQ(errorOf(doc, "{substring(//w,1,y)}"), "3rd parameter in substring function should be an integer");
    EXPECT_EQ(errorOf(doc, "{substring(//w,1)}"), "3rd parameter in substring function should be an integer");
    // This number would fit a 32-bit int, yet it is refused with the same message as a letter.
    EXPECT_EQ(errorOf(doc, "{substring(//w,-2147483647,1)}"),
              "2nd parameter in substring function should be an integer");
    EXPECT_EQ(eval(doc, "{upper(//x)}"), "\"X\"");
    EXPECT_EQ(eval(doc, "{lower(//U)}"), "\"loud\"");
    EXPECT_EQ(eval(doc, "{substring-after(//e,'@')}"), "\"example.org\"");
    EXPECT_EQ(eval(doc, "{substring-before(//e,'@')}"), "\"joe\"");
    EXPECT_EQ(eval(doc, "{substring-after(//e,'#')}"), "\"\"");
    EXPECT_EQ(eval(doc, "{iif(//x='x', 'yes', 'no')}"), "\"yes\"");
    EXPECT_EQ(eval(doc, "{iif(//x='z', 'yes', 'no')}"), "\"no\"");
    EXPECT_EQ(eval(doc, "{iif(//x='z', 'yes', //w)}"), "\"abcdef\"");
    EXPECT_EQ(eval(doc, "{count(//x)}"), "\"1\"");
    EXPECT_EQ(eval(doc, "{concat(//x,\"-\",//U)}"), "\"x-LOUD\"");
    EXPECT_EQ(eval(doc, "{//n}"), "\"\"");
}

TEST(EvaluateValueTemplate, WynPrefixIsUsable)
{
    XmlDocument doc = packetOf("<Name>ann</Name>");
    EXPECT_EQ(eval(doc, "{upper(wyn:metadata/Name)}"), "\"ANN\"");
    EXPECT_EQ(eval(doc, "{wyn:metadata/Name}"), "\"ann\"");
}

TEST(EvaluateValueTemplate, PercentSignsAndRepeatedPartsAreKept)
{
    XmlDocument doc = packetOf("<x>50%</x><y>a</y>");
    EXPECT_EQ(eval(doc, "{//x} off"), "\"50% off\"");
    EXPECT_EQ(eval(doc, "{//y}/{//y}"), "\"a/a\"");
    EXPECT_EQ(eval(doc, "{//y} 100%d"), "\"a 100%d\"");
}

TEST(EvaluateValueTemplate, EmptyNodesAmongSeveral)
{
    XmlDocument doc = packetOf("<m></m><m>v</m>");
    // An empty node among several becomes a non-breaking space reference and keeps its place in
    // the list; a single empty node gives an empty item, as the {//n} check in FunctionRules
    // shows.
    EXPECT_EQ(eval(doc, "{//m}"), "\"&#xA0;\",\"v\"");
}

TEST(EvaluateValueTemplate, DateTokens)
{
    XmlDocument doc = packetOf("<x>x</x>");
    // #today gives year, month and day; #NOW goes on to the milliseconds, padded to three digits.
    // Without a braced part, as in the last check, the token stays plain text.
    EXPECT_EQ(eval(doc, "{//x}-#today"), "\"x-20240203\"");
    EXPECT_EQ(eval(doc, "{//x}-#NOW"), "\"x-20240203040506007\"");
    EXPECT_EQ(eval(doc, "{//x}-#year"), "\"x-2024\"");
    EXPECT_EQ(eval(doc, "#today"), "\"#today\"");
}

TEST(EvaluateValueTemplate, ArithmeticMode)
{
    XmlDocument doc = packetOf("<a>3</a><a>4</a><n>2</n><x>x</x><d>2005-03-02</d><e>2005-03-01</e>");
    // Arithmetic uses only the first match, so with 3 and 4 selected the result is 3 * 2.
    EXPECT_EQ(eval(doc, "={//a}*2"), "6");
    EXPECT_EQ(eval(doc, "={//n}/4"), "0.5");
    EXPECT_EQ(eval(doc, "={//n}-{//a}"), "-1");
    EXPECT_EQ(eval(doc, "={count(//a)}*10"), "20");
    EXPECT_EQ(eval(doc, "={//x}*2"), "#Error");
    EXPECT_EQ(eval(doc, "={//n}/0"), "#Error");
    EXPECT_EQ(eval(doc, "=({//n}"), "#Error");
    EXPECT_EQ(eval(doc, "={//missing}+1"), "#Error");
    // Dates become day numbers, so two neighbouring days differ by 1.
    EXPECT_EQ(eval(doc, "={strToDate(//d)}-{strToDate(//e)}"), "1");
    // strToDate switches arithmetic mode on by itself.
    EXPECT_EQ(eval(doc, "{strToDate(//e)}"), "38412");
    // A text that is not a date throws, where other bad operands in arithmetic give #Error.
    EXPECT_THROW(eval(doc, "{strToDate(//x)}"), kiv::Error);
}

TEST(EvaluateArithmetic, GeneralNumberFormat)
{
    // Results are rounded to 15 significant digits, which turns 0.1+0.2 into 0.3 and makes the
    // long integer end in 346E17. Very small and very large numbers get an exponent without a plus
    // sign. Quoted numbers count as numbers.
    struct Case
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"1+2", "3"},
        {"\"3\"*2", "6"},
        {"2-\"-3\"", "5"},
        {"0.1+0.2", "0.3"},
        {"1/3", "0.333333333333333"},
        {"-2.5", "-2.5"},
        {"0.00001", "0.00001"},
        {"1e-7", "1E-7"},
        {"3e20", "3E20"},
        {"123456789012345678", "1.23456789012346E17"},
        {"\"abc\"*2", "#Error"},
        {"", "#Error"},
        {"sqrt(-1)", "#Error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(evaluateArithmetic(c.text), c.result) << c.text;
    }
}

TEST(EvaluateXPathText, ExpressionsNeverBecomeStyleSheetText)
{
    XmlDocument doc = packetOf("<a>x</a>");
    EXPECT_EQ(evaluateXPathText(doc, "concat(\"<\", //a, '>')"), "<x>");
    EXPECT_THROW(evaluateXPathText(doc, "'/><xsl:value-of select=\"'INJECTED'"), kiv::Error);
    // document() would read from outside the packet, so the expression is refused with an error.
    EXPECT_THROW(evaluateXPathText(doc, "document('/etc/hostname')"), kiv::Error);
    EXPECT_THROW(evaluateXPathText(doc, "//a["), kiv::Error);
    EXPECT_EQ(evaluateXPathText(doc, "//missing"), "");
}

TEST(EvaluateValueTemplate, MalformedTemplatesGiveAClearError)
{
    XmlDocument doc = packetOf("<a>x</a>");
    EXPECT_THROW(eval(doc, "{{//a}"), kiv::Error);
    EXPECT_THROW(eval(doc, "{//a[}"), kiv::Error);
    // An extra closing brace after a complete part is kept as text, while an extra opening one
    // throws.
    EXPECT_EQ(eval(doc, "{//a}}"), "\"x}\"");
    EXPECT_THROW(eval(doc, "{}"), kiv::Error);
}
