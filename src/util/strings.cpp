/*
 * Searches, trims, pads, replaces, splits and converts byte strings, and writes them to files.
 * Search functions return 1-based byte positions with 0 for "not found", and forward searches
 * treat a start below 1 as the beginning. The exact and case-ignoring variants share one helper
 * each, with a flag that is passed down to sameChar. Changing case decodes UTF-8, while
 * comparisons, positions and widths count single bytes.
 */
#include "util/strings.h"

#include "util/error.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fmt/format.h>
#include <utf8proc.h>

namespace kiv::str {

namespace {

// Maps every well-formed UTF-8 character through fn; bytes that are not UTF-8 are kept.
template <typename Fn> std::string mapCodepoints(std::string_view s, Fn fn)
{
    // The result can differ in length from the input, since a mapped character may need more or
    // fewer bytes; the reserved size is only a first estimate.
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(fn(c)));
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
        // A byte that starts no valid sequence is copied alone and decoding resumes at the next
        // byte, so damaged text passes through without loss.
        if (n <= 0) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        utf8proc_uint8_t buf[4];
        auto len = utf8proc_encode_char(fn(cp), buf);
        out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
        i += static_cast<size_t>(n);
    }
    return out;
}

size_t startIndex(long start)
{
    return start < 1 ? 0 : static_cast<size_t>(start - 1);
}

bool matchesAt(std::string_view sub, std::string_view s, size_t i, bool ignoreCase)
{
    if (i + sub.size() > s.size()) {
        return false;
    }
    for (size_t k = 0; k < sub.size(); ++k) {
        if (!sameChar(s[i + k], sub[k], ignoreCase)) {
            return false;
        }
    }
    return true;
}

size_t findFrom(std::string_view sub, std::string_view s, long start, bool ignoreCase)
{
    if (sub.empty()) {
        return 0;
    }
    // From here on indexes are 0-based, and the match is returned with 1 added: "b" in "abcb" from
    // position 3 starts at index 2, matches at index 3 and returns 4.
    size_t from = startIndex(start);
    if (from >= s.size() || sub.size() > s.size()) {
        return 0;
    }
    for (size_t i = from; i + sub.size() <= s.size(); ++i) {
        if (matchesAt(sub, s, i, ignoreCase)) {
            return i + 1;
        }
    }
    return 0;
}

// Finds w only where both neighbours are delimiters or the ends of s. In "concat cat" with a space
// as delimiter, "cat" is first seen at 4, rejected because 'n' precedes it, and then accepted at
// 8. An empty w returns 0, because findFrom never matches it.
size_t wordFind(std::string_view w, std::string_view s, long start, const CharSet& delims, bool ignoreCase)
{
    long from = start < 1 ? 1 : start;
    while (true) {
        size_t p = findFrom(w, s, from, ignoreCase);
        if (p == 0) {
            return 0;
        }
        size_t i = p - 1;
        bool before = i == 0 || delims.contains(s[i - 1]);
        size_t end = i + w.size();
        bool after = end >= s.size() || delims.contains(s[end]);
        if (before && after) {
            return p;
        }
        // Moves on by one byte, not by the length of w, so that a candidate overlapping the
        // rejected one is still tried.
        from = static_cast<long>(p) + 1;
    }
}

// Scans left to right and never looks again at inserted text, so replacing "a" with "aa" ends
// normally. An empty find would match everywhere without advancing, hence the early return.
std::string replaceImpl(std::string_view find, std::string_view with, std::string_view s, bool ignoreCase)
{
    if (find.empty() || s.empty()) {
        return std::string(s);
    }
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i + find.size() <= s.size()) {
        if (matchesAt(find, s, i, ignoreCase)) {
            out.append(with);
            i += find.size();
        } else {
            out.push_back(s[i]);
            ++i;
        }
    }
    // Fewer bytes than find needs are left here, so they cannot match and are copied as they are.
    out.append(s.substr(i));
    return out;
}

bool isBlank(char c)
{
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
    // negative there and count as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string upperStr(std::string_view s)
{
    return mapCodepoints(s, [](utf8proc_int32_t c) { return utf8proc_toupper(c); });
}

std::string lowerStr(std::string_view s)
{
    return mapCodepoints(s, [](utf8proc_int32_t c) { return utf8proc_tolower(c); });
}

bool sameTextStr(std::string_view a, std::string_view b)
{
    // The sizes must be equal first, since matchesAt alone would accept any b that merely begins
    // with a.
    return a.size() == b.size() && matchesAt(a, b, 0, true);
}

bool sameChar(char c1, char c2, bool ignoreCase)
{
    return ignoreCase ? upperAscii(c1) == upperAscii(c2) : c1 == c2;
}

size_t posFrom(std::string_view sub, std::string_view s, long start)
{
    return findFrom(sub, s, start, false);
}

size_t posTextFrom(std::string_view sub, std::string_view s, long start)
{
    return findFrom(sub, s, start, true);
}

size_t lastPosFrom(std::string_view sub, std::string_view s, long start)
{
    if (sub.empty() || sub.size() > s.size()) {
        return 0;
    }
    // The highest position at which sub still fits. For "abc" in "abcabc" it is 4; a start of 3
    // tests positions 3, 2 and 1 and returns 1, while a start of 0 or beyond 4 begins at 4.
    size_t lastFit = s.size() - sub.size() + 1;
    size_t begin = (start <= 0 || static_cast<size_t>(start) > lastFit) ? lastFit : static_cast<size_t>(start);
    for (size_t p = begin; p >= 1; --p) {
        if (matchesAt(sub, s, p - 1, false)) {
            return p;
        }
    }
    return 0;
}

size_t charPosFrom(char c, std::string_view s, long start)
{
    for (size_t i = startIndex(start); i < s.size(); ++i) {
        if (s[i] == c) {
            return i + 1;
        }
    }
    return 0;
}

size_t lastCharPos(char c, std::string_view s)
{
    size_t p = s.rfind(c);
    return p == std::string_view::npos ? 0 : p + 1;
}

size_t wordPos(std::string_view w, std::string_view s, long start, const CharSet& delims)
{
    return wordFind(w, s, start, delims, false);
}

size_t wordPosText(std::string_view w, std::string_view s, long start, const CharSet& delims)
{
    return wordFind(w, s, start, delims, true);
}

std::string trimBlanks(std::string_view s, bool upper)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && isBlank(s[b])) {
        ++b;
    }
    // Stopping at b keeps the range valid for text made only of blanks, which gives an empty
    // string.
    while (e > b && isBlank(s[e - 1])) {
        --e;
    }
    std::string_view t = s.substr(b, e - b);
    return upper ? upperStr(t) : std::string(t);
}

std::string compressBlanks(std::string_view s, bool upper)
{
    // Trimming first means that a run met below always lies between two words, so no space is left
    // at either end. A run of any blanks, such as a tab and a line feed, becomes one space.
    std::string t = trimBlanks(s, false);
    std::string out;
    out.reserve(t.size());
    bool inRun = false;
    for (char c : t) {
        if (isBlank(c)) {
            if (!inRun) {
                out.push_back(' ');
            }
            inRun = true;
        } else {
            out.push_back(c);
            inRun = false;
        }
    }
    return upper ? upperStr(out) : out;
}

// The sign of width picks the side: "7" with '0' gives "700" for width 3 and "007" for -3. Text
// already as long as the width is returned whole, never cut.
std::string padStr(std::string_view s, int width, char padChar)
{
    size_t w = static_cast<size_t>(width < 0 ? -static_cast<long>(width) : width);
    if (s.size() >= w) {
        return std::string(s);
    }
    std::string pad(w - s.size(), padChar);
    return width > 0 ? std::string(s) + pad : pad + std::string(s);
}

std::string replaceAll(std::string_view find, std::string_view with, std::string_view s)
{
    return replaceImpl(find, with, s, false);
}

std::string replaceAllText(std::string_view find, std::string_view with, std::string_view s)
{
    return replaceImpl(find, with, s, true);
}

// The result holds no raw tab, carriage return or line feed, so it fits on one line of a
// tab-separated file. Escaping the backslash itself lets backslashUnescape restore the exact
// input.
std::string backslashEscape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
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

std::optional<std::string> backslashUnescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none, so
        // the whole text is refused, as it is for an unknown escape below.
        if (++i == s.size()) {
            return std::nullopt;
        }
        switch (s[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

std::string replaceChar(std::string_view s, char from, char to, bool ignoreCase)
{
    std::string out(s);
    for (char& c : out) {
        if (sameChar(c, from, ignoreCase)) {
            c = to;
        }
    }
    return out;
}

std::string capitalizeWords(std::string_view s, const CharSet& delims)
{
    // Lowering everything first leaves only the first letters to raise: "hELLO wORLD" becomes
    // "Hello World" with a space as delimiter.
    std::string low = lowerStr(s);
    std::string out;
    out.reserve(low.size());
    size_t i = 0;
    while (i < low.size()) {
        while (i < low.size() && delims.contains(low[i])) {
            out.push_back(low[i++]);
        }
        if (i >= low.size()) {
            break;
        }
        // First character of the word, which may span several bytes.
        size_t n = 1;
        // UTF-8 continuation bytes have the top bits 10. Collecting them hands upperStr a whole
        // character, for example both bytes of "é"; a lone lead byte would come back unchanged.
        while (i + n < low.size() && (static_cast<unsigned char>(low[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        out += upperStr(std::string_view(low).substr(i, n));
        i += n;
        while (i < low.size() && !delims.contains(low[i])) {
            out.push_back(low[i++]);
        }
    }
    return out;
}

// Appends to list without clearing it, so calls can be chained to gather words from several texts.
// Neighbouring delimiters produce no empty entries: ",a,,b" split at commas adds "a" and "b".
std::vector<std::string>& splitWords(std::string_view s, std::vector<std::string>& list, const CharSet& delims)
{
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && delims.contains(s[i])) {
            ++i;
        }
        size_t b = i;
        while (i < s.size() && !delims.contains(s[i])) {
            ++i;
        }
        if (i > b) {
            list.emplace_back(s.substr(b, i - b));
        }
    }
    return list;
}

std::vector<std::string> splitWords(std::string_view s, const CharSet& delims)
{
    std::vector<std::string> list;
    splitWords(s, list, delims);
    return list;
}

int64_t strToIntSafe(std::string_view s)
{
    // Characters other than digits and signs are dropped before reading, so "1,234" gives 1234. A
    // sign after the first digits ends the number: "12-34" gives 12.
    std::string rest;
    for (char c : s) {
        if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
            rest.push_back(c);
        }
    }
    if (rest.empty()) {
        return 0;
    }
    size_t i = 0;
    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        i = 1;
    }
    uint64_t value = 0;
    size_t digitsStart = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        uint64_t next = value * 10 + static_cast<uint64_t>(rest[i] - '0');
        // The division detects a product that wrapped around 64 bits, and the second test keeps
        // the value within int64_t. Reading "9223372036854775808" stops before the last digit and
        // gives 922337203685477580.
        if (next / 10 != value || next > static_cast<uint64_t>(INT64_MAX)) {
            break; // overflow: stop reading like any other unreadable character
        }
        value = next;
        ++i;
    }
    if (i == digitsStart) {
        return 0;
    }
    auto v = static_cast<int64_t>(value);
    return (i == rest.size() && negative) ? -v : v;
}

std::string intToStrPad(int64_t n, int width, char padChar)
{
    return padStr(std::to_string(n), -width, padChar);
}

std::string floatToStrPad(double x, int width, char padChar)
{
    // Infinity and NaN give an empty string, without padding to the width.
    if (!std::isfinite(x)) {
        return {};
    }
    std::string s = fmt::format("{:.5f}", x);
    // Drop trailing zeros down to two decimals.
    size_t dot = s.find('.');
    // The fixed format always writes a dot, so this is the length up to two decimals: 1.5 goes
    // from "1.50000" to "1.50", while 1.23456 keeps all five.
    size_t keep = dot + 3;
    while (s.size() > keep && s.back() == '0') {
        s.pop_back();
    }
    // A tiny negative number such as -0.000001 rounds to zero but keeps its sign, which is removed
    // here.
    if (s == "-0.00") {
        s = "0.00";
    }
    return padStr(s, -width, padChar);
}

std::string formatThousands(int64_t n, const Locale& locale)
{
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose positive
    // counterpart does not fit in int64_t.
    uint64_t a = n < 0 ? uint64_t(0) - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(a);
    std::string out;
    // The first group takes the digits left over from groups of three: 1234567 has 7, so "1" comes
    // first, then "234" and "567". With 6 digits the remainder is 0 and a full group of three
    // leads, which avoids a separator at the front.
    size_t first = digits.size() % 3;
    if (first == 0) {
        first = 3;
    }
    out.append(digits, 0, first);
    for (size_t i = first; i < digits.size(); i += 3) {
        out += locale.thousandsSeparator;
        out.append(digits, i, 3);
    }
    return n < 0 ? "-" + out : out;
}

std::string addBackslash(std::string_view s)
{
    std::string out(s);
    // An empty string stays empty, so that a missing path does not turn into a lone backslash.
    if (!out.empty() && out.back() != '\\') {
        out.push_back('\\');
    }
    return out;
}

std::string removeBackslash(std::string_view s)
{
    if (!s.empty() && s.back() == '\\') {
        s.remove_suffix(1);
    }
    return std::string(s);
}

void saveStrToFile(const std::string& fileName, std::string_view s)
{
    FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) {
        throw Error(fmt::format("Cannot create file {}", fileName));
    }
    bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
    // Buffered data may reach the disk only on closing, so a failed fclose counts as a failed
    // write. It stands before "&& ok" so that the file is closed even after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        throw Error(fmt::format("Cannot write file {}", fileName));
    }
}

void appendStrToFile(const std::string& fileName, std::string_view s, bool newLine)
{
    // This mode opens existing files only and allows the last byte to be read. A file that does
    // not exist is created by saveStrToFile, even for empty s, and gets no line break in front.
    FILE* f = std::fopen(fileName.c_str(), "r+b");
    if (!f) {
        if (errno == ENOENT) {
            saveStrToFile(fileName, s);
            return;
        }
        throw Error(fmt::format("Cannot open file {}", fileName));
    }
    if (s.empty()) {
        std::fclose(f);
        return;
    }
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = std::ftell(f);
    if (ok && newLine && size > 0) {
        ok = std::fseek(f, -1, SEEK_END) == 0;
        int last = std::fgetc(f);
        // C requires a repositioning between reading and writing on the same stream, so this seek
        // is needed even though the read already ended at the end of the file.
        ok = ok && std::fseek(f, 0, SEEK_END) == 0;
        // Either character counts as a finished line; otherwise a line break goes in first, so
        // that s starts on its own line.
        if (ok && last != '\r' && last != '\n') {
            ok = std::fwrite("\r\n", 1, 2, f) == 2;
        }
    }
    ok = ok && std::fwrite(s.data(), 1, s.size(), f) == s.size();
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) {
        throw Error(fmt::format("Cannot write file {}", fileName));
    }
}

} // namespace kiv::str
