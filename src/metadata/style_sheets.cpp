/*
 * Builds an XSLT style sheet from a definition tree and applies style sheets to packets.
 * generateStyleSheet parses a fixed skeleton, finds its head and body, and adds a title, a heading
 * and a table to which generateStyleRow appends a row for each item visited. The create functions
 * return unattached nodes made for the given document, and appendChild links them into its tree.
 * Elements of the XSLT namespace share the declaration on the root, so the skeleton has to be
 * loaded before they are made.
 */
#include "metadata/style_sheets.h"

#include "metadata/namespaces.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <libxml/tree.h>

namespace kiv::metadata {

namespace {

// The pointer is valid only as long as s lives and stays unchanged.
const xmlChar* X(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// The node belongs to doc but is not linked into its tree; until it is attached, freeing the
// document does not free it.
xmlNodePtr newElement(XmlDocument& doc, const std::string& name, xmlNsPtr ns = nullptr)
{
    return xmlNewDocNode(doc.handle(), ns, X(name), nullptr);
}

// The declaration found belongs to the root element. New nodes point to it instead of carrying a
// copy, so it must stay in place as long as they do.
xmlNsPtr xsltNamespace(XmlDocument& doc)
{
    xmlNodePtr root = xmlDocGetRootElement(doc.handle());
    std::string uri(kXsltNamespaceUri);
    xmlNsPtr ns = root ? xmlSearchNsByHref(doc.handle(), root, X(uri)) : nullptr;
    if (!ns) {
        throw Error("The style sheet does not declare the XSLT namespace");
    }
    return ns;
}

void addAttribute(XmlNode node, std::string_view name, std::string_view value)
{
    if (!value.empty()) {
        node.setAttribute(name, value);
    }
}

bool isNoColour(std::string_view c)
{
    return c.empty() || str::sameTextStr(c, "None") || str::sameTextStr(c, "White");
}

// The xsl URI here must equal kXsltNamespaceUri, or xsltNamespace finds no declaration and throws.
// head and body are in no namespace, which lets generateStyleSheet select them by their bare
// names.
constexpr std::string_view kSkeleton =
    "<?xml version=\"1.0\"?>\r\n"
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:hfp=\"http://www.w3.org/2001/XMLSchema-hasFacetAndProperty\" "
    "xmlns:ms=\"urn:schemas-microsoft-com:xslt\" xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">\r\n"
    "<xsl:output method=\"html\" encoding=\"UTF-8\"/>\r\n"
    "<xsl:template match=\"/\">\r\n"
    "<html>\r\n<head/>\r\n<body/>\r\n</html>\r\n"
    "</xsl:template>\r\n"
    "</xsl:stylesheet>\r\n";

} // namespace

XmlNode createElement(XmlDocument& doc, std::string_view name)
{
    // A prefixed name is refused because the node is made without a namespace; XSLT elements are
    // made through newElement with the root's declaration instead.
    if (!isValidXmlName(name) || name.find(':') != std::string_view::npos) {
        throw Error(fmt::format("\"{}\" is not a valid element name", name));
    }
    return XmlNode(newElement(doc, std::string(name)));
}

XmlNode createTable(XmlDocument& doc, std::string_view cellspacing, std::string_view bgcolor, std::string_view width,
                    std::string_view border, std::string_view cellpadding)
{
    XmlNode t = createElement(doc, "table");
    addAttribute(t, "cellspacing", cellspacing);
    addAttribute(t, "cellpadding", cellpadding);
    addAttribute(t, "border", border);
    if (!isNoColour(bgcolor)) {
        addAttribute(t, "bgcolor", bgcolor);
    }
    addAttribute(t, "width", width);
    return t;
}

XmlNode createRow(XmlDocument& doc, std::string_view valign)
{
    XmlNode r = createElement(doc, "tr");
    addAttribute(r, "valign", valign);
    return r;
}

XmlNode createCell(XmlDocument& doc, int span, std::string_view bgcolor)
{
    XmlNode c = createElement(doc, "td");
    if (span > 1) {
        c.setAttribute("colspan", std::to_string(span));
    }
    if (!isNoColour(bgcolor)) {
        c.setAttribute("bgcolor", bgcolor);
    }
    return c;
}

XmlNode createXslText(XmlDocument& doc, std::string_view text)
{
    // xsl:text keeps blanks in its content that would be stripped from the style sheet elsewhere.
    XmlNode t(newElement(doc, "text", xsltNamespace(doc)));
    t.appendText(text);
    return t;
}

// The date format is applied first, so case mode 0 upper-cases the formatted date: "a/b" with
// "yyyy" gives translate(ms:format-date(a/b,'yyyy'), ...). The format stands between single quotes
// and must not contain one.
std::string valueOfSelect(std::string_view select, std::string_view dateFormat, int caseMode)
{
    std::string s =
        dateFormat.empty() ? std::string(select) : fmt::format("ms:format-date({},'{}')", select, dateFormat);
    if (caseMode == 0) {
        // translate() pairs letters by position, so both alphabets must list them in the same
        // order. Characters outside these 26 letters pass unchanged.
        return fmt::format("translate({},'abcdefghijklmnopsqrtuvwxyz', 'ABCDEFGHIJKLMNOPSQRTUVWXYZ')", s);
    }
    if (caseMode == 1) {
        return fmt::format("translate({},'ABCDEFGHIJKLMNOPSQRTUVWXYZ', 'abcdefghijklmnopsqrtuvwxyz')", s);
    }
    return s;
}

XmlNode createValueOf(XmlDocument& doc, std::string_view select, std::string_view dateFormat, int caseMode)
{
    XmlNode v(newElement(doc, "value-of", xsltNamespace(doc)));
    v.setAttribute("select", valueOfSelect(select, dateFormat, caseMode));
    return v;
}

namespace {

// The parent's tree takes ownership of child. xmlAddChild may merge and free a text node, but the
// callers here pass elements only.
void appendChild(XmlNode parent, XmlNode child)
{
    xmlAddChild(parent.handle(), child.handle());
}

// columns is the deepest level plus one. With three columns, a header at level 1 gets a leading
// cell of span 2 and a label cell of span 3 - 1 - 1 = 1, which createCell leaves without a
// colspan.
void generateStyleRow(XmlDocument& doc, XmlNode table, const DefinitionTree& tree, const DefinitionItem& item,
                      int level, const ItemPath& path, int columns)
{
    XmlNode row = createRow(doc, "top");
    appendChild(table, row);
    if (level > 0) {
        appendChild(row, createCell(doc, level + 1));
    }
    if (isHeaderKind(item.kind)) {
        XmlNode cell = createCell(doc, columns - level - 1);
        appendChild(cell, createXslText(doc, item.label));
        appendChild(row, cell);
        return;
    }
    // The skeleton's template matches "/", so a relative path is resolved from the document node
    // of the packet.
    const std::string select = fieldPath(tree, path);
    XmlNode labelCell = createCell(doc, level > 0 ? level + 1 : 0);
    appendChild(labelCell, createXslText(doc, item.label));
    appendChild(row, labelCell);
    // A memo's value shares the label's cell below a line break, so this row gets no value cell.
    // The kind is compared exactly, case included.
    if (item.kind == "Memo") {
        appendChild(labelCell, createElement(doc, "br"));
        appendChild(labelCell, createValueOf(doc, select, "", 2));
    } else {
        XmlNode valueCell = createCell(doc, columns - level);
        appendChild(valueCell, createValueOf(doc, select, item.kind == "Date" ? "dd-MMM-yyyy" : "", 2));
        appendChild(row, valueCell);
    }
}

} // namespace

std::string generateStyleSheet(const DefinitionTree& tree, std::string_view typeName)
{
    XmlDocument doc;
    if (!loadXmlText(doc, kSkeleton, false, true)) {
        return {};
    }
    XmlNode body = doc.selectSingleNode("//body");
    XmlNode head = doc.selectSingleNode("//head");
    if (!body || !head) {
        return {};
    }
    XmlNode title = createElement(doc, "Title");
    appendChild(title, createXslText(doc, typeName));
    appendChild(head, title);
    XmlNode h3 = createElement(doc, "H3");
    appendChild(h3, createXslText(doc, typeName));
    appendChild(body, h3);
    XmlNode table = createTable(doc, "0", {}, {}, {}, "3");
    appendChild(body, table);
    // Has to be known before the first row, since header and value cells compute their spans from
    // it.
    const int columns = maxLevel(tree) + 1;
    forEachItem(tree, [&](const DefinitionItem& item, int level, const ItemPath& path) {
        generateStyleRow(doc, table, tree, item, level, path, columns);
    });
    return doc.formattedXml();
}

// The packet is parsed first, so when it fails the style sheet is not looked at.
std::string applyStyleSheet(std::string_view packet, std::string_view styleSheet)
{
    XmlDocument data;
    if (!loadXmlText(data, packet, false, true)) {
        return {};
    }
    XmlDocument sheet;
    if (!loadXmlText(sheet, styleSheet, false, true)) {
        return {};
    }
    return data.transformNode(sheet);
}

} // namespace kiv::metadata
