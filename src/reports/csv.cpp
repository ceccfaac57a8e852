/*
 * Builds CSV text from a header and rows, one record each, quoting only the cells that need it.
 */
#include "reports/csv.h"

#include "util/strings.h"

namespace kiv::reports {

namespace {

std::string csvField(const std::string& s)
{
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        return s;
    }
    // Inner quotes are doubled before the outer pair is added: say "hi" becomes "say ""hi""".
    return "\"" + str::replaceAll("\"", "\"\"", s) + "\"";
}

std::string csvRecord(const std::vector<std::string>& cells)
{
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i) {
        out += (i ? "," : "") + csvField(cells[i]);
    }
    // A row without cells still yields its line end.
    return out + "\r\n";
}

} // namespace

std::string csvText(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows)
{
    std::string out = csvRecord(header);
    for (const auto& r : rows) {
        out += csvRecord(r);
    }
    return out;
}

} // namespace kiv::reports
