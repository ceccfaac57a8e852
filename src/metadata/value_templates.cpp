/*
 * Evaluates form values whose braced parts are XPath expressions or small functions over an XML
 * document. evaluateValueTemplate handles one braced part after another: it reads the part's value
 * through evaluateXPathText or a node selection, splits it with parseQuotedList and fills the
 * entries collected so far. Beside those entries it keeps a second copy of the template as
 * arithmetic text, which evaluateArithmetic computes at the end when that mode is on. Characters
 * that would upset the splitting or filling travel as substitutes until the last part is done.
 */
#include "metadata/value_templates.h"

#include "metadata/namespaces.h"
#include "util/error.h"
#include "util/strings.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <libxml/tree.h>
#include <muParser.h>

namespace kiv::metadata {

namespace {

// Only a view of the string's buffer: the string must live until the library call has returned, as
// a temporary in the argument list does.
const xmlChar* X(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Sets an attribute whose value is taken as text (an "&" in it is not a reference).
void setTextAttribute(xmlNodePtr node, const std::string& name, const std::string& value)
{
    xmlAttrPtr a = xmlNewProp(node, X(name), nullptr);
    xmlAddChild(reinterpret_cast<xmlNodePtr>(a), xmlNewDocText(node->doc, X(value)));
}

bool contains(std::string_view s, std::string_view sub)
{
    return s.find(sub) != std::string_view::npos;
}

bool containsText(std::string_view s, std::string_view sub)
{
    return str::posTextFrom(sub, s) != 0;
}

// Drops everything through the first "(" and from the last ")" on.
std::string functionArguments(std::string_view expr)
{
    // Taking the first "(" and the last ")" keeps nested calls whole: "upper(concat(//a,//b))"
    // gives "concat(//a,//b)". Without "(" the result starts at the beginning of the text, and a
    // ")" before the start is ignored.
    size_t open = expr.find('(');
    size_t b = open == std::string_view::npos ? 0 : open + 1;
    size_t close = expr.rfind(')');
    size_t e = (close == std::string_view::npos || close < b) ? expr.size() : close;
    return std::string(expr.substr(b, e - b));
}

std::string removeChars(std::string_view s, std::string_view chars)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (chars.find(c) == std::string_view::npos) {
            out += c;
        }
    }
    return out;
}

// An integer as the platform's integer conversion reads it: leading blanks, an optional sign and
// digits up to the end. -2147483647 counts as not converted.
bool convertsToInt(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        neg = s[i] == '-';
        ++i;
    }
    if (i >= s.size()) {
        return false;
    }
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return false;
        }
        v = v * 10 + (s[i] - '0');
        // Checked after each digit, so that v cannot overflow however long the text is. 2147483648
        // still passes here because it is valid with a minus sign; without one the range check at
        // the end refuses it.
        if (v > 2147483648LL) {
            return false;
        }
    }
    if (neg) {
        v = -v;
    }
    return v >= INT_MIN && v <= INT_MAX && v != -2147483647;
}

// Copy(s, start, count) of 1-based strings.
std::string copyOf(std::string_view s, int64_t start, int64_t count)
{
    // A start below 1 moves to 1 without shortening the count: start 0 and count 2 on "abcd" give
    // "ab". A count beyond the end is cut by substr.
    if (start < 1) {
        start = 1;
    }
    if (count <= 0 || start > static_cast<int64_t>(s.size())) {
        return {};
    }
    return std::string(s.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

// Fills a template entry: every "%s" takes the value; any other "%" stays as it is.
std::string fillEntry(std::string_view pattern, std::string_view value)
{
    return str::replaceAll("%s", value, pattern);
}

// x must be finite, since the printed text is taken apart at its "e"; evaluateArithmetic tests
// this first. The number is printed with 15 significant digits and laid out again: 1234.5 gives
// the digits "12345" and exp 3, so intLen is 4 and the result "1234.5".
std::string formatGeneral(double x)
{
    if (x == 0) {
        return "0";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", x);
    std::string s(buf);
    bool neg = s[0] == '-';
    if (neg) {
        s.erase(0, 1);
    }
    size_t ePos = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    int exp = std::stoi(s.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string out;
    // 1e14 is still written out as 100000000000000 and 0.00001 in full, while 1e15 becomes "1E15"
    // and 0.000001 becomes "1E-6".
    if (exp >= 15 || exp < -5) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += "." + digits.substr(1);
        }
        out += "E" + std::to_string(exp);
    } else if (exp < 0) {
        out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    } else {
        size_t intLen = static_cast<size_t>(exp) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0');
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    }
    return neg ? "-" + out : out;
}

// Replaces every double-quoted number ("3", " -2.5 ") by the number in parentheses.
std::string unquoteNumbers(std::string_view s)
{
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out += s[i++];
            continue;
        }
        size_t close = s.find('"', i + 1);
        if (close == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        std::string inner = str::trimBlanks(s.substr(i + 1, close - i - 1));
        char* end = nullptr;
        // The character test is needed because strtod alone would also take words such as "inf"
        // and "nan". strtod must then use up the whole text, so "1-2" stays quoted.
        bool number = !inner.empty() && inner.find_first_not_of("+-0123456789.eE") == std::string::npos;
        if (number) {
            std::strtod(inner.c_str(), &end);
            number = end == inner.c_str() + inner.size();
        }
        if (number) {
            // The parentheses keep a sign apart from the operator before it: 5-"-3" becomes
            // 5-(-3), which gives 8.
            out += "(" + inner + ")";
            i = close + 1;
        } else {
            out += s[i++];
        }
    }
    return out;
}

} // namespace

std::string evaluateXPathText(const XmlDocument& data, std::string_view xpath)
{
    initXml();
    const std::string xslUri(kXsltNamespaceUri), msUri(kMsXsltNamespaceUri), wynUri(kWynNamespaceUri);
    xmlDocPtr doc = xmlNewDoc(X(std::string("1.0")));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(std::string("stylesheet")), nullptr);
    xmlDocSetRootElement(doc, root);
    xmlNsPtr xsl = xmlNewNs(root, X(xslUri), X(std::string("xsl")));
    xmlSetNs(root, xsl);
    xmlNewNs(root, X(msUri), X(std::string("ms")));
    xmlNewNs(root, X(wynUri), X(std::string(kWynPrefix)));
    setTextAttribute(root, "version", "1.0");
    xmlNodePtr output = xmlNewChild(root, xsl, X(std::string("output")), nullptr);
    setTextAttribute(output, "method", "text");
    xmlNodePtr tmpl = xmlNewChild(root, xsl, X(std::string("template")), nullptr);
    setTextAttribute(tmpl, "match", "/");
    xmlNodePtr valueOf = xmlNewChild(tmpl, xsl, X(std::string("value-of")), nullptr);
    setTextAttribute(valueOf, "select", std::string(xpath));
    XmlDocument sheet;
    // From here the sheet owns doc and frees it on return as well as when the transformation
    // throws.
    sheet.adopt(doc);
    try {
        return data.transformNode(sheet);
    } catch (const Error& e) {
        throw Error(fmt::format("Cannot evaluate the XPath expression \"{}\": {}", xpath, e.what()));
    }
}

bool isValueTemplate(std::string_view value)
{
    std::string t = str::trimBlanks(value);
    if (!contains(t, "{") || !contains(t, "}")) {
        return false;
    }
    // t holds both braces here, so front and back are defined. A sign counts inside the braces
    // too: "No {//first-name}" is a template, "No {//name}" is not.
    return contains(t, "+") || contains(t, "-") || (t.front() == '{' && t.back() == '}');
}

std::vector<std::string> parseQuotedList(std::string_view text)
{
    std::vector<std::string> list;
    std::string t = str::trimBlanks(text);
    if (t.empty()) {
        return list;
    }
    if (t.back() != ',') {
        t += ',';
    }
    // In the quoted form only a quote followed by a comma separates, so "a,b","c" gives the
    // entries a,b and c. The comma added above ends the last entry like the others.
    if (contains(t, "\",")) {
        size_t b = 0;
        for (;;) {
            size_t p = t.find("\",", b);
            if (p == std::string::npos) {
                break;
            }
            std::string item = str::trimBlanks(std::string_view(t).substr(b, p - b));
            if (!item.empty() && item.front() == '"') {
                item.erase(0, 1);
            }
            if (!item.empty()) {
                list.push_back(std::move(item));
            }
            b = p + 2;
        }
        return list;
    }
    size_t b = 0;
    while (b < t.size()) {
        size_t p = t.find(',', b);
        if (p == std::string::npos) {
            p = t.size();
        }
        std::string item = str::trimBlanks(std::string_view(t).substr(b, p - b));
        if (!item.empty()) {
            list.push_back(std::move(item));
        }
        b = p + 1;
    }
    return list;
}

std::string evaluateArithmetic(std::string_view text)
{
    try {
        mu::Parser parser;
        parser.SetExpr(unquoteNumbers(text));
        double v = parser.Eval();
        // Infinity or NaN can come out of the evaluation without an exception.
        if (!std::isfinite(v)) {
            return "#Error";
        }
        return formatGeneral(v);
    } catch (const mu::Parser::exception_type&) {
        return "#Error";
    } catch (const std::exception&) {
        return "#Error";
    }
}

std::string evaluateValueTemplate(const XmlDocument& data, std::string_view templ)
{
    return evaluateValueTemplate(data, templ, DateTime::now());
}

std::string evaluateValueTemplate(const XmlDocument& data, std::string_view templ, const DateTime& now)
{
    std::string t = str::replaceAll("+ +", " ", templ);
    size_t open = t.find('{');
    // Without a complete braced part the text comes back quoted with no further step: "#today" on
    // its own is not replaced, and a leading "=" starts no arithmetic.
    if (open == std::string::npos || t.find('}', open) == std::string::npos) {
        return "\"" + t + "\"";
    }
    const Locale iso = Locale::iso();
    t = str::replaceAllText("#today", formatDateTime("yyyymmdd", now, iso), t);
    t = str::replaceAllText("#now", formatDateTime("yyyymmddhhnnsszzz", now, iso), t);
    t = str::replaceAllText("#year", formatDateTime("yyyy", now, iso), t);

    bool arithmetic = !t.empty() && t[0] == '=';
    // The arithmetic text follows every braced part, so that a strToDate part can switch
    // arithmetic mode on at any point.
    std::string arith = arithmetic ? t.substr(1) : t;

    open = t.find('{');
    size_t close = t.find('}', open);
    std::string placeholder = t.substr(open, close - open + 1);
    std::string expr = placeholder.substr(1, placeholder.size() - 2);
    // t is now the pattern for the first round: "{//a}-{//b}" becomes "%s-{//b}". A part that
    // occurs twice is replaced in both places and so evaluated once.
    t = str::replaceAllText(placeholder, "%s", t);

    std::vector<std::string> result;
    for (;;) {
        std::string value;
        bool replacedInArith = false;
        // The order of these tests matters: "substring-after" and "substring-before" also contain
        // "substring", and the general test for parentheses would take the named functions as
        // well.
        if (containsText(expr, "IIF")) {
            std::string args = functionArguments(expr);
            size_t c1 = args.find(',');
            std::string cond = args.substr(0, c1);
            std::string rest = c1 == std::string::npos ? std::string() : args.substr(c1 + 1);
            size_t c2 = rest.find(',');
            std::string whenTrue = rest.substr(0, c2);
            std::string whenFalse = c2 == std::string::npos ? std::string() : rest.substr(c2 + 1);
            // With IIF(//n>5,'high',//low) a true condition gives the text high and a false one
            // the value of //low: a choice that holds a "/" once its apostrophes are removed is
            // evaluated as XPath.
            value = str::sameTextStr(evaluateXPathText(data, cond), "True") ? whenTrue : whenFalse;
            value = removeChars(value, "'");
            if (contains(value, "/")) {
                value = evaluateXPathText(data, value);
            }
        } else if (containsText(expr, "substring-after") || containsText(expr, "substring-before")) {
            const bool after = containsText(expr, "substring-after");
            std::string args = functionArguments(expr);
            size_t c = args.find(',');
            std::string xp = args.substr(0, c);
            std::string search = c == std::string::npos ? std::string() : removeChars(args.substr(c + 1), "'\"");
            std::string v = evaluateXPathText(data, xp);
            // p counts from 1, and 0 means not found, which leaves the value empty. For "AB-12"
            // and the search text "-" p is 3: the part after starts at index 2 + 1 and is "12",
            // the part before has 2 characters, "AB".
            size_t p = str::posTextFrom(search, v);
            if (p != 0) {
                value = after ? str::trimBlanks(std::string_view(v).substr(p - 1 + search.size()))
                              : str::trimBlanks(std::string_view(v).substr(0, p - 1));
            }
        } else if (containsText(expr, "substring")) {
            std::string args = functionArguments(expr);
            size_t c1 = args.find(',');
            size_t c2 = c1 == std::string::npos ? std::string::npos : args.find(',', c1 + 1);
            std::string xp = args.substr(0, c1);
            std::string startText = c1 == std::string::npos
                                        ? std::string()
                                        : args.substr(c1 + 1, c2 == std::string::npos ? c2 : c2 - c1 - 1);
            std::string lengthText = c2 == std::string::npos ? std::string() : args.substr(c2 + 1);
            // Both numbers are checked before the XPath expression runs, and a missing one is
            // reported like one that is no integer. substring(//Code,2,3) on "ABCDE" gives "BCD".
            if (c1 == std::string::npos || !convertsToInt(startText)) {
                throw Error(std::string(kSubstringStartError));
            }
            if (c2 == std::string::npos || !convertsToInt(lengthText)) {
                throw Error(std::string(kSubstringLengthError));
            }
            std::string v = evaluateXPathText(data, xp);
            value = removeChars(copyOf(v, str::strToIntSafe(startText), str::strToIntSafe(lengthText)), "'");
        } else if (containsText(expr, "upper(")) {
            value = str::upperStr(evaluateXPathText(data, functionArguments(expr)));
        } else if (containsText(expr, "lower(")) {
            value = str::lowerStr(evaluateXPathText(data, functionArguments(expr)));
        } else if (containsText(expr, "strToDate(")) {
            DateTime d = str::strToDateTimeVar(evaluateXPathText(data, functionArguments(expr)));
            value = str::floatToStrPad(d.toDayNumber());
            // Switches the whole template to arithmetic, parts already handled included: arith has
            // received their values all along.
            arithmetic = true;
        } else if (contains(expr, "(") && contains(expr, ")")) {
            value = evaluateXPathText(data, expr);
        } else {
            // Node selection puts its first entry into the arithmetic text itself; with no node the
            // braced part stays there (and the arithmetic fails).
            replacedInArith = true;
            std::vector<XmlNode> nodes = data.selectNodes(expr);
            for (const XmlNode& node : nodes) {
                // Text as the DOM reports it for a document without preserved white space: trimmed.
                std::string text = str::trimBlanks(node.text());
                // parseQuotedList drops empty entries. The substitute keeps this node's place, so
                // that the pairing with the values of other parts holds.
                if (text.empty() && nodes.size() >= 2) {
                    text = "&#xA0;";
                }
                // A "%s" in the data would be filled as a slot in a later round, and a quote would
                // end the entry early. So "%" travels as "~" until the end, and the quote stays a
                // character reference.
                text = str::replaceAll("%", "~", text);
                text = str::replaceAll("\"", "&#034;", text);
                if (!value.empty()) {
                    value += ',';
                }
                value += "\"" + text + "\"";
                value = str::replaceAll("\"\"", "", value);
                arith = str::replaceAll(placeholder, value, arith);
            }
        }
        if (!replacedInArith) {
            arith = str::replaceAll(placeholder, value, arith);
        }

        if (!value.empty()) {
            value = str::replaceAll("\" ", "\"", value);
            value = str::replaceAll(" \"", "\"", value);
        } else {
            // An empty value must still count as one entry, or there would be nothing to fill. The
            // mark is removed before returning, so "{//none}" without a match gives two quotes
            // with nothing between them.
            value = "&#000;";
        }
        std::vector<std::string> values = parseQuotedList(value);

        if (result.empty()) {
            for (const std::string& v : values) {
                result.push_back(fillEntry(t, v));
            }
        } else {
            // Values are paired by position, not crossed: with a = 1, 2 and b = 3, 4 the template
            // "{//a}-{//b}" gives "1-3","2-4". A single entry takes the first of several values;
            // other differing counts are an error.
            if (values.size() != result.size()) {
                if (result.size() != 1) {
                    throw Error(std::string(kTemplateCountError));
                }
                values.resize(1);
            }
            std::string quoted;
            for (size_t i = 0; i < result.size(); ++i) {
                if (!quoted.empty()) {
                    quoted += ',';
                }
                quoted += "\"" + fillEntry(result[i], values[i]) + "\"";
            }
            result = parseQuotedList(quoted);
        }

        open = t.find('{');
        close = open == std::string::npos ? std::string::npos : t.find('}', open);
        if (close == std::string::npos) {
            break;
        }
        placeholder = t.substr(open, close - open + 1);
        expr = placeholder.substr(1, placeholder.size() - 2);
        // From here on t only serves to find the next part; the filled texts are in result and get
        // the same slot. Each round takes a part out of t, so the loop ends, and braces that come
        // from the data are not evaluated.
        t = str::replaceAll(placeholder, "%s", t);
        for (std::string& e : result) {
            e = str::replaceAll(placeholder, "%s", e);
        }
    }

    if (arithmetic) {
        return evaluateArithmetic(arith);
    }
    std::string out;
    for (const std::string& entry : result) {
        std::string e = removeChars(entry, "+");
        if (e.empty()) {
            continue;
        }
        if (!out.empty()) {
            out += ',';
        }
        out += "\"" + e + "\"";
    }
    // The substitutes turn back only after the last split, so the comma made from "#044;"
    // separates no entries here.
    out = str::replaceAll("&#000;", "", out);
    out = str::replaceAll("#044;", ",", out);
    out = str::replaceAll("~", "%", out);
    while (!out.empty() && static_cast<unsigned char>(out.back()) <= 32) {
        out.pop_back();
    }
    return str::replaceAll("\xC2\xA0", " ", out);
}

} // namespace kiv::metadata
