/*
 * Builds pieces of the readable statement: textSearchText quotes the words through quotedValue but
 * inserts the column unchanged.
 */
#include "search/statement.h"

#include "util/strings.h"

namespace kiv::search {

std::string quotedValue(std::string_view value)
{
    return "\"" + str::replaceAll("\"", "\"\"", value) + "\"";
}

std::string textSearchText(std::string_view words, std::string_view column)
{
    return "TEXTSEARCH(" + quotedValue(words) + " in " + std::string(column) + ")";
}

} // namespace kiv::search
