/*
 * Generates an HTML entry form from a definition tree and fills a form from an XML metadata
 * packet. The two halves meet in the control ids: generation writes the field path as Name and ID,
 * and filling rebuilds a path from a node's ancestors. Filling walks the packet recursively,
 * derives row and column indices for repeated elements, turns markup into line breaks, then finds
 * the control by id and rewrites it inside the form string. Control positions are 1-based with 0
 * for not found, and a rewrite can shift them, so each value looks its control up afresh.
 */
#include "metadata/forms.h"

#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <deque>
#include <fmt/format.h>

namespace kiv::metadata {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool containsText(std::string_view s, std::string_view sub)
{
    return str::posTextFrom(sub, s) != 0;
}

// The value as a generated form writes it into an attribute: bare ampersands, "<" and ">"
// escaped (double quotes are already "&#034;"). Check boxes, radio buttons and options carry
// their values in this form.
std::string htmlAttributeForm(std::string_view v)
{
    return str::replaceAll(">", "&gt;", str::replaceAll("<", "&lt;", escapeAmpersands(v)));
}

// Tries v as given, then in the escaped form a generated tag carries: R&D is not found in a tag
// holding R&amp;D, but its escaped form is. The result is a 1-based position in s, or 0.
size_t wordPosEither(std::string_view v, std::string_view s, long start, bool ignoreCase)
{
    auto find = [&](std::string_view w) {
        return ignoreCase ? str::wordPosText(w, s, start) : str::wordPos(w, s, start);
    };
    size_t p = find(v);
    if (p == 0) {
        std::string alt = htmlAttributeForm(v);
        if (alt != v) {
            p = find(alt);
        }
    }
    return p;
}

// True when, going back from the quote at 1-based position pos to the "<" of its tag, an "id="
// (ignoring case, not the end of "did=") stands before it.
bool idAttributeBefore(std::string_view form, size_t pos)
{
    size_t i = pos - 1;
    size_t lt = i == 0 ? std::string_view::npos : form.rfind('<', i - 1);
    size_t from = lt == std::string_view::npos ? 0 : lt;
    std::string_view seg = form.substr(from, i - from);
    size_t p = 1;
    while ((p = str::posTextFrom("id=", seg, static_cast<long>(p))) != 0) {
        if (p < 2 || str::upperAscii(seg[p - 2]) != 'D') {
            return true;
        }
        ++p;
    }
    return false;
}

void setControlsForPath(std::string& form, std::string_view path, const std::string& v, int row, int column);

// The nearest sibling decides: the previous one if it exists, otherwise the next. In the sequence
// a, a, b the second a has no different neighbour, while b has one.
bool hasDifferentNeighbour(const XmlNode& node)
{
    const std::string name = node.name();
    if (XmlNode prev = node.previousSibling()) {
        return prev.name() != name;
    }
    if (XmlNode next = node.nextSibling()) {
        return next.name() != name;
    }
    for (XmlNode c = node.parent().firstChild(); c; c = c.nextSibling()) {
        if (c.name() != name) {
            return true;
        }
    }
    return false;
}

// More than one hit for the node's path in the whole document means it is repeated. A path that
// makes the selection throw an Error counts as not repeated, so filling goes on.
bool isRepeatedPath(const XmlDocument& doc, const XmlNode& node)
{
    try {
        return doc.selectNodes(nodePath(node)).size() > 1;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

// Builds one table row, or an empty string for a kind not handled here, so such a field gets no
// row. The path goes into both Name and ID, which is why findControlById has to tell two hits
// apart.
std::string generateFormRow(std::string_view label, std::string_view path, int level, int columns,
                            std::string_view valueList, std::string_view kind)
{
    const std::string l = escapeHtml(label);
    // The control cell takes the columns left by the indent: with columns 3 and level 1, s is 2,
    // giving 1 indent, 1 label and 2 control columns. A memo holds label and control in one cell
    // and so spans s + 1.
    const int s = columns - level;
    std::string indent;
    if (level > 0) {
        indent = fmt::format("<td colspan=\"{}\">&nbsp;</td>", level);
    }
    const std::string controlCell = s > 1 ? fmt::format("<td colspan=\"{}\">", s) : std::string("<td>");
    auto labelledRow = [&](const std::string& control) {
        return "<tr>\r\n" + indent + "<td>" + l + "</td>" + std::string(kCrLf) + controlCell + control +
               std::string(kCrLf) + "</td>" + std::string(kCrLf) + "</tr>";
    };
    if (str::sameTextStr(kind, "Header")) {
        return "<tr>\r\n" + indent + fmt::format("<td colspan=\"{}\">{}</td>", s, l) + std::string(kCrLf) + "</tr>";
    }
    if (str::sameTextStr(kind, "EditBox")) {
        return labelledRow(fmt::format("<INPUT type=\"Text\" Name=\"{}\" ID=\"{}\" Size=\"{}\">", path, path, "50"));
    }
    if (str::sameTextStr(kind, "Date")) {
        return labelledRow(fmt::format("<INPUT type=\"Text\" Name=\"{}\" ID=\"{}\" Size=\"12\">", path, path) +
                           " (yyyy-mm-dd)");
    }
    if (str::sameTextStr(kind, "Memo")) {
        return "<tr>\r\n" + indent +
               fmt::format(
                   "<td colspan=\"{}\">{}:<br><TextArea Name=\"{}\" ID=\"{}\" Cols=\"{}\" Rows=\"{}\"></TextArea>",
                   s + 1, l, path, path, "50", "5") +
               std::string(kCrLf) + "</td>" + std::string(kCrLf) + "</tr>";
    }
    if (str::sameTextStr(kind, "CheckBox")) {
        return labelledRow(fmt::format("<INPUT type=\"CheckBox\" Name=\"{}\" ID=\"{}\" value=\"{}\">", path, path, l));
    }
    if (str::sameTextStr(kind, "Picklist")) {
        std::string options;
        for (const std::string& v : picklistValues(valueList)) {
            std::string e = escapeHtml(v);
            options += "<Option value=\"" + e + "\">" + e + "</Option>" + std::string(kCrLf);
        }
        return labelledRow(fmt::format("<Select Name=\"{}\" ID=\"{}\">", path, path) + std::string(kCrLf) + options +
                           "</Select>");
    }
    return {};
}

std::string generateMetadataForm(const DefinitionTree& tree, std::string_view typeName)
{
    // A negative maxLevel counts as 0, so the table has at least one column for controls.
    const int columns = std::max(maxLevel(tree), 0) + 1;
    std::string out = "<FORM NAME=\"wynxForm\" Method=\"Post\">";
    out += fmt::format("<INPUT UNSELECTABLE=\"on\" Type=\"Hidden\" NAME=\"{}\" Value=\"{}\">", "wyn:xsd", "#wyn:xsd");
    out += kCrLf;
    out += fmt::format("<INPUT UNSELECTABLE=\"on\" Type=\"Hidden\" NAME=\"{}\" Value=\"{}\">", "rootElement",
                       "wyn:metadata");
    out += kCrLf;
    out += "<Table cellspacing=\"3\" align=\"center\">";
    out += kCrLf;
    if (!typeName.empty()) {
        out += "<Caption>" + escapeHtml(typeName) + "</Caption>";
    }
    forEachItem(tree, [&](const DefinitionItem& item, int level, const ItemPath& path) {
        out += generateFormRow(item.label, fieldPath(tree, path), level, columns, item.data, item.kind);
    });
    out += "</Table>";
    out += "</Form>";
    return out;
}

std::string nodePath(const XmlNode& node)
{
    std::deque<std::string> names;
    for (XmlNode n = node; n && n.type() != XmlNode::Type::Document; n = n.parent()) {
        names.push_front(n.name());
    }
    std::string path;
    for (const std::string& n : names) {
        if (!path.empty()) {
            path += '/';
        }
        path += n;
    }
    size_t hash = path.find('#');
    // A name such as #text is no part of a field path and is cut together with the slash before
    // it: in a/b/#text the hash is at index 4, so the length becomes 3 and a/b remains.
    if (hash != std::string::npos) {
        path.resize(hash == 0 ? 0 : hash - 1);
    }
    return path;
}

// The row starts as the number of same-named siblings directly before the node, the column as that
// number for its grandparent. A sibling of another name ends the count. The third of three equal
// siblings gets row 2, and column 0 if neither parent nor grandparent repeats.
RepeatIndex repeatIndices(const XmlDocument& doc, const XmlNode& node)
{
    RepeatIndex ri;
    const XmlNode parent = node.parent();
    const XmlNode grand = parent ? parent.parent() : XmlNode();
    if (parent && grand) {
        const std::string gname = grand.name();
        for (XmlNode s = grand.previousSibling(); s && s.name() == gname; s = s.previousSibling()) {
            ++ri.column;
        }
    }
    const std::string name = node.name();
    bool found = false;
    for (XmlNode s = node.previousSibling(); s && s.name() == name; s = s.previousSibling()) {
        ++ri.row;
        found = true;
    }
    if (parent) {
        // What decides between row and column does not change from one preceding sibling of the
        // parent to the next: count them, then decide once.
        const std::string pname = parent.name();
        int parentRepeats = 0;
        for (XmlNode s = parent.previousSibling(); s && s.name() == pname; s = s.previousSibling()) {
            ++parentRepeats;
        }
        if (parentRepeats > 0) {
            // A repeated parent adds to the row when the node has a different neighbour or a
            // repeated path, but only if no equal sibling precedes the node; otherwise it adds to
            // the column. With Name followed by Email in a second Author, parentRepeats is 1 and
            // Name gets row 1.
            if (hasDifferentNeighbour(node) || isRepeatedPath(doc, node)) {
                if (!found) {
                    ri.row += parentRepeats;
                }
            } else {
                ri.column += parentRepeats;
            }
        }
    }
    return ri;
}

// Copies the value character by character, turning a p tag into two line breaks and a br tag into
// one. A line break right after the tag is skipped, so a br tag at the end of a line gives one
// break, not two. Tags with a slash or attributes are copied unchanged.
std::string htmlParagraphsToText(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    size_t i = 0;
    while (i < value.size()) {
        size_t len = 0;
        const char* text = nullptr;
        if (str::posTextFrom("<p>", value.substr(i, 3)) == 1) {
            len = 3;
            text = "\r\n\r\n";
        } else if (str::posTextFrom("<br>", value.substr(i, 4)) == 1) {
            len = 4;
            text = "\r\n";
        }
        if (!text) {
            out += value[i++];
            continue;
        }
        out += text;
        i += len;
        // The line break written after the markup (the parser may have made CR LF a LF).
        if (value.substr(i, 2) == "\r\n") {
            i += 2;
        } else if (i < value.size() && value[i] == '\n') {
            ++i;
        }
    }
    return out;
}

// Text and CDATA use the row and column handed down by their element, whereas an element ignores
// those it receives and computes its own for its children and attributes. The form changes in
// place, so if two nodes reach the same text control, the later value stands.
void fillNode(std::string& form, const XmlDocument& doc, const XmlNode& node, int row, int column)
{
    switch (node.type()) {
    case XmlNode::Type::Text:
        setFieldValue(form, nodePath(node.parent()), node.text(), row, column);
        break;
    case XmlNode::Type::CData:
        // A CDATA section holds markup as it is: its paragraphs become text again and its line
        // breaks stay (the unescaping of setFieldValue is for escaped markup only).
        setControlsForPath(form, nodePath(node.parent()), htmlParagraphsToText(node.text()), row, column);
        break;
    case XmlNode::Type::Element: {
        RepeatIndex ri = repeatIndices(doc, node);
        for (XmlNode c = node.firstChild(); c; c = c.nextSibling()) {
            fillNode(form, doc, c, ri.row, ri.column);
        }
        const std::string path = nodePath(node);
        for (const auto& [name, value] : node.attributes()) {
            setFieldValue(form, path + "@" + name, value, ri.row, ri.column);
        }
        break;
    }
    default:
        break;
    }
}

std::string fillMetadataForm(std::string_view packet, std::string_view form)
{
    XmlDocument doc;
    if (!loadXmlText(doc, packet, false, true)) {
        return std::string(form);
    }
    // Values of the packet are UTF-8 already, whatever its declaration says: no decoding.
    std::string out(form);
    XmlNode root = doc.documentElement();
    // The root itself does not go through fillNode, so its children are walked here and its
    // attributes are set separately below.
    for (XmlNode c = root.firstChild(); c; c = c.nextSibling()) {
        fillNode(out, doc, c, 0, 0);
    }
    auto attributes = root.attributes();
    if (!attributes.empty()) {
        RepeatIndex ri = repeatIndices(doc, root);
        const std::string path = nodePath(root);
        for (const auto& [name, value] : attributes) {
            setFieldValue(out, path + "@" + name, value, ri.row, ri.column);
        }
    }
    return out;
}

void setFieldValue(std::string& form, std::string_view path, std::string_view value, int row, int column)
{
    std::string v(value);
    if (v.find("&lt;") != std::string::npos) {
        std::string s;
        s.reserve(v.size());
        // Line breaks of the source must go before the tags are replaced, or the breaks made from
        // the tags would be removed too. An escaped br tag followed by CR LF thus ends as a single
        // CR LF.
        for (char c : v) {
            if (c != '\r' && c != '\n') {
                s += c;
            }
        }
        s = str::replaceAllText("&lt;p&gt;", "\r\n\r\n", s);
        s = str::replaceAllText("&lt;p/&gt;", "\r\n\r\n", s);
        s = str::replaceAllText("&lt;br&gt;", "\r\n", s);
        s = str::replaceAllText("&lt;br/&gt;", "\r\n", s);
        v = str::trimBlanks(s);
    }
    setControlsForPath(form, path, v, row, column);
}

namespace {

// Sets the first control found, going from the plain id to indexed ones. Row 2, column 1 tries
// p.R2, p.C2R1 and then p.C1R2; row 0, column 1 starts with p, p.C1 and p.C1R0.
void setControlsForPath(std::string& form, std::string_view path, const std::string& v, int row, int column)
{
    const std::string p(path);
    if (!containsText(form, p)) {
        return;
    }
    // The path must stand as a whole id or be followed by a dot, so a form that holds only a/bc is
    // not searched further for a/b.
    if (!containsText(form, "\"" + p + "\"") && !containsText(form, "\"" + p + ".")) {
        return;
    }
    auto set = [&](size_t pos) {
        if (pos != 0) {
            setControlValue(form, pos, v);
        }
    };
    if (row == 0) {
        for (const std::string& id : {p, fmt::format("{}.C{}", p, column), fmt::format("{}.C{}R0", p, column)}) {
            size_t pos = findControlById(id, form);
            if (pos != 0) {
                set(pos);
                return;
            }
        }
    }
    size_t pos = findControlById(fmt::format("{}.R{}", p, row), form);
    if (pos != 0) {
        if (row == 0 && column != 0) {
            set(findControlById(fmt::format("{}.R{}", p, column), form));
        } else {
            set(pos);
        }
        return;
    }
    pos = findControlById(fmt::format("{}.C{}R{}", p, row, column), form);
    if (pos == 0) {
        pos = findControlById(fmt::format("{}.C{}R{}", p, column, row), form);
    }
    set(pos);
}

} // namespace

// Returns the position of the quote that opens the id. A single hit is accepted whatever attribute
// it is in; with more, the first two are tested and the one with ID= before it wins, which is the
// second in Name="a" ID="a".
size_t findControlById(std::string_view id, std::string_view form)
{
    const std::string q = "\"" + std::string(id) + "\"";
    const std::string script = "getElementByID(" + q + ")";
    long start = 1;
    size_t last = 0;
    for (size_t p = str::posTextFrom(script, form); p != 0;
         p = str::posTextFrom(script, form, static_cast<long>(p) + 1)) {
        last = p;
    }
    if (last != 0) {
        // The id's opening quote is 15 characters after the start of the script call, so adding 20
        // passes it and the call's own id is not found again. Text before the last such call is
        // not searched.
        start = static_cast<long>(last) + 20;
    }
    size_t first = str::posTextFrom(q, form, start);
    if (first == 0) {
        return 0;
    }
    size_t second = str::posTextFrom(q, form, static_cast<long>(first) + 1);
    if (second == 0) {
        return first;
    }
    if (idAttributeBefore(form, first)) {
        return first;
    }
    if (idAttributeBefore(form, second)) {
        return second;
    }
    return 0;
}

void setControlValue(std::string& form, size_t position, std::string_view value)
{
    if (position == 0 || position > form.size()) {
        return;
    }
    std::string v = str::trimBlanks(str::replaceAll("\"", "&#034;", value));
    if (str::sameTextStr(v, "&#xa0;")) {
        v.clear();
    }
    const size_t lt = form.rfind('<', position - 1);
    if (lt == std::string::npos) {
        return;
    }
    size_t sp = form.find(' ', lt + 1);
    std::string tagName = form.substr(lt + 1, sp == std::string::npos ? std::string::npos : sp - lt - 1);

    if (str::sameTextStr(tagName, "Input")) {
        size_t gt = form.find('>', lt);
        const std::string tagText = form.substr(lt, gt == std::string::npos ? std::string::npos : gt - lt);
        std::string kind = "Text";
        for (const char* k : {"Radio", "CheckBox", "File", "Hidden"}) {
            if (str::wordPosText(k, tagText) != 0) {
                kind = k;
                break;
            }
        }
        if (kind == "Text" || kind == "Hidden" || kind == "File") {
            std::string newTag;
            // A ">" in the value is written as "&gt;" so that the tag still ends at its own ">".
            const std::string av = str::replaceAll(">", "&gt;", v);
            const std::string attr = "value=\"" + av + "\"";
            size_t p = str::posTextFrom("Value=", tagText);
            size_t close = std::string::npos;
            // p is 1-based and Value= has 6 characters, so p - 1 + 6 is the 0-based index where
            // the opening quote must be. Without a quoted value, a new attribute is appended
            // instead.
            if (p != 0 && p - 1 + 6 < tagText.size() && tagText[p - 1 + 6] == '"') {
                close = tagText.find('"', p - 1 + 7);
            }
            if (close != std::string::npos) {
                size_t b = p - 1;
                if (tagText.compare(b, close - b + 1, attr) == 0) {
                    return;
                }
                newTag = tagText.substr(0, b) + attr + tagText.substr(close + 1);
            } else {
                newTag = tagText + " Value=\"" + av + "\"";
            }
            // Tags identical to this one elsewhere in the form receive the same value.
            form = str::replaceAll(tagText, newTag, form);
            return;
        }
        // Radio buttons and check boxes: every tag that carries the control's id.
        size_t q2 = form.find('"', position);
        if (form[position - 1] != '"' || q2 == std::string::npos) {
            return;
        }
        const std::string id = form.substr(position, q2 - position);
        const bool radio = kind == "Radio";
        long from = 1;
        size_t occ;
        while (!id.empty() && (occ = str::wordPosText(id, form, from)) != 0) {
            size_t tlt = form.rfind('<', occ - 1);
            size_t tgt = form.find('>', occ - 1);
            if (tlt == std::string::npos || tgt == std::string::npos) {
                from = static_cast<long>(occ + id.size());
                continue;
            }
            const std::string tag = form.substr(tlt, tgt - tlt + 1);
            std::string newTag = tag;
            const bool matches = !v.empty() && wordPosEither(v, tag, 1, false) != 0;
            // A radio button loses its mark unless its tag holds the value, so the choice moves. A
            // check box is only ever marked here, so several values for one id add up. An empty
            // value clears radio buttons and leaves check boxes as they are.
            if (matches || radio) {
                newTag = str::replaceAllText(" Checked", "", tag);
                if (matches) {
                    newTag.insert(newTag.size() - 1, " Checked");
                }
            }
            if (newTag != tag) {
                form.replace(tlt, tag.size(), newTag);
                // Resuming behind the tag keeps it from being handled twice, as it can hold the id
                // in both Name and ID. With tlt 10 and a new tag of 40 characters, from is 51, the
                // 1-based position just after it.
                from = static_cast<long>(tlt + newTag.size()) + 1;
            } else {
                from = static_cast<long>(tgt) + 2;
            }
        }
        return;
    }

    if (str::sameTextStr(tagName, "Select")) {
        size_t end = str::posTextFrom("</Select>", form, static_cast<long>(lt) + 2);
        if (end == 0) {
            return;
        }
        // end is 1-based and the closing tag has 9 characters: lt 100 and end 181 give 180 + 9 -
        // 100 = 89, the length up to and including the closing tag.
        const size_t blockLen = end - 1 + 9 - lt;
        std::string block = str::replaceAllText(" Selected", "", std::string_view(form).substr(lt, blockLen));
        size_t opt = str::posTextFrom("<Option", block);
        if (opt != 0) {
            const std::string q = "\"" + v + "\"";
            // The old marks are already gone, so a value that matches no option leaves none
            // marked. Searching from the first option keeps an equal Name or ID in the Select tag
            // from matching.
            size_t p = wordPosEither(q, block, static_cast<long>(opt), true);
            if (p != 0) {
                size_t gt = block.find('>', p - 1 + 1);
                if (gt != std::string::npos) {
                    block.insert(gt, " Selected");
                }
            }
        }
        form.replace(lt, blockLen, block);
        return;
    }

    if (str::sameTextStr(tagName, "textarea")) {
        size_t end = str::posTextFrom("</TextArea>", form, static_cast<long>(lt) + 2);
        if (end == 0) {
            return;
        }
        const size_t blockLen = end - 1 + 11 - lt;
        size_t gt = form.find('>', lt);
        if (gt == std::string::npos || gt >= lt + blockLen) {
            return;
        }
        // A value never ends the text area early: its own "</textarea" is written as text.
        std::string content = str::replaceAllText("</textarea", "&lt;/textarea", v);
        // The opening tag is kept with its attributes and the old text is dropped, so filling
        // again replaces the content instead of adding to it.
        std::string block = form.substr(lt, gt - lt + 1) + content + "</TextArea>";
        form.replace(lt, blockLen, block);
        return;
    }
}

} // namespace kiv::metadata
