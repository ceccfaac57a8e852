/*
 * Turns XML text into a DOM whose namespace prefixes are ready for queries, and XML or plain text
 * into escaped, decoded or indented text. loadXmlText normalises the text with prepareXmlText,
 * parses it, then gathers the prefixed namespace declarations from the tree into one sorted string
 * for the document. When parsing fails, control goes to a reporter: the one passed in, or the
 * process-wide one behind g_reporter, the only mutable state kept between calls. indentXml sets
 * CDATA sections aside first, lays out the rest, repeats joinShortLines until nothing changes and
 * puts the sections back last.
 */
#include "metadata/xml_util.h"

#include "util/error.h"
#include "util/strings.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>
#include <libxml/tree.h>
#include <set>

namespace kiv::metadata {

namespace {

SilentXmlErrorReporter g_silentReporter;
// Not null at any time: it starts at the silent reporter and setXmlErrorReporter maps null back to
// it, so xmlErrorReporter can dereference it unchecked.
XmlErrorReporter* g_reporter = &g_silentReporter;

// Strict weak ordering for DeclarationSet. Strings that differ only in ASCII case are equivalent,
// so the set keeps the one inserted first.
struct LessIgnoringCase
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            char x = str::upperAscii(a[i]);
            char y = str::upperAscii(b[i]);
            if (x != y) {
                // Compared as unsigned bytes, so bytes from 0x80 up sort after ASCII whether or
                // not char is signed.
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            }
        }
        // With an equal common part the shorter string comes first; equal lengths give false both
        // ways, which is how the set recognises a duplicate.
        return a.size() < b.size();
    }
};

using DeclarationSet = std::set<std::string, LessIgnoringCase>;

// Adds the namespace declarations of node (attributes named "xmlns:" and a prefix in the DOM the
// layer mirrors) as name="uri".
void addDeclarations(DeclarationSet& set, const XmlNode& node)
{
    const xmlNode* n = node.handle();
    if (!n || n->type != XML_ELEMENT_NODE) {
        return;
    }
    // nsDef lists only the declarations written on this element, not those in scope from its
    // ancestors, so the callers have to visit each element whose declarations they want.
    for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
        // A default namespace (xmlns="...") has a null prefix and is left out, as there is no
        // prefix to register.
        if (ns->prefix) {
            set.insert(fmt::format("xmlns:{}=\"{}\"", reinterpret_cast<const char*>(ns->prefix),
                                   ns->href ? reinterpret_cast<const char*>(ns->href) : ""));
        }
    }
}

// Walks the descendants depth first. The node passed in is not added itself; the caller has done
// that before the call. The recursion goes as deep as the elements nest.
void addSubtreeDeclarations(DeclarationSet& set, const XmlNode& node)
{
    for (XmlNode c = node.firstChild(); c; c = c.nextSibling()) {
        addDeclarations(set, c);
        if (c.hasChildNodes()) {
            addSubtreeDeclarations(set, c);
        }
    }
}

// The length test comes first because compare throws when i lies beyond the end; i equal to
// s.size() is allowed and gives false for a non-empty w.
bool startsAt(std::string_view s, size_t i, std::string_view w)
{
    return s.size() >= i + w.size() && s.compare(i, w.size(), w) == 0;
}

} // namespace

XmlErrorReporter& xmlErrorReporter()
{
    return *g_reporter;
}

void setXmlErrorReporter(XmlErrorReporter* reporter)
{
    g_reporter = reporter ? reporter : &g_silentReporter;
}

// The initialiser saves the current reporter before the body replaces it. Scopes must therefore
// end in the reverse order of their creation, and the saved reporter must still be alive when this
// one ends.
ScopedXmlErrorReporter::ScopedXmlErrorReporter(XmlErrorReporter* reporter) : m_previous(g_reporter)
{
    setXmlErrorReporter(reporter);
}

ScopedXmlErrorReporter::~ScopedXmlErrorReporter()
{
    g_reporter = m_previous;
}

std::string formatXmlParseError(const XmlParseError& error)
{
    return fmt::format("{}\r\n{}\r\nat line: {}\r\nSource: {}", kXmlErrorTitle, error.reason, error.line,
                       error.srcText);
}

// The white-space flag is set before loadXml, as it governs the parse. On success the declarations
// are registered before returning, so the caller can use prefixes at once; on failure the message
// is shown first and the save question asked second.
bool loadXmlText(XmlDocument& doc, std::string_view text, bool preserveWhiteSpace, bool deepScan,
                 XmlErrorReporter* reporter)
{
    if (text.empty()) {
        return false;
    }
    doc.setPreserveWhiteSpace(preserveWhiteSpace);
    // Kept in a variable because the failure path writes this text to disk: the reported error
    // line counts lines of the prepared text, whose line breaks differ from those of the input.
    std::string prepared = prepareXmlText(text);
    if (doc.loadXml(prepared)) {
        DeclarationSet set;
        XmlNode root = doc.documentElement();
        addDeclarations(set, root);
        for (XmlNode c = root.firstChild(); c; c = c.nextSibling()) {
            addDeclarations(set, c);
            // Without deepScan the scan stops at the root's children, so a prefix declared further
            // down is not registered.
            if (c.hasChildNodes() && deepScan) {
                addSubtreeDeclarations(set, c);
            }
        }
        std::string joined;
        for (const auto& d : set) {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += d;
        }
        joined = str::trimBlanks(joined);
        // A document without prefixed declarations leaves the selection namespaces untouched here.
        if (!joined.empty()) {
            doc.setSelectionNamespaces(joined);
        }
        return true;
    }
    XmlErrorReporter& r = reporter ? *reporter : xmlErrorReporter();
    r.showError(formatXmlParseError(doc.parseError()));
    std::string file = r.askSaveFile(std::string(kSaveXmlQuestion));
    if (!file.empty()) {
        str::saveStrToFile(file, prepared);
    }
    return false;
}

// Works in three steps: plain replacements, a scan that adds a break after each closing tag, and a
// last replacement that removes breaks standing directly before a tag. For example
// "<a><b>x</b><c/></a>" becomes "<a><b>x</b>", CR LF, a blank, "<c/></a>", CR LF and a blank.
std::string prepareXmlText(std::string_view text)
{
    std::string t;
    t.reserve(text.size());
    for (char c : text) {
        if (c != '\t') {
            t += c;
        }
    }
    // This comes before the blank removal, so that in ">", CR LF, blanks, "<" the break goes first
    // and the blanks before the tag go next.
    t = str::replaceAll(">\r\n", ">", t);
    t = str::replaceAll(" <", "<", t);

    // The scan inserts and deletes around the current position only, so it writes into a new
    // text: deleting the blanks before an end tag takes them off the end of the output.
    std::string out;
    out.reserve(t.size() + t.size() / 4);
    const size_t n = t.size();
    size_t i = 0;
    auto crlfAt = [&](size_t k) { return k + 1 < n && t[k] == '\r' && t[k + 1] == '\n'; };
    while (i + 1 < n) {
        if (t[i] == '<' && t[i + 1] == '/') {
            // Also removes the blank that the previous closing tag added, leaving its CR LF
            // directly before "</", where the final replacement deletes it.
            while (!out.empty() && out.back() == ' ') {
                out.pop_back();
            }
            size_t gt = t.find('>', i + 2);
            // An end tag without ">" ends the scan; the rest is copied unchanged below, so the
            // parser gets to see and report it.
            if (gt == std::string::npos) {
                break;
            }
            out.append(t, i, gt - i + 1);
            i = gt + 1;
            // An existing line break is not doubled. At the end of the text crlfAt is false, so a
            // final closing tag gets its break and blank too.
            if (!crlfAt(i)) {
                out += "\r\n ";
            }
        } else if (t[i] == '/' && t[i + 1] == '>') {
            out += "/>";
            i += 2;
            if (!crlfAt(i)) {
                out += "\r\n ";
            }
        } else if (t[i] == '>') {
            out += '>';
            ++i;
            while (i < n && t[i] == ' ') {
                ++i;
            }
        } else {
            out += t[i];
            ++i;
        }
    }
    // Copies what the scan did not reach: the last single character, since the loop needs two, or
    // the tail from an unfinished end tag.
    if (i < n) {
        out.append(t, i, std::string::npos);
    }
    // The blank written after each break protects it here: a break followed by a blank and a start
    // tag stays, a break directly before "<" goes.
    return str::replaceAll("\r\n<", "<", out);
}

// The search ends at the first matching name even when its value is blank; def is then returned
// and a later match is not tried.
std::string getAttrValue(const XmlNode& node, std::string_view name, std::string_view def)
{
    if (node.isNull()) {
        return std::string(def);
    }
    std::string value;
    for (const auto& [n, v] : node.attributes()) {
        if (str::sameTextStr(n, name)) {
            value = str::trimBlanks(v);
            break;
        }
    }
    return value.empty() ? std::string(def) : value;
}

bool isEntityAt(std::string_view text, size_t p)
{
    if (p < 1 || p > text.size() || text[p - 1] != '&') {
        return false;
    }
    // The reference must end with ";" among the next seven characters.
    size_t b = p; // 0-based index of the first character after "&"
    size_t semi = std::string_view::npos;
    // The window is seven characters including the semicolon, so "&#65535;" just fits.
    for (size_t k = b; k < text.size() && k < b + 7; ++k) {
        if (text[k] == ';') {
            semi = k;
            break;
        }
        // A second "&" before the semicolon means that the first one is bare; in "&a&lt;" only the
        // second starts a reference.
        if (text[k] == '&') {
            return false;
        }
    }
    if (semi == std::string_view::npos || semi == b) {
        return false;
    }
    std::string_view body = text.substr(b, semi - b);
    if (body[0] == '#') {
        std::string_view num = body.substr(1);
        bool hex = !num.empty() && num[0] == 'x';
        if (hex) {
            num.remove_prefix(1);
        }
        if (num.empty()) {
            return false;
        }
        for (char c : num) {
            bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!ok) {
                return false;
            }
        }
        return true;
    }
    return body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos";
}

// "a&b &lt;" becomes "a&amp;b &lt;". The index is passed on plus one, because isEntityAt counts
// from 1.
std::string escapeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '&' && !isEntityAt(text, i + 1)) {
            out += "amp;";
        }
    }
    return out;
}

// References are left alone, so a second call changes nothing more: "a<b" gives "a&lt;b" and that
// text stays as it is. With numeric set, an "&lt;" already in the text is not rewritten to
// "&#60;".
std::string escapeXmlText(std::string_view text, bool numeric)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '&') {
            if (startsAt(text, i, "&amp;")) {
                // Only the "&" is copied here; "amp;" follows as ordinary characters in the next
                // rounds.
                out += c;
                ++i;
            } else if (isEntityAt(text, i + 1)) {
                out.append(text.substr(i, 2));
                i += 2;
            } else {
                out += "&amp;";
                ++i;
            }
        } else if (c == '<') {
            out += numeric ? "&#60;" : "&lt;";
            ++i;
        } else if (c == '>') {
            out += numeric ? "&#62;" : "&gt;";
            ++i;
        } else if (c == '"') {
            out += "&#034;";
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// Unlike escapeXmlText this escapes every "&", even one that starts a reference: "&lt;" becomes
// "&amp;lt;" and reads back as the literal characters "&lt;".
std::string escapeXmlAttribute(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // An XML parser turns a literal line break or tab in an attribute value into a blank, so
        // these are written as references, which keep their value.
        case '\r':
            out += "&#13;";
            break;
        case '\n':
            out += "&#10;";
            break;
        case '\t':
            out += "&#9;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Works in one pass and does not scan its own output again, so "&amp;lt;" becomes "&lt;" and not
// "<". An empty rep marks a reference that could not be decoded.
std::string decodeXmlEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        size_t semi = text.find(';', i + 1);
        // Ten characters from "&" to the semicolon leave room for the longest code points without
        // leading zeros, "&#x10FFFF;" and "&#1114111;", where the distance is nine.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += text[i++];
            continue;
        }
        std::string_view body = text.substr(i + 1, semi - i - 1);
        std::string rep;
        if (body == "amp") {
            rep = "&";
        } else if (body == "lt") {
            rep = "<";
        } else if (body == "gt") {
            rep = ">";
        } else if (body == "quot") {
            rep = "\"";
        } else if (body == "apos") {
            rep = "'";
        } else if (body.size() > 1 && body[0] == '#') {
            bool hex = body[1] == 'x' || body[1] == 'X';
            std::string_view num = body.substr(hex ? 2 : 1);
            unsigned long cp = 0;
            auto r = std::from_chars(num.data(), num.data() + num.size(), cp, hex ? 16 : 10);
            // The whole number must be consumed, so "&#65z;" stays as text. Zero, surrogates and
            // values above 0x10FFFF are refused as well, since they have no valid place in the
            // UTF-8 output.
            if (!num.empty() && r.ec == std::errc() && r.ptr == num.data() + num.size() && cp > 0 && cp <= 0x10FFFF &&
                !(cp >= 0xD800 && cp <= 0xDFFF)) {
                // Writes the code point as UTF-8 in one to four bytes. For "&#233;" the value 0xE9
                // gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
                if (cp < 0x80) {
                    rep += static_cast<char>(cp);
                } else if (cp < 0x800) {
                    rep += static_cast<char>(0xC0 | (cp >> 6));
                    rep += static_cast<char>(0x80 | (cp & 0x3F));
                } else if (cp < 0x10000) {
                    rep += static_cast<char>(0xE0 | (cp >> 12));
                    rep += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (cp & 0x3F));
                } else {
                    rep += static_cast<char>(0xF0 | (cp >> 18));
                    rep += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                    rep += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    rep += static_cast<char>(0x80 | (cp & 0x3F));
                }
            }
        }
        if (rep.empty()) {
            // Copies only the "&" and goes on behind it, so a reference inside the rejected
            // stretch is still found: in "& &lt;" the second one is decoded.
            out += text[i++];
            continue;
        }
        out += rep;
        i = semi + 1;
    }
    return out;
}

// Escapes each "&" without looking for references, so text that is already escaped gets escaped
// again; pass raw text.
std::string escapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&#034;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string indentString(int level)
{
    if (level <= 0) {
        return {};
    }
    // The width wraps round: level 65 gives 130 blanks, level 66 gives 0 and level 67 gives 2.
    return std::string(static_cast<size_t>((2L * level) % 132), ' ');
}

// A line is joined when it is not blank, does not start with "<" and fits. After a join the next
// line is kept as it is, so one pass may not finish: lines a, b, c, d, e become a, "b c", "d e",
// and a second pass gives a, "b c d e".
std::string joinShortLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find("\r\n", b);
        if (e == std::string_view::npos) {
            lines.push_back(text.substr(b));
            b = text.size();
            break;
        }
        lines.push_back(text.substr(b, e - b));
        b = e + 2;
    }
    // A closing CR LF yields no empty last line in the split, so it is remembered here and written
    // back at the end.
    const bool finalBreak = text.size() >= 2 && text.substr(text.size() - 2) == "\r\n";

    std::vector<std::string> kept;
    kept.reserve(lines.size());
    bool skipNext = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // The first line never serves as a previous line, and the line after a join stays.
        if (i <= 1 || skipNext) {
            skipNext = false;
            kept.emplace_back(line);
            continue;
        }
        std::string cur = str::trimBlanks(line);
        std::string prev = str::trimBlanks(kept.back());
        // Lengths are measured without the indent; the 1 is the joining blank, so the joined text
        // has at most 95 characters apart from its indent.
        if (!cur.empty() && cur[0] != '<' && !prev.empty() && prev.size() + 1 + cur.size() <= 95) {
            kept.back() += ' ';
            kept.back() += cur;
            skipNext = true;
        } else {
            kept.emplace_back(line);
        }
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        out += kept[i];
        if (i + 1 < kept.size() || finalBreak) {
            out += "\r\n";
        }
    }
    return out;
}

namespace {

// Removes every run of blanks that stands directly before what (the fixed point of replacing
// " " + what by what until none is left).
std::string dropBlanksBefore(std::string_view s, std::string_view what)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            size_t e = i;
            while (e < s.size() && s[e] == ' ') {
                ++e;
            }
            if (!startsAt(s, e, what)) {
                out.append(s.substr(i, e - i));
            }
            i = e;
        } else {
            out += s[i++];
        }
    }
    return out;
}

constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kCdataEnd = "]]>";
// Has to equal kCdataStart followed by kCdataEnd: the layout loop writes those two parts one after
// the other, and the result is searched for this text.
constexpr std::string_view kCdataPlaceholder = "<![CDATA[]]>";

} // namespace

// "<a><b>x</b></a>" is first laid out as "<a>", "<b>", "x", "</b>" and "</a>" on lines of their
// own, indented by 0, 2, 4, 2 and 0; joining then turns the second and third into "<b> x".
std::string indentXml(std::string_view input)
{
    // CDATA sections are set aside and restored verbatim at the end: their line breaks, blanks
    // and markup belong to the value, not to the layout. Every section is replaced by an empty
    // one, so the occurrences of the empty section in the output are the sections in order.
    std::vector<std::string_view> sections;
    std::string t;
    t.reserve(input.size());
    {
        size_t i = 0;
        while (i < input.size()) {
            size_t s = input.find(kCdataStart, i);
            if (s == std::string_view::npos) {
                s = input.size();
            }
            for (size_t k = i; k < s; ++k) {
                char c = input[k];
                if (c != '\r' && c != '\n' && c != '\t') {
                    t += c;
                }
            }
            if (s >= input.size()) {
                break;
            }
            size_t e = input.find(kCdataEnd, s + kCdataStart.size());
            // A section without an end runs to the end of the input and is restored just as it
            // came.
            e = e == std::string_view::npos ? input.size() : e + kCdataEnd.size();
            sections.push_back(input.substr(s, e - s));
            t += kCdataPlaceholder;
            i = e;
        }
    }
    // Comes after the removal of the input's line breaks, so the breaks inserted here survive.
    t = str::replaceAll("<p/>", "\r\n", t);
    t = str::replaceAll("<p />", "\r\n", t);
    // These tags stand without an end tag and would raise the level for good. As empty elements
    // they raise and lower it once; the original spelling is put back after the layout.
    t = str::replaceAllText("<BR>", "<x1x/>", t);
    t = str::replaceAllText("<HR>", "<y1y/>", t);

    std::string out;
    out.reserve(t.size() * 2);
    // Goes up by one at each "<" of a start tag or declaration and down at "</", "/>" and "?>".
    // The longer tokens are tested before the plain "<" so that they do not count as start tags.
    int level = 0;
    bool lineStart = true;
    size_t i = 0;
    const size_t n = t.size();
    while (i < n) {
        if (startsAt(t, i, "/>")) {
            out += "/>\r\n";
            --level;
            lineStart = true;
            i += 2;
        } else if (t[i] == '"' && i + 1 < n && t[i + 1] == ' ') {
            // Puts each further attribute on a line of its own, one level in. The joining below
            // packs them again as far as they fit.
            out += "\"\r\n";
            out += indentString(level);
            lineStart = false;
            i += 2;
        } else if (startsAt(t, i, "</")) {
            --level;
            if (!lineStart) {
                out += "\r\n";
            }
            out += indentString(level);
            out += "</";
            lineStart = false;
            i += 2;
        } else if (startsAt(t, i, "?>")) {
            out += "?>\r\n";
            --level;
            lineStart = true;
            i += 2;
        } else if (startsAt(t, i, kCdataEnd)) {
            out += "]]>\r\n";
            lineStart = true;
            i += 3;
        } else if (startsAt(t, i, kCdataStart)) {
            // Does not change the level, as a section has no end tag. It may follow a line that
            // has just ended, which leaves an empty line for the clean-up below.
            out += "\r\n";
            out += indentString(level);
            out += kCdataStart;
            lineStart = false;
            i += kCdataStart.size();
        } else if (t[i] == '<') {
            if (!lineStart && !out.empty()) {
                out += "\r\n";
            }
            out += indentString(level);
            out += '<';
            ++level;
            lineStart = false;
            ++i;
        } else if (t[i] == '>') {
            out += ">\r\n";
            lineStart = true;
            ++i;
        } else {
            if (!lineStart) {
                out += t[i];
            } else if (t[i] != ' ') {
                out += indentString(level);
                out += t[i];
                lineStart = false;
            }
            ++i;
        }
    }

    out = str::replaceAll("\r\n\r\n", "\r\n", out);
    out = dropBlanksBefore(out, ">");
    out = str::replaceAll("\r\n>", ">", out);
    out = dropBlanksBefore(out, "/>");
    // Ends because each join takes away one line, and a pass without a join returns its input
    // unchanged.
    for (;;) {
        std::string joined = joinShortLines(out);
        if (joined == out) {
            break;
        }
        out = std::move(joined);
    }
    out = str::replaceAll("\r\n/>", "/>", out);
    out = str::replaceAll("<x1x/>", "<BR>", out);
    out = str::replaceAll("<y1y/>", "<HR>", out);

    if (sections.empty()) {
        return out;
    }
    // Sections go back only now, after all replacements, so none of the layout steps can alter
    // their content. The n-th empty section in out belongs to the n-th stored one.
    std::string restored;
    restored.reserve(out.size() + input.size());
    size_t k = 0;
    size_t b = 0;
    while (k < sections.size()) {
        size_t p = out.find(kCdataPlaceholder, b);
        if (p == std::string::npos) {
            break;
        }
        restored.append(out, b, p - b);
        restored += sections[k++];
        b = p + kCdataPlaceholder.size();
    }
    restored.append(out, b, std::string::npos);
    return restored;
}

std::string namespacePrefixOf(std::string_view uri, std::string_view text)
{
    // The quotes make the match cover the whole value, so a longer URI that starts with uri is not
    // taken for it.
    std::string quoted = "\"" + std::string(uri) + "\"";
    size_t p = str::posFrom(quoted, text);
    if (p == 0) {
        return {};
    }
    size_t x = str::lastPosFrom("xmlns:", text, static_cast<long>(p));
    if (x == 0) {
        return {};
    }
    // x counts from 1 and "xmlns:" has six characters. In <r xmlns:dc="u"> x is 4, b is 9 and "="
    // is at index 11, which gives "dc".
    size_t b = x - 1 + 6;
    size_t eq = text.find('=', b);
    if (eq == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(b, eq - b));
}

DateTime xmpDateToDateTime(std::string_view text)
{
    size_t split = text.find('T');
    if (split == std::string_view::npos) {
        split = text.find(' ');
    }
    std::string_view datePart = split == std::string_view::npos ? text : text.substr(0, split);
    DateTime date = str::strToDateTimeVar(datePart);
    if (split == std::string_view::npos) {
        return date;
    }
    std::string_view time = text.substr(split + 1);
    // Reads up to two characters as a number. A field that is absent or not numeric counts as 0,
    // so "10:20" has 0 seconds.
    auto field = [&](size_t from) {
        if (from >= time.size()) {
            return 0;
        }
        std::string_view f = time.substr(from, 2);
        int v = 0;
        auto r = std::from_chars(f.data(), f.data() + f.size(), v);
        return (r.ec == std::errc() && r.ptr == f.data() + f.size()) ? v : 0;
    };
    // Held as double so that the divisions keep their fractions: 10:20:30 gives (10 + 20.5 / 60) /
    // 24, about 0.4309 of a day, added to the day number.
    double h = field(0), m = field(3), s = field(6);
    return DateTime::fromDayNumber(date.toDayNumber() + (h + (m + s / 60) / 60) / 24);
}

} // namespace kiv::metadata
