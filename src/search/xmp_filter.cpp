/*
 * Turns the lines of a metadata form into search conditions, either as one joined word list or as
 * XPath tests on a record's packet. The XmpFilter constructor checks and splits the lines once,
 * and check then runs those tests on each packet without changing the filter. A row is rejected at
 * the first test that fails.
 */
#include "search/xmp_filter.h"

#include "metadata/xml_capture.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <libxml/xpath.h>

namespace kiv::search {

namespace {

// Keeps the first message of a parse-error report instead of showing it.
class FirstErrorReporter : public metadata::XmlErrorReporter
{
  public:
    void showError(const std::string& message) override
    {
        if (m_message.empty()) {
            m_message = message;
        }
    }
    std::string askSaveFile(const std::string&) override { return {}; }
    const std::string& message() const { return m_message; }

  private:
    std::string m_message;
};

bool compiles(const std::string& xpath)
{
    metadata::initXml();
    // Must be in place before the compile call, which is what produces the messages.
    metadata::XmlErrorCapture quiet; // the compiler's messages are not shown
    xmlXPathCompExprPtr comp = xmlXPathCompile(reinterpret_cast<const xmlChar*>(xpath.c_str()));
    if (!comp) {
        return false;
    }
    xmlXPathFreeCompExpr(comp);
    return true;
}

} // namespace

std::string joinFormValues(const metadata::FormData& lines)
{
    std::string joined;
    for (const auto& line : lines) {
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        // Empty values are not skipped: "a=1", "b=", "c=3" give "1,,3", while "a=", "b=2" give
        // just "2" because nothing was joined yet.
        if (!joined.empty()) {
            joined += ',';
        }
        joined += line.substr(eq + 1);
    }
    return joined;
}

XmpFilter::XmpFilter(const metadata::FormData& lines)
{
    for (const auto& line : lines) {
        size_t eq = line.find('=');
        // This comes before the XPath check, so a bad name with an empty value is not refused.
        if (eq == std::string::npos || eq + 1 == line.size()) {
            continue; // no value: the line is ignored
        }
        Test t;
        t.path = str::trimBlanks(std::string_view(line).substr(0, eq));
        t.words = str::splitWords(std::string_view(line).substr(eq + 1), str::kStandardDelimiters);
        if (t.path.empty() || !compiles(t.path)) {
            throw Error(fmt::format("The field \"{}\" of the metadata form is not a valid XPath expression", t.path));
        }
        m_tests.push_back(std::move(t));
    }
}

XmpFilter::Outcome XmpFilter::check(std::string_view xmpData) const
{
    // listed starts as false, so each early return below rejects the row.
    Outcome out;
    std::string packet = str::trimBlanks(xmpData);
    if (packet.empty()) {
        return out;
    }
    metadata::XmlDocument doc;
    FirstErrorReporter reporter;
    if (!metadata::loadXmlText(doc, packet, true, true, &reporter)) {
        out.problem = str::replaceAll("\r\n", "\n", reporter.message());
        return out;
    }
    for (const auto& t : m_tests) {
        metadata::XmlNode node;
        try {
            node = doc.selectSingleNode(t.path);
        } catch (const Error& e) {
            out.problem = e.what();
            return out;
        }
        // A missing node fails the test without a problem text, even when the test has no words.
        if (!node) {
            return out;
        }
        const std::string text = node.text();
        for (const auto& w : t.words) {
            // posTextFrom gives 0 when the word does not occur. All words of a test must be in
            // this one node.
            if (str::posTextFrom(w, text) == 0) {
                return out;
            }
        }
    }
    // Also reached when there are no tests, so any packet that parses is then listed.
    out.listed = true;
    return out;
}

} // namespace kiv::search
