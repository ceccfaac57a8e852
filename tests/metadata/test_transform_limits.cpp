/*
 * Checks that a transformation which would run on without end, or for far too long, stops with a
 * clear error, while an ordinary recursive sheet still gives its full output. Small sheets are
 * made to hit one limit each: nesting depth, variables held at once, or running time.
 * transformError() runs a sheet under given limits and returns the error message, which the tests
 * compare word for word.
 */
#include "metadata/style_sheets.h"
#include "metadata/transform_limits.h"
#include "metadata/xml_util.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;

namespace {

std::string sheet(const std::string& templates)
{
    // Text output keeps markup and an XML declaration out of the result, so it can be compared
    // with a plain string.
    return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
           "<xsl:output method=\"text\"/>" +
           templates + "</xsl:stylesheet>";
}

// A packet of 60 elements: enough for nested loops over it to run far longer than any limit.
std::string manyElements()
{
    std::string xml = "<r>";
    for (int i = 0; i < 60; ++i) {
        xml += "<n>" + std::to_string(i) + "</n>";
    }
    return xml + "</r>";
}

std::string transformError(const std::string& data, const std::string& styleSheet, const TransformLimits& limits)
{
    XmlDocument d;
    XmlDocument s;
    EXPECT_TRUE(loadXmlText(d, data, false, true));
    EXPECT_TRUE(loadXmlText(s, styleSheet, false, true));
    try {
        d.transformNode(s, limits);
    } catch (const kiv::Error& e) {
        return e.what();
    }
    // Returned as text and not reported here, so the caller's comparison fails and shows both this
    // and the message it wanted.
    return "no error";
}

const std::string kEndlessRecursion =
    sheet("<xsl:template match=\"/\"><xsl:call-template name=\"loop\"/></xsl:template>"
          "<xsl:template name=\"loop\">x<xsl:call-template name=\"loop\"/>"
          "</xsl:template>");

TEST(TransformLimits, EndlessRecursionStopsAtTheDepthLimitOfEveryTransformation)
{
    // Through the call reports use, with the limits every transformation has.
    try {
        // No limits are passed, so the 3000 levels in the message are the default. The result is
        // ignored because the call has to throw.
        applyStyleSheet("<r/>", kEndlessRecursion);
        FAIL() << "the recursion was not stopped";
    } catch (const kiv::Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The style sheet stopped: its templates are nested too deeply (more than 3000 levels)");
    }
}

// Recursion stops at whichever limit it reaches first: nested calls, or parameters alive at once.
TEST(TransformLimits, RecursionStopsAtTheDepthOrVariableLimit)
{
    // Each level holds four parameters, so a limit of 100 variables is reached after about 25
    // levels, long before 3000. kEndlessRecursion has no parameters and can only run into the
    // depth limit.
    const std::string withParameters =
        sheet("<xsl:template match=\"/\"><xsl:call-template name=\"loop\"/></xsl:template>"
              "<xsl:template name=\"loop\"><xsl:param name=\"a\" select=\"1\"/><xsl:param name=\"b\" select=\"2\"/>"
              "<xsl:param name=\"c\" select=\"3\"/><xsl:param name=\"d\" select=\"4\"/>"
              "<xsl:call-template name=\"loop\"><xsl:with-param name=\"a\" select=\"$a + 1\"/>"
              "<xsl:with-param name=\"b\" select=\"$b\"/><xsl:with-param name=\"c\" select=\"$c\"/>"
              "<xsl:with-param name=\"d\" select=\"$d\"/></xsl:call-template></xsl:template>");
    struct Case
    {
        const std::string& styleSheet;
        int maxDepth;
        int maxVariables;
        std::string message;
    };
    const Case cases[] = {
        {kEndlessRecursion, 40, 15000,
         "The style sheet stopped: its templates are nested too deeply (more than 40 levels)"},
        {withParameters, 3000, 100, "The style sheet stopped: it holds more than 100 variables at once"},
    };
    for (const Case& c : cases) {
        TransformLimits limits;
        limits.maxDepth = c.maxDepth;
        limits.maxVariables = c.maxVariables;
        EXPECT_EQ(transformError("<r/>", c.styleSheet, limits), c.message);
    }
}

// Loops that never nest deeply are stopped by the time limit, wherever they spend their time:
// in the engine's own loops or inside one XPath expression.
TEST(TransformLimits, LongRunsWithoutDepthStopAtTheTimeLimit)
{
    // Five loops over 60 elements make 60 to the fifth power, about 778 million, runs of the
    // innermost test. The elements hold only numbers, so the test is never true and no output
    // builds up.
    const std::string nestedLoops = sheet("<xsl:template match=\"/\">"
                                          "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
                                          "<xsl:for-each select=\"//n\"><xsl:for-each select=\"//n\">"
                                          "<xsl:for-each select=\"//n\"><xsl:if test=\". = 'never'\">x</xsl:if>"
                                          "</xsl:for-each></xsl:for-each></xsl:for-each></xsl:for-each>"
                                          "</xsl:for-each></xsl:template>");
    // All the work sits in a single select, so a time check made only between style sheet
    // instructions would not stop it.
    const std::string heavyExpression =
        sheet("<xsl:template match=\"/\"><xsl:value-of select=\"count(//n[count(//n[count(//n[count(//n[count(//n) "
              "= 0]) = 0]) = 0]) = 0])\"/></xsl:template>");
    TransformLimits quick;
    // 200 milliseconds appear in the message as 0.2 seconds. The other limits keep their defaults.
    quick.maxTime = std::chrono::milliseconds(200);
    for (const std::string& s : {nestedLoops, heavyExpression}) {
        EXPECT_EQ(transformError(manyElements(), s, quick), "The style sheet stopped: it ran longer than 0.2 seconds");
    }
}

TEST(TransformLimits, SheetsWithinTheLimitsRunAsBefore)
{
    // Each call writes its number before it calls itself with one less, and 0 ends the recursion.
    // That makes 31 nested calls, from 30 down to 0, well within the depth of 100 set below, and
    // the output is the numbers in falling order.
    const std::string countdown =
        sheet("<xsl:template match=\"/\"><xsl:call-template name=\"down\"><xsl:with-param name=\"i\" select=\"30\"/>"
              "</xsl:call-template></xsl:template>"
              "<xsl:template name=\"down\"><xsl:param name=\"i\"/><xsl:value-of select=\"$i\"/>"
              "<xsl:if test=\"$i &gt; 0\"><xsl:call-template name=\"down\"><xsl:with-param name=\"i\" "
              "select=\"$i - 1\"/></xsl:call-template></xsl:if></xsl:template>");
    XmlDocument d;
    XmlDocument s;
    ASSERT_TRUE(loadXmlText(d, "<r/>", false, true));
    ASSERT_TRUE(loadXmlText(s, countdown, false, true));
    TransformLimits limits;
    limits.maxDepth = 100;
    limits.maxTime = std::chrono::milliseconds(200);
    std::string expected;
    for (int i = 30; i >= 0; --i) {
        expected += std::to_string(i);
    }
    EXPECT_EQ(d.transformNode(s, limits), expected);
}

} // namespace
