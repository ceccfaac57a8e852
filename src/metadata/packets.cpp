/*
 * Turns the "name=value" entries of a shown form into an indented XML packet. buildMetadataPacket
 * takes the entries in order: splitFormValue prepares each one, splitFieldPath cuts its name into
 * components, and a PacketBuilder puts the value into an XmlDocument, asking RepeatedNameTracker
 * whether a group starts anew. The tree is then serialised and finished as text: value templates
 * are replaced, ampersands and CDATA sections restored, empty repeats dropped. The order of
 * entries matters, since builder and tracker carry state from one entry to the next.
 */
#include "metadata/packets.h"

#include "metadata/namespaces.h"
#include "metadata/value_templates.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::metadata {

namespace {

bool containsText(std::string_view s, std::string_view sub)
{
    return str::posTextFrom(sub, s) != 0;
}

// Gives a view into line, so the result must not outlive it; an entry without "=" is a name as a
// whole.
std::string_view nameOf(std::string_view line)
{
    size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(0, eq);
}

// The value of the first entry whose name equals name ignoring case; empty when there is none.
std::string valueOf(const FormData& lines, std::string_view name)
{
    for (const std::string& line : lines) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && str::sameTextStr(std::string_view(line).substr(0, eq), name)) {
            return line.substr(eq + 1);
        }
    }
    return {};
}

// The listed names must match as a whole, while "wyn:xsd" is looked for anywhere in the name.
// buildMetadataPacket reads rootElement and wyn:xsd separately through valueOf.
bool isSkippedName(std::string_view name)
{
    for (const char* n : {"SID", "MID", "ModelID", "SuccessDoc", "rootElement"}) {
        if (str::sameTextStr(name, n)) {
            return true;
        }
    }
    return (!name.empty() && name[0] == '_') || containsText(name, "wyn:xsd");
}

std::string joinComponents(const std::vector<std::string>& components, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count && i < components.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += components[i];
    }
    return out;
}

bool hasAttributeWithin(const XmlNode& element, const std::string& name)
{
    if (element.attribute(name)) {
        return true;
    }
    for (const XmlNode& c : element.childElements()) {
        if (hasAttributeWithin(c, name)) {
            return true;
        }
    }
    return false;
}

// Blank values do not count, so an element whose attributes are all blank can still be dropped as
// an empty repeat.
bool hasNonBlankAttributeWithin(const XmlNode& element)
{
    for (const auto& attr : element.attributes()) {
        if (!str::trimBlanks(attr.second).empty()) {
            return true;
        }
    }
    for (const XmlNode& c : element.childElements()) {
        if (hasNonBlankAttributeWithin(c)) {
            return true;
        }
    }
    return false;
}

// The first element of a run stays even when it is empty. In a run A(x), A(), A() the second goes
// first, which makes A(x) the previous sibling of the third, so that goes too.
void removeEmptyRepeatsIn(const XmlNode& parent)
{
    XmlNode c = parent.firstChild();
    while (c) {
        // Taken before c may be removed, because a removed node no longer leads to its sibling.
        XmlNode next = c.nextSibling();
        if (c.isElement()) {
            XmlNode prev = c.previousSibling();
            if (prev && prev.name() == c.name() && str::trimBlanks(c.text()).empty() &&
                !hasNonBlankAttributeWithin(c)) {
                c.remove();
            } else {
                removeEmptyRepeatsIn(c);
            }
        }
        c = next;
    }
}

// Builds the element tree of one packet line by line.
class PacketBuilder
{
  public:
    // Both arguments are kept by reference and must outlive the builder.
    PacketBuilder(XmlDocument& doc, const FormData& lines) : m_doc(doc), m_lines(lines) {}

    // Places one entry. With R as the root, the entries R/A/X, R/A/Y, R/A/X, R/A/Y give two A
    // elements with an X and a Y each: the third entry is a known name and opens a new A, and the
    // fourth joins the last A. index is the entry's position in the full list, skipped entries
    // included, because the tracker looks back over that list.
    void add(size_t index, const std::string& name, const std::string& value)
    {
        FieldPathParts fp = splitFieldPath(name);
        XmlNode root = m_doc.documentElement();
        // A single component is accepted only for an attribute of the root itself. An empty path
        // fails here as well, so back() below has a component to return.
        if (fp.components.size() < 2 &&
            !(fp.hasAttribute && fp.components.size() == 1 && fp.components[0] == root.name())) {
            throw Error(
                fmt::format("The form field \"{}\" is not a path below the root element \"{}\"", name, root.name()));
        }
        const std::string& last = fp.components.back();
        // Paths are compared without their attribute part, so "R/A" and "R/A@unit" in succession
        // count as the same element.
        if (m_first || !str::sameTextStr(fp.elementPath, m_prevElementPath)) {
            if (m_first) {
                m_current = root;
                for (size_t k = 1; k < fp.components.size(); ++k) {
                    m_current = m_current.appendElement(fp.components[k]);
                }
            } else {
                // Counts the leading components shared with the previous entry: R/A/Y after R/A/X
                // gives 2, so only Y has to be created.
                size_t common = 0;
                while (common < fp.components.size() && common < m_prevComponents.size() &&
                       fp.components[common] == m_prevComponents[common]) {
                    ++common;
                }
                if (common == 0) {
                    throw Error(
                        fmt::format("The form field \"{}\" is not below the root element \"{}\"", name, root.name()));
                }
                const std::string prefix = joinComponents(fp.components, common);
                bool repeated =
                    name == m_prevName || m_tracker.isRepeatedName(name, index, m_lines, m_prevName, prefix);
                // An attribute does not open a new group; it goes below the last existing element
                // of the prefix.
                if (repeated && !fp.hasAttribute && common > 1) {
                    // A new occurrence of the group: the last component of the common prefix anew.
                    XmlNode parent = lastSelected(joinComponents(fp.components, common - 1), name);
                    m_current = parent.appendElement(fp.components[common - 1]);
                } else {
                    // With a common prefix of the root alone, a repeated field gets its new
                    // occurrence directly under the root.
                    m_current = lastSelected(prefix, name);
                }
                // Creates what lies below the shared prefix. When the whole path is shared, as for
                // R/A after R/A/X, nothing is added and the value goes to the element chosen
                // above.
                for (size_t k = common; k < fp.components.size(); ++k) {
                    m_current = m_current.appendElement(fp.components[k]);
                }
            }
            // The element exists by now even for an empty value, which is how empty fields get
            // into the packet. Only the text node is left out.
            if (fp.hasAttribute) {
                m_current.setAttribute(fp.attribute, value);
            } else if (!value.empty()) {
                m_current.appendText(textToHtmlParagraphs(value, last));
            }
        } else if (!value.empty()) {
            if (fp.hasAttribute) {
                // An attribute already set here or on a descendant means that a further occurrence
                // has begun, so a sibling of the same name receives the value.
                if (hasAttributeWithin(m_current, fp.attribute)) {
                    m_current = appendToParent(m_current, last, name);
                }
                m_current.setAttribute(fp.attribute, textToHtmlParagraphs(value, ""));
            } else {
                std::string v = textToHtmlParagraphs(value, last);
                // An element still without content, such as one made for an empty value or for an
                // attribute, is filled before a sibling is added. The entries R/T=a and R/T=b
                // therefore give two T elements.
                if (m_current.name() == last) {
                    if (m_current.hasChildNodes()) {
                        m_current = appendToParent(m_current, last, name);
                    }
                } else {
                    m_current = m_current.appendElement(last);
                }
                m_current.appendText(v);
            }
        }
        m_prevName = name;
        // last refers into fp.components, so the move has to follow its final use.
        m_prevComponents = std::move(fp.components);
        m_prevElementPath = std::move(fp.elementPath);
        m_first = false;
    }

  private:
    // Picks the last match, the occurrence opened most recently, so that later fields join the
    // newest group.
    XmlNode lastSelected(const std::string& path, const std::string& field) const
    {
        std::vector<XmlNode> nodes = m_doc.selectNodes(path);
        if (nodes.empty()) {
            throw Error(fmt::format("The form field \"{}\": no element \"{}\" in the packet", field, path));
        }
        return nodes.back();
    }

    // A document has a single root, so an element whose parent is not an element cannot be
    // repeated.
    static XmlNode appendToParent(const XmlNode& element, const std::string& name, const std::string& field)
    {
        XmlNode parent = element.parent();
        if (!parent || !parent.isElement()) {
            throw Error(fmt::format("The form field \"{}\" would repeat the root element", field));
        }
        return parent.appendElement(name);
    }

    XmlDocument& m_doc;
    const FormData& m_lines;
    RepeatedNameTracker m_tracker;
    XmlNode m_current;
    bool m_first = true;
    std::string m_prevName;
    std::vector<std::string> m_prevComponents;
    std::string m_prevElementPath;
};

} // namespace

std::string formEntry(std::string_view name, std::string_view value)
{
    std::string out(name);
    out += '=';
    out += value;
    return out;
}

// "R/T.R2= x < y " gives the name "R/T" and the value "x < y" in escaped form, while "<b>x</b>"
// holds a closing tag and is wrapped in CDATA.
FormValue splitFormValue(std::string_view line)
{
    FormValue fv;
    size_t eq = line.find('=');
    fv.name = std::string(eq == std::string_view::npos ? line : line.substr(0, eq));
    size_t dot = fv.name.rfind('.');
    if (dot != std::string::npos) {
        fv.name.resize(dot);
    }
    std::string v = eq == std::string_view::npos ? std::string() : str::trimBlanks(line.substr(eq + 1));
    if (v.find('<') != std::string::npos || v.find('>') != std::string::npos || v.find("&nbsp;") != std::string::npos) {
        // A value that brings its own CDATA section is escaped instead of wrapped, since CDATA
        // sections cannot nest.
        if (v.find("<![CDATA[") != std::string::npos) {
            v = escapeXmlText(v, false);
        } else if (v.find('\n') != std::string::npos || v.find("</") != std::string::npos) {
            v = "<![CDATA[" + v + "]]>";
        } else if (v.find("&nbsp;") != std::string::npos) {
            v = "<![CDATA[" + v + "]]>";
        } else {
            v = escapeXmlText(v, false);
        }
    }
    fv.value = escapeAmpersands(v);
    return fv;
}

// "R/A/T@unit*" gives the components R, A, T and the attribute "unit"; "a..b.c" has no slash and
// gives "a.b" and "c". An empty path gives no components. elementPath keeps a trailing "*".
FieldPathParts splitFieldPath(std::string_view name)
{
    FieldPathParts fp;
    size_t at = name.find('@');
    std::string_view path = at == std::string_view::npos ? name : name.substr(0, at);
    if (at != std::string_view::npos) {
        fp.hasAttribute = true;
        fp.attribute = std::string(name.substr(at + 1));
        if (!fp.attribute.empty() && fp.attribute.back() == '*') {
            fp.attribute.pop_back();
        }
    }
    fp.elementPath = std::string(path);
    if (path.find('/') != std::string_view::npos) {
        size_t b = 0;
        for (;;) {
            size_t e = path.find('/', b);
            fp.components.emplace_back(path.substr(b, e == std::string_view::npos ? e : e - b));
            if (e == std::string_view::npos) {
                break;
            }
            b = e + 1;
        }
    } else if (!path.empty()) {
        std::string cur;
        for (size_t i = 0; i < path.size(); ++i) {
            if (path[i] == '.') {
                if (i + 1 < path.size() && path[i + 1] == '.') {
                    cur += '.';
                    ++i;
                } else {
                    fp.components.push_back(std::move(cur));
                    // A moved-from string has unspecified content, so it is emptied before the
                    // next component.
                    cur.clear();
                }
            } else {
                cur += path[i];
            }
        }
        fp.components.push_back(std::move(cur));
    }
    if (!fp.components.empty() && !fp.components.back().empty() && fp.components.back().back() == '*') {
        fp.components.back().pop_back();
    }
    return fp;
}

// While one name leads the repetition, the other names of its group get false, so that only the
// leading field opens a new occurrence.
bool RepeatedNameTracker::isRepeatedName(std::string_view name, size_t lineIndex, const FormData& lines,
                                         std::string_view previousName, std::string_view commonPrefix)
{
    // Leaving the group has to be noticed before the next test, or the old leading name would
    // block repeats in a later group.
    if (!m_groupPrefix.empty() && name.find(m_groupPrefix) == std::string_view::npos) {
        m_groupPrefix.clear();
        m_lastRepeatedName.clear();
    }
    if (!m_lastRepeatedName.empty() && m_lastRepeatedName != name) {
        return false;
    }
    // Another list or a step backwards starts the set afresh. Lists are told apart by address, so
    // the entries must not change during a build.
    if (m_lines != &lines || lineIndex < m_scanned) {
        m_lines = &lines;
        m_seen.clear();
        m_scanned = 0;
    }
    // Continues where the last call stopped, so a line is read once as the build moves forward.
    for (; m_scanned < lineIndex && m_scanned < lines.size(); ++m_scanned) {
        m_seen.emplace(nameOf(lines[m_scanned]));
    }
    const bool yes = m_seen.count(std::string(name)) > 0;
    if (yes) {
        m_lastRepeatedName = std::string(name);
        if (name != previousName) {
            m_groupPrefix = std::string(commonPrefix);
        }
    }
    return yes;
}

// "a", blank line, "b", line break, "c" becomes "a<p>", CR LF, "b<br>", CR LF, "c" inside a CDATA
// section.
std::string textToHtmlParagraphs(std::string_view value, std::string_view elementName)
{
    if (containsText(value, "<![CDATA")) {
        return std::string(value);
    }
    std::string v = str::trimBlanks(value);
    if (v.find("\r\n") == std::string::npos) {
        return v;
    }
    if (str::sameTextStr(elementName, "P")) {
        v = str::replaceAll("\r\n\r\n", "</" + std::string(elementName) + "><" + std::string(elementName) + ">", v);
        return str::replaceAll("\r\n", "<br />", v);
    }
    // The tags go in without line breaks first; added at once, the CR LF after "<p>" would itself
    // be turned into "<br>" by the next step.
    v = str::replaceAll("\r\n\r\n", "<p>", v);
    v = str::replaceAll("\r\n", "<br>", v);
    v = str::replaceAll("<p>", "<p>\r\n", v);
    v = str::replaceAll("<br>", "<br>\r\n", v);
    return "<![CDATA[" + v + "]]>";
}

// Copies the text between sections unchanged and rewrites the sections themselves. An opening
// without an end stops the search, and the rest is copied as it is.
std::string restoreCdataSections(std::string_view text)
{
    const std::string_view start = "&lt;![CDATA[";
    const std::string_view end = "]]&gt;";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    for (;;) {
        // posTextFrom counts from 1 and i from 0, hence the added and subtracted ones.
        size_t p = str::posTextFrom(start, text, static_cast<long>(i) + 1);
        if (p == 0) {
            break;
        }
        size_t e = str::posTextFrom(end, text, static_cast<long>(p - 1 + start.size()) + 1);
        if (e == 0) {
            break;
        }
        size_t b = p - 1;
        size_t stop = e - 1 + end.size();
        std::string s(text.substr(b, stop - b));
        s = str::replaceAllText("&lt;", "<", s);
        s = str::replaceAllText("&gt;", ">", s);
        // Comparison signs with a blank on both sides go back to their escaped form; signs
        // belonging to tags stay bare.
        s = str::replaceAll(" > ", " &gt; ", s);
        s = str::replaceAll(" < ", " &lt; ", s);
        s = str::replaceAllText("&#034;", "\"", s);
        s = str::replaceAll("\r\n\r\n", "<p>", s);
        out.append(text.substr(i, b - i));
        out += s;
        i = stop;
    }
    out.append(text.substr(i));
    return out;
}

std::string removeEmptyRepeats(std::string_view text)
{
    XmlDocument doc;
    if (!loadXmlText(doc, text, false, true)) {
        return std::string(text);
    }
    removeEmptyRepeatsIn(doc.documentElement());
    return doc.xml();
}

MetadataPacket buildMetadataPacket(const FormData& lines, bool includeEmpty)
{
    MetadataPacket packet;
    std::string joined;
    // The comma keeps two neighbouring entries from forming the searched text across their border.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += lines[i];
    }
    if (!containsText(joined, "wyn:xsd")) {
        return packet;
    }
    packet.xsdElement = "<wyn:xsd>" + valueOf(lines, "wyn:xsd") + "</wyn:xsd>\r\n";

    std::string rootName = valueOf(lines, "rootElement");
    if (rootName.empty()) {
        rootName = "rootElement";
    }
    XmlDocument doc;
    doc.createRoot(rootName);
    // Lets lastSelected resolve the "wyn" prefix in field paths.
    doc.setSelectionNamespaces(fmt::format("xmlns:{}=\"{}\"", kWynPrefix, kWynNamespaceUri));

    PacketBuilder builder(doc, lines);
    std::vector<std::string> templates;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] == '_') {
            continue;
        }
        FormValue fv = splitFormValue(line);
        // Takes back the ampersand escaping of splitFormValue, because serialising the tree
        // escapes again.
        fv.value = str::replaceAllText("&amp;", "&", fv.value);
        fv.value = str::replaceAll("\"", "&#034;", fv.value);
        if (isSkippedName(fv.name) || (fv.value.empty() && !includeEmpty)) {
            continue;
        }
        if (isValueTemplate(fv.value) && !str::sameTextStr(fv.name, "descriptor/FieldInfo/Pattern@value")) {
            templates.push_back(fv.value);
        }
        builder.add(i, fv.name, fv.value);
    }

    // Templates are evaluated after the loop, when doc holds the fields of the whole form.
    std::string text = doc.documentElement().xml();
    for (const std::string& t : templates) {
        std::string r = str::replaceAll("\"", "", evaluateValueTemplate(doc, t));
        while (!r.empty() && static_cast<unsigned char>(r.back()) <= 32) {
            r.pop_back();
        }
        // Replaces the template wherever its text occurs, so a template used by two fields is
        // settled in the first pass.
        text = str::replaceAll(t, r, text);
    }
    // Removes the level of escaping added by serialising: "&amp;#034;" becomes "&#034;", which
    // restoreCdataSections can then turn into a quote. Ampersands left bare are escaped again
    // before removeEmptyRepeats parses the text.
    text = str::replaceAll("&amp;", "&", text);
    text = restoreCdataSections(text);
    text = escapeAmpersands(text);
    text = removeEmptyRepeats(text);
    packet.text = indentXml(text);
    return packet;
}

} // namespace kiv::metadata
