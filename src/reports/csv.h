#pragma once

// Tables as CSV text, for exporting result lists from the window and from kiv.

#include <string>
#include <vector>

namespace kiv::reports {

// A table in CSV (RFC 4180): fields separated by commas, CR LF after every record, a field that
// holds a comma, a double quote, CR or LF put in double quotes with its double quotes doubled.
// The header is the first record. Rows may have any number of cells; nothing is padded.
std::string csvText(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows);

} // namespace kiv::reports
