/*
 * Wraps libxml2 trees and libxslt runs: parsing, building, editing, XPath selection,
 * transformation and serialisation. XmlDocument owns a tree; XmlNode is a bare pointer into it and
 * must not be used once its node or document is freed. The default constructor of a document runs
 * initXml, which sets the library-wide handlers, the access rules and the format-date function
 * before the first parse. Text goes in through loadXml, which keeps the XML declaration beside the
 * tree, and comes out through the serialiser here, through libxml2's own for formatted output, or
 * as the result of a style sheet.
 */
#include "metadata/xml_document.h"

#include "metadata/namespaces.h"
#include "metadata/xml_capture.h"
#include "metadata/xml_util.h"
#include "util/datetime.h"
#include "util/error.h"
#include "util/strings.h"

#include <cstdarg>
#include <cstring>
#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <libxslt/documents.h>
#include <libxslt/extensions.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>
#include <mutex>

namespace kiv::metadata {

namespace {

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

std::string S(const xmlChar* s)
{
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// Created once in initXml and then only read; transformNode gives it to each context. It is set by
// then, because making an XmlDocument runs initXml.
xsltSecurityPrefsPtr g_securityPrefs = nullptr;

// Every document, style sheet or entity that a parse or a transformation asks for is refused.
xmlDocPtr refuseDocument(const xmlChar*, xmlDictPtr, int, void*, xsltLoadType)
{
    return nullptr;
}

xmlParserInputPtr refuseEntity(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void msFormatDate(xmlXPathParserContextPtr ctxt, int nargs)
{
    // The arguments are popped from the XPath stack in reverse: locale, picture, date. A popped
    // string belongs to this function and is freed after copying.
    if (nargs < 1 || nargs > 3) {
        xmlXPathSetArityError(ctxt);
        return;
    }
    if (nargs == 3) {
        xmlFree(xmlXPathPopString(ctxt)); // locale: the process locale is used
    }
    std::string picture;
    if (nargs >= 2) {
        xmlChar* p = xmlXPathPopString(ctxt);
        picture = S(p);
        xmlFree(p);
    }
    xmlChar* d = xmlXPathPopString(ctxt);
    std::string date = S(d);
    xmlFree(d);
    // A failed pop sets the error. It is tested only here, when the strings popped so far have
    // been freed.
    if (ctxt->error != XPATH_EXPRESSION_OK) {
        return;
    }
    std::string out = formatMsDate(date, picture);
    // XPath takes over the returned string and frees it with the library's allocator, hence the
    // copy of out.
    xmlXPathReturnString(ctxt, xmlStrdup(X(out.c_str())));
}

std::string qualifiedName(const xmlNode* n)
{
    // The prefix is the one written in the document, so two prefixes for one namespace give
    // different names. A name in a default namespace has no prefix.
    std::string name = S(n->name);
    if (n->ns && n->ns->prefix) {
        return S(n->ns->prefix) + ":" + name;
    }
    return name;
}

void appendNodeText(std::string& out, const xmlNode* n);

void appendChildrenText(std::string& out, const xmlNode* n)
{
    for (const xmlNode* c = n->children; c; c = c->next) {
        appendNodeText(out, c);
    }
}

void appendNodeText(std::string& out, const xmlNode* n)
{
    switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        if (n->content) {
            out += reinterpret_cast<const char*>(n->content);
        }
        break;
    case XML_ENTITY_REF_NODE: {
        // The entity's replacement text as declared; references inside it are not expanded, so
        // that nested entities cannot multiply the text.
        const xmlEntity* e = reinterpret_cast<const xmlEntity*>(n->children);
        if (e && e->content) {
            out += reinterpret_cast<const char*>(e->content);
        }
        break;
    }
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        appendChildrenText(out, n);
        break;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        if (const xmlNode* root = xmlDocGetRootElement(reinterpret_cast<const xmlDoc*>(n))) {
            appendChildrenText(out, root);
        }
        break;
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        if (n->content) {
            out += reinterpret_cast<const char*>(n->content);
        }
        break;
    default:
        break;
    }
}

void escapeTextTo(std::string& out, const char* s)
{
    out += escapeHtml(s ? std::string_view(s) : std::string_view());
}

void escapeAttrTo(std::string& out, const char* s)
{
    out += escapeXmlAttribute(s ? std::string_view(s) : std::string_view());
}

std::string attrValue(const xmlAttr* a)
{
    // libxml2 keeps an attribute's value as a list of text and entity reference nodes, not as one
    // string.
    std::string v;
    appendChildrenText(v, reinterpret_cast<const xmlNode*>(a));
    return v;
}

// Walks the tree in document order, calling itself for each child, and adds no indentation, so
// white space kept in the tree comes out unchanged. References and CDATA sections are written in
// their own form instead of as plain text.
void serialise(std::string& out, const xmlNode* n)
{
    switch (n->type) {
    case XML_ELEMENT_NODE: {
        std::string name = qualifiedName(n);
        out += '<';
        out += name;
        // libxml2 holds namespace declarations apart from the attributes. Writing the properties
        // alone would leave the prefixes in the output undeclared.
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            out += " xmlns";
            if (ns->prefix) {
                out += ':';
                out += reinterpret_cast<const char*>(ns->prefix);
            }
            out += "=\"";
            escapeAttrTo(out, reinterpret_cast<const char*>(ns->href));
            out += '"';
        }
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            out += ' ';
            out += qualifiedName(reinterpret_cast<const xmlNode*>(a));
            out += "=\"";
            escapeAttrTo(out, attrValue(a).c_str());
            out += '"';
        }
        if (!n->children) {
            out += "/>";
            break;
        }
        out += '>';
        for (const xmlNode* c = n->children; c; c = c->next) {
            serialise(out, c);
        }
        out += "</";
        out += name;
        out += '>';
        break;
    }
    case XML_TEXT_NODE:
        escapeTextTo(out, reinterpret_cast<const char*>(n->content));
        break;
    case XML_CDATA_SECTION_NODE:
        out += "<![CDATA[";
        if (n->content) {
            out += reinterpret_cast<const char*>(n->content);
        }
        out += "]]>";
        break;
    case XML_ENTITY_REF_NODE:
        out += '&';
        out += S(n->name);
        out += ';';
        break;
    case XML_COMMENT_NODE:
        out += "<!--";
        out += S(n->content);
        out += "-->";
        break;
    case XML_PI_NODE:
        out += "<?";
        out += S(n->name);
        if (n->content && *n->content) {
            out += ' ';
            out += S(n->content);
        }
        out += "?>";
        break;
    case XML_ATTRIBUTE_NODE:
        out += qualifiedName(n);
        out += "=\"";
        escapeAttrTo(out, attrValue(reinterpret_cast<const xmlAttr*>(n)).c_str());
        out += '"';
        break;
    case XML_DTD_NODE: {
        xmlBufferPtr buf = xmlBufferCreate();
        xmlNodeDump(buf, n->doc, const_cast<xmlNode*>(n), 0, 0);
        out += S(xmlBufferContent(buf));
        xmlBufferFree(buf);
        break;
    }
    case XML_DOCUMENT_NODE:
        for (const xmlNode* c = n->children; c; c = c->next) {
            serialise(out, c);
            out += "\r\n";
        }
        break;
    default:
        break;
    }
}

bool isBlankText(const xmlChar* s)
{
    // Null and empty text count as blank. These four characters are XML's white space; a
    // non-breaking space is content.
    for (; s && *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') {
            return false;
        }
    }
    return true;
}

// Removes the text nodes that hold only blanks, except under xml:space="preserve".
void stripBlankText(xmlNode* n, bool preserve)
{
    xmlNode* c = n->children;
    while (c) {
        xmlNode* next = c->next;
        if (c->type == XML_TEXT_NODE && !preserve && isBlankText(c->content)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        } else if (c->type == XML_ELEMENT_NODE) {
            // The nearest xml:space decides: "preserve" protects the content below the element,
            // and another value, such as "default", switches stripping on again. CDATA sections
            // stay even when blank.
            bool p = preserve;
            if (xmlChar* sp = xmlGetNsProp(c, X("space"), XML_XML_NAMESPACE)) {
                p = xmlStrEqual(sp, X("preserve"));
                xmlFree(sp);
            }
            stripBlankText(c, p);
        }
        c = next;
    }
}

// Reads the declaration list xmlns:p="uri" xmlns:q="uri" into (prefix, uri) pairs.
std::vector<std::pair<std::string, std::string>> parseDeclarations(std::string_view list)
{
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    // For example xmlns:a="u1" xmlns:b='u2' gives (a, u1) and (b, u2). The 6 is the length of
    // "xmlns:". Either quote works, but the closing one must match the opening one.
    while ((i = list.find("xmlns:", i)) != std::string_view::npos) {
        size_t eq = list.find('=', i + 6);
        if (eq == std::string_view::npos) {
            break;
        }
        std::string prefix = str::trimBlanks(list.substr(i + 6, eq - i - 6));
        size_t q1 = eq + 1;
        while (q1 < list.size() && (list[q1] == ' ')) {
            ++q1;
        }
        // A declaration without a quoted value is skipped and the scan goes on. One without a
        // closing quote ends the scan, and the pairs found so far are returned.
        if (q1 >= list.size() || (list[q1] != '"' && list[q1] != '\'')) {
            i = eq + 1;
            continue;
        }
        size_t q2 = list.find(list[q1], q1 + 1);
        if (q2 == std::string_view::npos) {
            break;
        }
        out.emplace_back(prefix, std::string(list.substr(q1 + 1, q2 - q1 - 1)));
        i = q2 + 1;
    }
    return out;
}

std::string lineOf(std::string_view text, int line)
{
    // Lines count from 1, as in the parser's messages. A number below 1 or past the end gives an
    // empty text, and the carriage return of a CRLF ending is dropped.
    if (line < 1) {
        return {};
    }
    size_t b = 0;
    for (int l = 1; l < line; ++l) {
        size_t nl = text.find('\n', b);
        if (nl == std::string_view::npos) {
            return {};
        }
        b = nl + 1;
    }
    size_t e = text.find('\n', b);
    std::string s(text.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
    if (!s.empty() && s.back() == '\r') {
        s.pop_back();
    }
    return s;
}

bool isNameStartCodePoint(char32_t c)
{
    // The name start characters of the XML standard without the colon, which isValidXmlName treats
    // as the separator of prefix and local name.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCodePoint(char32_t c)
{
    // These may follow the first character: "a-1" is a name, "-a" and "1a" are not.
    return isNameStartCodePoint(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Decodes one UTF-8 sequence at s[i]; returns its length, 0 when malformed.
size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The leading bits give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4; a
    // continuation byte in this place gives 0. For the bytes C3 A9 n is 2, cp starts as 3 and
    // becomes (3 << 6) | 0x29 = 0xE9.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    return n;
}

bool isValidNcName(std::string_view name)
{
    if (name.empty()) {
        return false;
    }
    size_t i = 0;
    bool first = true;
    while (i < name.size()) {
        char32_t cp = 0;
        size_t n = decodeUtf8(name, i, cp);
        // decodeUtf8 gives 0 for malformed bytes; without this test i would not advance.
        if (n == 0 || cp == ':') {
            return false;
        }
        if (first ? !isNameStartCodePoint(cp) : !isNameCodePoint(cp)) {
            return false;
        }
        first = false;
        i += n;
    }
    return true;
}

// Finds the namespace for a prefixed name created under parent: "wyn" is the program's own
// namespace (declared on the root when missing); other prefixes must be in scope.
xmlNsPtr namespaceFor(xmlDocPtr doc, xmlNodePtr parent, std::string_view prefix)
{
    std::string p(prefix);
    xmlNsPtr ns = parent ? xmlSearchNs(doc, parent, X(p.c_str())) : nullptr;
    if (ns) {
        return ns;
    }
    if (prefix == kWynPrefix) {
        xmlNodePtr root = xmlDocGetRootElement(doc);
        std::string uri(kWynNamespaceUri);
        if (root) {
            // Declared on the root, the prefix is found by xmlSearchNs when further elements are
            // added.
            return xmlNewNs(root, X(uri.c_str()), X(p.c_str()));
        }
    }
    throw Error(fmt::format("Reference to undeclared namespace prefix: '{}'", prefix));
}

} // namespace

bool isValidXmlName(std::string_view name)
{
    size_t colon = name.find(':');
    if (colon == std::string_view::npos) {
        return isValidNcName(name);
    }
    // Only the first colon separates. A second one fails as part of the local name, and ":a" or
    // "a:" fails for its empty half.
    return isValidNcName(name.substr(0, colon)) && isValidNcName(name.substr(colon + 1));
}

void initXml()
{
    static std::once_flag once;
    // Nothing inside may create an XmlDocument or an XmlErrorCapture: both call initXml, and a
    // nested call_once on the same flag would wait for itself. Other threads wait here until the
    // setup is complete.
    std::call_once(once, [] {
        xmlInitParser();
        xsltInit();
        std::string ms(kMsXsltNamespaceUri);
        // The registration holds for the whole process: a style sheet reaches the function through
        // any prefix bound to this URI.
        xsltRegisterExtModuleFunction(X("format-date"), X(ms.c_str()), msFormatDate);
        g_securityPrefs = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_READ_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
        xsltSetSecurityPrefs(g_securityPrefs, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        xsltSetDefaultSecurityPrefs(g_securityPrefs);
        // libxslt uses this loader for imported and included style sheets and for what document()
        // names, so all of these fail to load.
        xsltSetLoaderFunc(refuseDocument);
        xmlSetExternalEntityLoader(refuseEntity);
        quietXmlLibraries();
    });
}

// ---------------------------------------------------------------- XmlNode

XmlNode::Type XmlNode::type() const
{
    if (!m_node) {
        return Type::Null;
    }
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
        return Type::Element;
    case XML_ATTRIBUTE_NODE:
        return Type::Attribute;
    case XML_TEXT_NODE:
        return Type::Text;
    case XML_CDATA_SECTION_NODE:
        return Type::CData;
    case XML_ENTITY_REF_NODE:
        return Type::EntityRef;
    case XML_PI_NODE:
        return Type::ProcessingInstruction;
    case XML_COMMENT_NODE:
        return Type::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return Type::Document;
    default:
        return Type::Other;
    }
}

std::string XmlNode::name() const
{
    if (!m_node) {
        return {};
    }
    switch (m_node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
        return qualifiedName(m_node);
    case XML_TEXT_NODE:
        return "#text";
    case XML_CDATA_SECTION_NODE:
        return "#cdata-section";
    case XML_COMMENT_NODE:
        return "#comment";
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return "#document";
    default:
        return S(m_node->name);
    }
}

std::string XmlNode::text() const
{
    std::string out;
    if (m_node) {
        appendNodeText(out, m_node);
    }
    return out;
}

std::string XmlNode::xml() const
{
    std::string out;
    if (m_node) {
        serialise(out, m_node);
    }
    return out;
}

XmlNode XmlNode::parent() const
{
    return XmlNode(m_node ? m_node->parent : nullptr);
}

XmlNode XmlNode::firstChild() const
{
    // The children pointer of an entity reference leads to the entity's declaration, not to
    // content. Following it would take a walk out of the tree and into the DTD.
    if (!m_node || m_node->type == XML_ENTITY_REF_NODE) {
        return {};
    }
    return XmlNode(m_node->children);
}

XmlNode XmlNode::nextSibling() const
{
    return XmlNode(m_node ? m_node->next : nullptr);
}

XmlNode XmlNode::previousSibling() const
{
    return XmlNode(m_node ? m_node->prev : nullptr);
}

bool XmlNode::hasChildNodes() const
{
    return !firstChild().isNull();
}

std::vector<XmlNode> XmlNode::children() const
{
    std::vector<XmlNode> out;
    for (XmlNode c = firstChild(); c; c = c.nextSibling()) {
        out.push_back(c);
    }
    return out;
}

std::vector<XmlNode> XmlNode::childElements() const
{
    std::vector<XmlNode> out;
    for (XmlNode c = firstChild(); c; c = c.nextSibling()) {
        if (c.isElement()) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> XmlNode::attributes() const
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!m_node || m_node->type != XML_ELEMENT_NODE) {
        return out;
    }
    // Namespace declarations do not appear here, because libxml2 keeps them in nsDef.
    for (const xmlAttr* a = m_node->properties; a; a = a->next) {
        out.emplace_back(qualifiedName(reinterpret_cast<const xmlNode*>(a)), attrValue(a));
    }
    return out;
}

std::optional<std::string> XmlNode::attribute(std::string_view name) const
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE) {
        return std::nullopt;
    }
    for (const xmlAttr* a = m_node->properties; a; a = a->next) {
        // The name is compared as written, prefix included. A missing attribute gives nullopt, an
        // empty one an empty string.
        if (qualifiedName(reinterpret_cast<const xmlNode*>(a)) == name) {
            return attrValue(a);
        }
    }
    return std::nullopt;
}

void XmlNode::setAttribute(std::string_view name, std::string_view value)
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE) {
        throw Error("Attributes can only be set on elements");
    }
    // A prefix would need a namespace, and none is looked up for attributes, so names with a colon
    // are refused.
    if (!isValidXmlName(name) || name.find(':') != std::string_view::npos) {
        throw Error(fmt::format("\"{}\" is not a valid attribute name", name));
    }
    std::string n(name), v(value);
    // xmlSetProp would read "&" as the start of an entity reference: set the text as it is.
    xmlAttrPtr a = xmlHasProp(m_node, X(n.c_str()));
    if (a) {
        // A replaced attribute is removed and created anew, so it moves to the end of the
        // attribute list.
        xmlRemoveProp(a);
    }
    a = xmlNewProp(m_node, X(n.c_str()), nullptr);
    xmlNodePtr t = xmlNewDocText(m_node->doc, X(v.c_str()));
    xmlAddChild(reinterpret_cast<xmlNodePtr>(a), t);
}

XmlNode XmlNode::appendElement(std::string_view name)
{
    if (!m_node || (m_node->type != XML_ELEMENT_NODE && m_node->type != XML_DOCUMENT_NODE)) {
        throw Error("Elements can only be added to elements");
    }
    if (!isValidXmlName(name)) {
        throw Error(fmt::format("\"{}\" is not a valid element name", name));
    }
    size_t colon = name.find(':');
    xmlNsPtr ns = nullptr;
    std::string local(name);
    if (colon != std::string_view::npos) {
        ns = namespaceFor(m_node->doc, m_node, name.substr(0, colon));
        local = std::string(name.substr(colon + 1));
    }
    // A name without a prefix gets no namespace, even under a parent that has a default one.
    xmlNodePtr e = xmlNewDocNode(m_node->doc, ns, X(local.c_str()), nullptr);
    xmlAddChild(m_node, e);
    return XmlNode(e);
}

void XmlNode::appendText(std::string_view text)
{
    if (!m_node) {
        return;
    }
    std::string t(text);
    // n must not be used after it is added: when its text is merged into a neighbour, the node is
    // freed.
    xmlNodePtr n = xmlNewDocTextLen(m_node->doc, X(t.c_str()), static_cast<int>(t.size()));
    // xmlAddChild merges adjacent text nodes, as a DOM append followed by normalise would.
    xmlAddChild(m_node, n);
}

void XmlNode::remove()
{
    if (!m_node) {
        return;
    }
    if (m_node->type == XML_ATTRIBUTE_NODE) {
        xmlRemoveProp(reinterpret_cast<xmlAttrPtr>(m_node));
    } else {
        xmlUnlinkNode(m_node);
        xmlFreeNode(m_node);
    }
    // Only this handle is reset. Others to the same node, or to something below it, still hold the
    // old address and must not be used.
    m_node = nullptr;
}

// ---------------------------------------------------------------- XmlDocument

XmlDocument::XmlDocument()
{
    initXml();
}

XmlDocument::~XmlDocument()
{
    if (m_doc) {
        xmlFreeDoc(m_doc);
    }
}

// The tree itself does not move, so XmlNode handles into it stay usable. The other object is left
// with null, which keeps its destructor from freeing the tree.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : m_doc(std::exchange(other.m_doc, nullptr)), m_preserveWhiteSpace(other.m_preserveWhiteSpace),
      m_declaration(std::move(other.m_declaration)), m_selectionNamespaces(std::move(other.m_selectionNamespaces)),
      m_parseError(std::move(other.m_parseError))
{
}

XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept
{
    // Without this test a self-move would free the tree and then keep the address of the freed
    // one.
    if (this != &other) {
        if (m_doc) {
            xmlFreeDoc(m_doc);
        }
        m_doc = std::exchange(other.m_doc, nullptr);
        m_preserveWhiteSpace = other.m_preserveWhiteSpace;
        m_declaration = std::move(other.m_declaration);
        m_selectionNamespaces = std::move(other.m_selectionNamespaces);
        m_parseError = std::move(other.m_parseError);
    }
    return *this;
}

// Takes ownership of doc and frees the former tree, which ends the handles into it. Null leaves
// the document empty. The kept declaration belonged to the old text, so it goes too; loadXml sets
// a new one after a successful parse.
void XmlDocument::adopt(_xmlDoc* doc)
{
    if (m_doc) {
        xmlFreeDoc(m_doc);
    }
    m_doc = doc;
    m_declaration.clear();
}

bool XmlDocument::loadXml(std::string_view text)
{
    // The former tree goes first, so after a failed load the document is empty rather than
    // unchanged.
    adopt(nullptr);
    m_parseError = {};
    XmlErrorCapture capture;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        m_parseError.reason = "Out of memory";
        return false;
    }
    // No option asks for entity substitution, so references stay as nodes, which text() and xml()
    // handle. The library's limits on size and depth stay on, and plainXmlMessage words their
    // messages. XML_PARSE_BIG_LINES allows line numbers above 65535.
    const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOWARNING;
    // The encoding given here overrides the one in the declaration: the text is read as UTF-8. The
    // length is an int in this call, hence the cap.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)),
                                      nullptr, "UTF-8", options);
    // A text can be well-formed and still use an undeclared prefix. The parser then returns a tree
    // all the same; it is refused here and freed below.
    bool ok = doc != nullptr && ctxt->wellFormed && ctxt->nsWellFormed && xmlDocGetRootElement(doc) != nullptr;
    if (!ok) {
        xmlErrorPtr e = xmlCtxtGetLastError(ctxt);
        if (capture.hasFirstError()) {
            // The first error is the one that stopped the document; later ones follow from it.
            m_parseError.reason = capture.firstMessage();
            m_parseError.line = capture.firstLine();
            m_parseError.column = capture.firstColumn();
        } else if (e && e->message) {
            m_parseError.reason = plainXmlMessage(e->message);
            m_parseError.line = e->line;
            m_parseError.column = e->int2;
        } else {
            m_parseError.reason = text.empty() ? "Document is empty" : "The document has no root element";
            m_parseError.line = 1;
        }
        m_parseError.srcText = lineOf(text, m_parseError.line);
        if (doc) {
            xmlFreeDoc(doc);
        }
        xmlFreeParserCtxt(ctxt);
        return false;
    }
    xmlFreeParserCtxt(ctxt);
    m_doc = doc;
    if (!m_preserveWhiteSpace) {
        stripBlankText(reinterpret_cast<xmlNodePtr>(m_doc), false);
    }
    // The declaration is a node of the document in the DOM the system was written for: keep it
    // for serialisation.
    std::string_view t = text;
    if (t.substr(0, 3) == "\xEF\xBB\xBF") {
        t.remove_prefix(3);
    }
    // The blank after the name tells the declaration from an instruction such as xml-stylesheet.
    if (t.substr(0, 5) == "<?xml" && t.size() > 5 && (t[5] == ' ' || t[5] == '\t' || t[5] == '\r' || t[5] == '\n')) {
        size_t e = t.find("?>");
        if (e != std::string_view::npos) {
            m_declaration = std::string(t.substr(0, e + 2));
        }
    }
    return true;
}

void XmlDocument::createRoot(std::string_view name)
{
    if (!isValidXmlName(name)) {
        throw Error(fmt::format("\"{}\" is not a valid element name", name));
    }
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    size_t colon = name.find(':');
    std::string local(colon == std::string_view::npos ? name : name.substr(colon + 1));
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(local.c_str()), nullptr);
    xmlDocSetRootElement(doc, root);
    // Only the program's own prefix is accepted, since a new document declares no others. This
    // object does not own the tree yet, so it is freed by hand before the throw.
    if (colon != std::string_view::npos) {
        std::string prefix(name.substr(0, colon));
        if (prefix != kWynPrefix) {
            xmlFreeDoc(doc);
            throw Error(fmt::format("Reference to undeclared namespace prefix: '{}'", prefix));
        }
        std::string uri(kWynNamespaceUri);
        xmlSetNs(root, xmlNewNs(root, X(uri.c_str()), X(prefix.c_str())));
    }
    // Comes last, so a refused name leaves the former document in place.
    adopt(doc);
}

bool XmlDocument::isEmpty() const
{
    return m_doc == nullptr || xmlDocGetRootElement(m_doc) == nullptr;
}

XmlNode XmlDocument::documentElement() const
{
    return XmlNode(m_doc ? xmlDocGetRootElement(m_doc) : nullptr);
}

XmlNode XmlDocument::documentNode() const
{
    return XmlNode(reinterpret_cast<xmlNodePtr>(m_doc));
}

std::vector<XmlNode> XmlDocument::selectNodes(std::string_view xpath, XmlNode context) const
{
    std::vector<XmlNode> out;
    if (!m_doc) {
        return out;
    }
    XmlErrorCapture capture;
    xmlXPathContextPtr ctx = xmlXPathNewContext(m_doc);
    // Prefixes come from m_selectionNamespaces alone, not from the document: an expression with a
    // prefix missing there throws even when the document declares it.
    for (auto& [prefix, uri] : parseDeclarations(m_selectionNamespaces)) {
        xmlXPathRegisterNs(ctx, X(prefix.c_str()), X(uri.c_str()));
    }
    // Without a context a relative path starts at the document node, so its first step names the
    // root element.
    ctx->node = context ? context.handle() : reinterpret_cast<xmlNodePtr>(m_doc);
    std::string expr(xpath);
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(X(expr.c_str()), ctx);
    xmlXPathFreeContext(ctx);
    if (!obj) {
        std::string why = capture.text();
        throw Error(fmt::format("Invalid XPath expression \"{}\"{}{}", xpath, why.empty() ? "" : ": ", why));
    }
    // count(//a) or a comparison is valid XPath but ends here; evaluateXPathText gives the text of
    // such expressions.
    if (obj->type != XPATH_NODESET) {
        xmlXPathFreeObject(obj);
        throw Error(fmt::format("Expression does not return a node-set: \"{}\"", xpath));
    }
    if (obj->nodesetval) {
        for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = obj->nodesetval->nodeTab[i];
            // Namespace nodes in a result are copies that are freed with it, while the other nodes
            // belong to the document and outlive obj.
            if (n && n->type != XML_NAMESPACE_DECL) {
                out.emplace_back(n);
            }
        }
    }
    xmlXPathFreeObject(obj);
    return out;
}

XmlNode XmlDocument::selectSingleNode(std::string_view xpath, XmlNode context) const
{
    auto nodes = selectNodes(xpath, context);
    return nodes.empty() ? XmlNode() : nodes.front();
}

std::string XmlDocument::xml() const
{
    std::string out;
    if (!m_doc) {
        return out;
    }
    // Written as it was loaded. A document built with createRoot has no declaration, so its text
    // starts with the root element.
    if (!m_declaration.empty()) {
        out += m_declaration;
        out += "\r\n";
    }
    serialise(out, reinterpret_cast<const xmlNode*>(m_doc));
    return out;
}

std::string XmlDocument::formattedXml() const
{
    if (!m_doc) {
        return {};
    }
    xmlChar* buf = nullptr;
    int len = 0;
    // libxml2 indents and writes its own declaration here; m_declaration is not used. The buffer
    // comes from the library and is released with xmlFree.
    xmlDocDumpFormatMemoryEnc(m_doc, &buf, &len, "UTF-8", 1);
    std::string out(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    xmlFree(buf);
    return out;
}

std::string XmlDocument::transformNode(const XmlDocument& styleSheet, const TransformLimits& limits) const
{
    if (!m_doc || styleSheet.isEmpty()) {
        throw Error("Nothing to transform");
    }
    XmlErrorCapture capture;
    // Parsing takes over the tree it is given and alters it, so the caller's sheet is copied. On
    // success the copy belongs to style and is freed with it; when style is null it still has to
    // be freed here.
    xmlDocPtr copy = xmlCopyDoc(styleSheet.m_doc, 1);
    xsltStylesheetPtr style = copy ? xsltParseStylesheetDoc(copy) : nullptr;
    // libxslt can return a style sheet although it counted errors in it; that one is refused as
    // well.
    if (!style || style->errors > 0) {
        if (style) {
            xsltFreeStylesheet(style);
        } else if (copy) {
            xmlFreeDoc(copy);
        }
        std::string why = capture.text();
        throw Error("The style sheet is not a valid XSLT 1.0 style sheet" + (why.empty() ? "" : ": " + why));
    }
    // Whitespace stripping of a style sheet changes the source tree: work on a copy then.
    xmlDocPtr source = m_doc;
    xmlDocPtr sourceCopy = nullptr;
    if (style->stripSpaces != nullptr) {
        sourceCopy = xmlCopyDoc(m_doc, 1);
        source = sourceCopy;
    }
    xsltTransformContextPtr tctx = xsltNewTransformContext(style, source);
    xsltSetCtxtSecurityPrefs(g_securityPrefs, tctx);
    // The running time counts from here, so reading the style sheet is not included.
    TransformWatch watch(tctx, limits);
    xmlDocPtr result = xsltApplyStylesheetUser(style, source, nullptr, nullptr, nullptr, tctx);
    // Joins the watch thread. Only after this may tctx->state be read without a race, timedOut()
    // be relied on and the context be freed.
    watch.finish();
    // A stopped run can still leave a partial tree, so the state is tested as well as the result.
    bool failed = result == nullptr || tctx->state == XSLT_STATE_ERROR || tctx->state == XSLT_STATE_STOPPED;
    std::string out;
    if (!failed) {
        xmlChar* buf = nullptr;
        int len = 0;
        // The text follows the output settings of the style sheet. An empty result leaves buf
        // null, and out stays empty without an error.
        if (xsltSaveResultToString(&buf, &len, result, style) == 0 && buf) {
            out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
        }
        xmlFree(buf);
    }
    if (result) {
        xmlFreeDoc(result);
    }
    // The context refers to the style sheet and the source, so it is freed before both.
    xsltFreeTransformContext(tctx);
    xsltFreeStylesheet(style);
    if (sourceCopy) {
        xmlFreeDoc(sourceCopy);
    }
    if (failed) {
        // Thrown only after the trees and the context have been freed. The destructor of watch
        // calls finish() again, which then finds no thread to join.
        throw Error(transformFailure(capture.text(), watch.timedOut(), limits));
    }
    return out;
}

// ---------------------------------------------------------------- ms:format-date

std::string formatMsDate(std::string_view isoDate, std::string_view picture, const Locale& locale)
{
    std::string s = str::trimBlanks(isoDate);
    auto digits = [&](size_t b, size_t n) {
        for (size_t i = b; i < b + n; ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9') {
                return false;
            }
        }
        return true;
    };
    // Accepts 2024-03-05 alone, or followed by "T" or a blank and a rest that is ignored. Other
    // texts come back trimmed but unformatted, so a style sheet shows them as they are.
    if (!(digits(0, 4) && s.size() >= 10 && s[4] == '-' && digits(5, 2) && s[7] == '-' && digits(8, 2)) ||
        (s.size() > 10 && s[10] != 'T' && s[10] != ' ')) {
        return s;
    }
    DateTime d = DateTime::date(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2)));
    if (!d.isValid()) {
        return s;
    }
    if (picture.empty()) {
        return formatDateTime(locale.shortDateFormat, d, locale);
    }
    std::string out;
    size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        if (c == '\'') {
            // Text in apostrophes is copied without them, so letters such as d or M can be
            // literal. Without a closing apostrophe the rest of the picture is literal.
            size_t e = picture.find('\'', i + 1);
            if (e == std::string_view::npos) {
                e = picture.size();
            }
            out += picture.substr(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        // n is the length of a run of equal characters and picks the form. For 2024-03-05 the
        // picture "dd.MM.yyyy" has runs of 2, 1, 2, 1 and 4 and gives "05.03.2024".
        size_t n = 1;
        while (i + n < picture.size() && picture[i + n] == c) {
            ++n;
        }
        if (c == 'd') {
            if (n == 1) {
                out += std::to_string(d.day);
            } else if (n == 2) {
                out += fmt::format("{:02d}", d.day);
            } else if (n == 3) {
                out += locale.shortDayNames[static_cast<size_t>(d.dayOfWeek() - 1)];
            } else {
                out += locale.longDayNames[static_cast<size_t>(d.dayOfWeek() - 1)];
            }
        } else if (c == 'M') {
            if (n == 1) {
                out += std::to_string(d.month);
            } else if (n == 2) {
                out += fmt::format("{:02d}", d.month);
            } else if (n == 3) {
                out += locale.shortMonthNames[static_cast<size_t>(d.month - 1)];
            } else {
                out += locale.longMonthNames[static_cast<size_t>(d.month - 1)];
            }
        } else if (c == 'y') {
            // The year 2005 is "5" with one y, "05" with two and "2005" with three or more.
            if (n == 1) {
                out += std::to_string(d.year % 100);
            } else if (n == 2) {
                out += fmt::format("{:02d}", d.year % 100);
            } else {
                out += fmt::format("{:04d}", d.year);
            }
        } else {
            // Other characters stand for themselves, time letters such as h and m included,
            // because only the date is formatted.
            out.append(n, c);
        }
        i += n;
    }
    return out;
}

} // namespace kiv::metadata
