#pragma once

// The one writer of kiv's tab-separated output. Every command that prints rows goes through it,
// so a value prints the same whatever the command: a backslash is written as \\, a tab as \t,
// a carriage return as \r and a line feed as \n. Each value then stays on its line and in its
// column, and the original text can be recovered from the output.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::cli {

// One value as it appears in a cell of tab-separated output.
std::string escapeCell(std::string_view value);

// Writes one line of cells, each escaped, separated by tabs and ended by a line feed.
void writeTsvLine(std::ostream& out, const std::vector<std::string>& cells);

} // namespace kiv::cli
