#pragma once

#include <string>
#include <string_view>

namespace kiv::population {

// The inner part of an HTML page's body without its headings, for putting a page into a report:
// everything up to and including the body start tag, and everything from "</body" on, are
// removed (letter case ignored; a page without them keeps that end), and every level 1 to 9
// heading, from "<hN" to its closing tag, is removed. Other tags beginning with "<h" (hr, head)
// stay.
std::string extractHtmlBody(std::string_view html);

} // namespace kiv::population
