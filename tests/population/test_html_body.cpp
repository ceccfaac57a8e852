/*
 * Feeds HTML strings to extractHtmlBody and compares the results exactly, line breaks included.
 */
#include "population/html_body.h"

#include <gtest/gtest.h>

using kiv::population::extractHtmlBody;

namespace {

TEST(ExtractHtmlBody, Cases)
{
    // Headings go together with their text, before or after other content, but one without an end
    // tag stays. If the closing body tag is absent, the body runs to the end of the input.
    struct Case
    {
        const char* html;
        const char* body;
    } cases[] = {
        {"<html><head><title>T</title></head><BODY bgcolor=\"white\"><h1>Report</h1><p>Text</p></body></html>",
         "<p>Text</p>"},
        {"<body><H2 class=\"x\">A</H2><h3>B</h3><p>x</p><h4>C</h4></body>", "<p>x</p>"}, // headings one after another
        {"<body><hr><p>a</p><header>kept</header></body>", "<hr><p>a</p><header>kept</header>"},
        {"<p>no body tags</p>", "<p>no body tags</p>"},
        {"<body>\r\n<h1>Title</h1>\r\n<p>para</p>\r\n</body>", "\r\n\r\n<p>para</p>\r\n"},
        {"<body><h1>unclosed heading<p>x</p>", "<h1>unclosed heading<p>x</p>"},
        {"<body><h1>T</h1>", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extractHtmlBody(c.html), c.body) << c.html;
    }
}

} // namespace
