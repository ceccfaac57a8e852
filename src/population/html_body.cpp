#include "population/html_body.h"

#include "util/strings.h"

namespace kiv::population {

std::string extractHtmlBody(std::string_view html)
{
    std::string s(html);
    if (size_t body = str::posTextFrom("<Body", s)) {
        if (size_t close = str::posFrom(">", s, static_cast<long>(body))) {
            s.erase(0, close);
        }
    }
    if (size_t end = str::posTextFrom("</Body", s)) {
        s.erase(end - 1);
    }
    // Positions are 1-based. After a heading is removed the search goes on where it was, so that a
    // heading directly after another is removed too.
    size_t pos = str::posTextFrom("<h", s);
    while (pos > 0) {
        size_t next = pos + 2;
        if (pos + 1 < s.size() && s[pos + 1] >= '0' && s[pos + 1] <= '9') {
            if (size_t close = str::posTextFrom("</h", s, static_cast<long>(pos))) {
                size_t last = std::min(close + 4, s.size()); // the closing tag "</hN>"
                s.erase(pos - 1, last - pos + 1);
                next = pos;
            }
        }
        pos = str::posTextFrom("<h", s, static_cast<long>(next));
    }
    return s;
}

} // namespace kiv::population
