// libFuzzer entry for the extended-metadata text algorithms. The first byte chooses the
// operation; the rest is its input. Every operation must end with a result or a kiv::Error,
// never a crash, a hang or a sanitizer report.

#include "metadata/definition.h"
#include "metadata/forms.h"
#include "metadata/packets.h"
#include "metadata/style_sheets.h"
#include "metadata/value_templates.h"
#include "metadata/xml_util.h"
#include "util/error.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kiv::metadata;

namespace {

// Stands in when the input for case 2 brings no form of its own. It mixes control types, upper and
// lower case in tags and attributes, and ids with the endings .R1 and @k.
const char* const kForm =
    "<FORM NAME=\"wynxForm\"><INPUT Type=\"Hidden\" NAME=\"wyn:xsd\" Value=\"#wyn:xsd\">"
    "<input type=\"text\" name=\"wyn:metadata/A\" id=\"wyn:metadata/A\"><input type=\"text\" id=\"wyn:metadata/A.R1\">"
    "<input type=\"radio\" id=\"wyn:metadata/R\" value=\"x\" Checked><input type=\"checkbox\" id=\"wyn:metadata/C\" "
    "value=\"C\"><Select Name=\"wyn:metadata/S\" ID=\"wyn:metadata/S\"><Option value=\"a\">a</Option></Select>"
    "<TextArea ID=\"wyn:metadata/T\"></TextArea><input type=\"hidden\" id=\"wyn:metadata/A@k\"></FORM>";

// The fixed document that case 4 evaluates templates against, with a repeated element, a CDATA
// section holding markup, and a nested element with an attribute.
const char* const kPacket = "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\"><A>1</A><A>2</A>"
                            "<S>a</S><T><![CDATA[x<p>y]]></T><G><A k=\"v\">3</A></G></wyn:metadata>";

// Splits at the first occurrence of "|||"; without it the whole text is the first part.
std::pair<std::string, std::string> twoParts(std::string_view s)
{
    size_t p = s.find("|||");
    if (p == std::string_view::npos) {
        return {std::string(s), std::string()};
    }
    // Only the first separator splits, so "a|||b|||c" gives "a" and "b|||c".
    return {std::string(s.substr(0, p)), std::string(s.substr(p + 3))};
}

void run(uint8_t op, std::string_view s)
{
    // The remainder maps any byte to a case, so 10 runs case 2. Changing the divisor changes which
    // operation existing corpus files reach.
    switch (op % 8) {
    case 0:
        (void)prepareXmlText(s);
        break;
    case 1:
        (void)indentXml(s);
        break;
    case 2: {
        auto [packet, form] = twoParts(s);
        (void)fillMetadataForm(packet, form.empty() ? std::string(kForm) : form);
        break;
    }
    case 3: {
        FormData lines{"wyn:xsd=#wyn:xsd", "rootElement=wyn:metadata"};
        size_t b = 0;
        // The comparison includes the end so that text after the last newline counts as a line,
        // even when empty: "a\n" yields "a" and "", and empty input yields one empty line.
        while (b <= s.size()) {
            size_t e = s.find('\n', b);
            if (e == std::string_view::npos) {
                e = s.size();
            }
            lines.emplace_back(s.substr(b, e - b));
            b = e + 1;
        }
        (void)buildMetadataPacket(lines);
        break;
    }
    case 4: {
        XmlDocument doc;
        if (loadXmlText(doc, kPacket, false, true)) {
            (void)evaluateValueTemplate(doc, s);
        }
        break;
    }
    case 5: {
        // The writers below receive only trees that loadDefinition accepted; if it throws, they
        // are skipped.
        DefinitionTree tree = loadDefinition(s);
        (void)writeDefinition(tree);
        (void)generateMetadataForm(tree, "T");
        (void)generateStyleSheet(tree, "T");
        break;
    }
    case 6:
        (void)escapeXmlText(s, true);
        (void)escapeAmpersands(s);
        (void)labelToElementName(s);
        (void)restoreCdataSections(s);
        (void)removeEmptyRepeats(s);
        break;
    case 7: {
        // Being static, the sheet is generated once, on the first input that gets here, and reused
        // by later ones.
        static const std::string sheet = generateStyleSheet(
            DefinitionTree{DefinitionItem{"A", "Date", "", {}}, DefinitionItem{"T", "Memo", "", {}}}, "T");
        (void)applyStyleSheet(s, sheet);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Without this check, size - 1 would wrap to a huge length and data[0] would read past the
    // input.
    if (size == 0) {
        return 0;
    }
    std::string_view s(reinterpret_cast<const char*>(data + 1), size - 1);
    // Only kiv::Error is absorbed. Any other exception leaves the function, and libFuzzer reports
    // it as a crash.
    try {
        run(data[0], s);
    } catch (const kiv::Error&) {
        // A clear error is an accepted outcome.
    }
    return 0;
}
