#include "cli/table_writer.h"

namespace kiv::cli {

std::string escapeCell(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void writeTsvLine(std::ostream& out, const std::vector<std::string>& cells)
{
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) {
            out << '\t';
        }
        out << escapeCell(cells[i]);
    }
    out << '\n';
}

} // namespace kiv::cli
