#pragma once

// The string library: searching, comparing, converting and building UTF-8 strings.
// Positions are 1-based byte positions; 0 means "not found". Case-insensitive
// comparisons fold ASCII letters; upperStr/lowerStr also fold non-ASCII letters.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::str {

// A set of byte values used as word delimiters.
class CharSet
{
  public:
    constexpr CharSet() = default;
    constexpr CharSet(std::string_view chars)
    {
        for (unsigned char c : chars) {
            add(c);
        }
    }
    constexpr void add(unsigned char c) { m_bits[c >> 6] |= (uint64_t{1} << (c & 63)); }
    constexpr void addRange(unsigned char from, unsigned char to)
    {
        for (unsigned c = from; c <= to; ++c) {
            add(static_cast<unsigned char>(c));
        }
    }
    constexpr bool contains(unsigned char c) const { return (m_bits[c >> 6] >> (c & 63)) & 1; }
    constexpr bool contains(char c) const { return contains(static_cast<unsigned char>(c)); }

  private:
    uint64_t m_bits[4] = {0, 0, 0, 0};
};

// Codes 1 to 47, 58 to 64, 91 to 95 and 123 to 126: control characters, the blank and
// the ASCII punctuation except the grave accent.
constexpr CharSet makeStandardDelimiters()
{
    CharSet s;
    s.addRange(1, 47);
    s.addRange(58, 64);
    s.addRange(91, 95);
    s.addRange(123, 126);
    return s;
}
inline constexpr CharSet kStandardDelimiters = makeStandardDelimiters();

// Case and comparison
std::string upperStr(std::string_view s);
std::string lowerStr(std::string_view s);
bool sameTextStr(std::string_view a, std::string_view b);
bool sameChar(char c1, char c2, bool ignoreCase);
inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Search. Start below 1 counts as 1; an empty pattern is never found.
size_t posFrom(std::string_view sub, std::string_view s, long start = 1);
size_t posTextFrom(std::string_view sub, std::string_view s, long start = 1);
// Last occurrence of sub beginning at or before start; start <= 0 or past the last
// position where sub fits searches from that last position.
size_t lastPosFrom(std::string_view sub, std::string_view s, long start = 0);
size_t charPosFrom(char c, std::string_view s, long start = 1);
size_t lastCharPos(char c, std::string_view s);
size_t wordPos(std::string_view w, std::string_view s, long start = 1, const CharSet& delims = kStandardDelimiters);
size_t wordPosText(std::string_view w, std::string_view s, long start = 1, const CharSet& delims = kStandardDelimiters);

// Transformation
std::string trimBlanks(std::string_view s, bool upper = false);
std::string compressBlanks(std::string_view s, bool upper = false);
// width > 0 pads on the right to width, width < 0 on the left to -width; never cuts.
std::string padStr(std::string_view s, int width, char padChar = ' ');
std::string replaceAll(std::string_view find, std::string_view with, std::string_view s);
std::string replaceAllText(std::string_view find, std::string_view with, std::string_view s);
std::string replaceChar(std::string_view s, char from, char to, bool ignoreCase = false);
std::string capitalizeWords(std::string_view s, const CharSet& delims = kStandardDelimiters);
// Appends every maximal run of characters not in delims to list and returns it.
std::vector<std::string>& splitWords(std::string_view s, std::vector<std::string>& list,
                                     const CharSet& delims = kStandardDelimiters);
std::vector<std::string> splitWords(std::string_view s, const CharSet& delims = kStandardDelimiters);

// Backslash escapes that keep a value on one line and in one tab-separated column: a backslash
// is written \\, a tab \t, a carriage return \r and a line feed \n (kiv's output, stored texts).
std::string backslashEscape(std::string_view s);
// The value back from backslashEscape's form; nullopt when a backslash starts none of its four
// escapes (or ends the text).
std::optional<std::string> backslashUnescape(std::string_view s);

// Conversion
int64_t strToIntSafe(std::string_view s);
std::string intToStrPad(int64_t n, int width = 0, char padChar = ' ');
// "0.00###": two to five decimals; empty for a value that cannot be formatted.
std::string floatToStrPad(double x, int width = 0, char padChar = ' ');

// Paths and files (the catalogue's key notation uses backslashes)
std::string addBackslash(std::string_view s);
std::string removeBackslash(std::string_view s);
// Creates or overwrites fileName with s as is. Throws kiv::Error on failure.
void saveStrToFile(const std::string& fileName, std::string_view s);
// Appends s to fileName (created when missing). With newLine, CR LF is written first
// unless the file is empty or already ends in CR or LF. No line end follows s.
void appendStrToFile(const std::string& fileName, std::string_view s, bool newLine = true);

// A hash for unordered containers of std::string that are looked up by string_view as well (with
// std::equal_to<>), without making a string for every look-up.
struct TextHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

} // namespace kiv::str

#include "util/locale.h"

namespace kiv::str {

// Digits of |n| grouped by threes with the locale's thousands separator; "-" for negatives.
std::string formatThousands(int64_t n, const Locale& locale = Locale::system());

} // namespace kiv::str
