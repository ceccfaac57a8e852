/*
 * Writes rows as tab-separated lines, escaping each cell first so that raw tabs and line feeds
 * appear only as separators.
 */
#include "cli/table_writer.h"

#include "util/strings.h"

namespace kiv::cli {

std::string escapeCell(std::string_view value)
{
    return str::backslashEscape(value);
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
