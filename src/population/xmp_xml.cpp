/*
 * Turns XMP packet text into a libxml2 tree and reads names, text, keywords and creators out of
 * it. parseXmlSafely builds the tree and drops blank text nodes, which creatorParts counts on when
 * it judges an item by its first child. The other helpers walk raw node pointers that the
 * XmlDocPtr still owns, so the document has to outlive them. The list made by
 * namespaceDeclarations can be handed to XPath, whose expressions may then use the packet's own
 * prefixes.
 */
#include "population/xmp_xml.h"

#include "metadata/xml_capture.h"
#include "util/strings.h"

#include <cstring>
#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/xpathInternals.h>
#include <new>
#include <set>

namespace kiv::population::xmp {

namespace {

void initXml()
{
    // The static local runs the set-up once, even when several threads arrive together; later
    // calls only test that it is done.
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

// Removes text nodes that hold only white space, except under xml:space="preserve".
void stripBlankText(xmlNode* node)
{
    for (xmlNode* child = node->children; child;) {
        // The successor is read first because child may be freed below, and its next pointer with
        // it.
        xmlNode* next = child->next;
        // xml:space is inherited, so the lookup also considers the ancestors of the text node.
        // CDATA sections have another node type and are kept even when blank.
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child) && xmlNodeGetSpacePreserve(child) != 1) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            stripBlankText(child);
        }
        child = next;
    }
}

// prefix:local, or local for a name without a prefix.
std::string qualifiedName(const xmlNs* ns, const xmlChar* local)
{
    std::string name;
    // An element in a default namespace has an ns without a prefix and so yields the bare local
    // name.
    if (ns && ns->prefix) {
        name = reinterpret_cast<const char*>(ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(local);
    return name;
}

// Does nothing on purpose: with no handler in the context, libxml2 would fall back to its default
// one, which prints to stderr.
void silentXPathError(void*, xmlErrorPtr)
{
}

} // namespace

XmlDocPtr parseXmlSafely(const std::string& text, std::string& error)
{
    initXml();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        error = "Out of memory";
        return nullptr;
    }
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The "UTF-8" argument overrides an encoding named in the XML declaration. "xmp.xml" is only a
    // label for the document; no such file is opened.
    XmlDocPtr doc(xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), "xmp.xml", "UTF-8", options));
    if (!doc || !ctxt->wellFormed) {
        // The error record belongs to the parser context, so the message is built before the
        // context is freed.
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        std::string reason = e && e->message ? metadata::plainXmlMessage(e->message) : std::string("not well-formed");
        error = fmt::format("Error in XML document: {} at line: {}", reason, e ? e->line : 0);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    // Any DOCTYPE creates an internal subset, so even one that defines no entities is refused. The
    // unique_ptr frees the tree on this return.
    if (doc->intSubset || doc->extSubset) {
        error = "Error in XML document: a document type declaration is not allowed in an XMP packet";
        return nullptr;
    }
    if (xmlNode* root = xmlDocGetRootElement(doc.get())) {
        stripBlankText(root);
    }
    return doc;
}

std::string nodeName(const xmlNode* node)
{
    return qualifiedName(node->ns, node->name);
}

std::string attrName(const xmlAttr* attr)
{
    return qualifiedName(attr->ns, attr->name);
}

std::string nodeText(const xmlNode* node)
{
    xmlChar* content = xmlNodeGetContent(node);
    if (!content) {
        return {};
    }
    // A view into the libxml2 buffer, not a copy, so xmlFree has to wait until the loop is done.
    std::string_view s = reinterpret_cast<const char*>(content);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\r' && s[i] != '\n') {
            out += s[i];
            continue;
        }
        // A run of CR and LF is taken as a whole, and the character after it decides. "one\ntwo"
        // keeps its break, while "one  \n   two" loses the blanks on both sides and becomes "one
        // two".
        size_t end = i;
        while (end < s.size() && (s[end] == '\r' || s[end] == '\n')) {
            ++end;
        }
        // Only a space marks layout here; a tab after the break leaves the break in the value. A
        // break at the very end falls through to the folding below, and the final trim removes the
        // blank it leaves.
        if (end < s.size() && s[end] != ' ') {
            out.append(s.substr(i, end - i));
            // Stops one short of end because the loop's ++i adds the last step.
            i = end - 1;
            continue;
        }
        while (!out.empty() && out.back() == ' ') {
            out.pop_back();
        }
        // Takes further breaks as well, so blank, indented lines inside a wrapped value fold into
        // the same single blank.
        while (end < s.size() && (s[end] == ' ' || s[end] == '\r' || s[end] == '\n')) {
            ++end;
        }
        out += ' ';
        i = end - 1;
    }
    xmlFree(content);
    return str::trimBlanks(out);
}

std::string attributeText(const xmlNode* element, std::string_view qualifiedName)
{
    // The first match wins. An attribute that is absent and one that is empty both give an empty
    // string, so callers can't tell them apart.
    for (const xmlAttr* a = element->properties; a; a = a->next) {
        if (str::sameTextStr(attrName(a), qualifiedName)) {
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<const xmlNode*>(a));
            std::string value = v ? str::trimBlanks(reinterpret_cast<const char*>(v)) : std::string();
            xmlFree(v);
            return value;
        }
    }
    return {};
}

NamespaceList namespaceDeclarations(const xmlNode* node)
{
    NamespaceList decls;
    std::set<std::string> seen;
    // An explicit stack replaces recursion, so deep nesting uses heap memory. The walk covers node
    // and its descendants, not its siblings.
    std::vector<const xmlNode*> stack{node};
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        for (const xmlNs* ns = n->nsDef; ns; ns = ns->next) {
            // Default namespaces have no prefix and are skipped; an XPath expression could not
            // name them anyway.
            if (ns->prefix && ns->href) {
                std::string prefix = reinterpret_cast<const char*>(ns->prefix);
                // When a prefix is bound again deeper down to another URI, the binding met first
                // in document order stays and the later one is dropped.
                if (seen.insert(prefix).second) {
                    decls.emplace_back(prefix, reinterpret_cast<const char*>(ns->href));
                }
            }
        }
        // Children in reverse so that they are visited in document order.
        std::vector<const xmlNode*> kids;
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                kids.push_back(c);
            }
        }
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return decls;
}

bool hasDeclaration(const NamespaceList& decls, std::string_view prefix)
{
    for (const auto& d : decls) {
        if (d.first == prefix) {
            return true;
        }
    }
    return false;
}

bool looksLikeXmp(const xmlNode* node)
{
    for (const xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        const char* local = reinterpret_cast<const char*>(n->name);
        // An element without a namespace gets "", which equals neither constant, so a bare RDF or
        // xmpmeta does not count.
        const char* href = n->ns && n->ns->href ? reinterpret_cast<const char*>(n->ns->href) : "";
        if (std::strcmp(href, kMetaNs) == 0 &&
            (std::strcmp(local, "xmpmeta") == 0 || std::strcmp(local, "xapmeta") == 0)) {
            return true;
        }
        if (std::strcmp(href, kRdfNs) == 0 && std::strcmp(local, "RDF") == 0) {
            return true;
        }
        // The loop covers the siblings and the recursion the children; a null child list ends it
        // with false.
        if (looksLikeXmp(n->children)) {
            return true;
        }
    }
    return false;
}

void readKeywords(const xmlNode* description, std::string& keywords)
{
    // The attribute is read before the child elements, so a non-empty element overrides it. With
    // no value found, keywords keeps what the caller passed in. The match is on the prefix as
    // written, not on the namespace URI.
    std::string attribute = attributeText(description, "pdf:Keywords");
    if (!attribute.empty()) {
        keywords = attribute;
    }
    for (const xmlNode* c = description->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && str::sameTextStr(nodeName(c), "pdf:Keywords")) {
            std::string value = nodeText(c);
            if (!value.empty()) {
                keywords = value;
            }
        }
    }
}

CreatorParts creatorParts(const xmlNode* item)
{
    CreatorParts parts;
    const xmlNode* first = item->children;
    // The first child decides the form. Indentation before a structure would look like plain text
    // here, which is why blank nodes must be stripped beforehand. An item without children gives
    // an empty name.
    if (!first || first->type == XML_TEXT_NODE || first->type == XML_CDATA_SECTION_NODE) {
        parts.name = nodeText(item);
        return parts;
    }
    // The properties are the children of the item's first element, not of the item itself.
    for (const xmlNode* c = first->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) {
            continue;
        }
        std::string name = nodeName(c);
        if (str::sameTextStr(name, "rdf:value")) {
            parts.name = nodeText(c);
            // Each rdf:value starts afresh: role "a", value "X", role "b" gives the name X with
            // only the role "b".
            parts.roles.clear();
        } else if (str::sameTextStr(name, "role")) {
            parts.roles.push_back(nodeText(c));
        }
    }
    return parts;
}

XPath::XPath(xmlDoc* doc, const NamespaceList& decls) : m_ctx(xmlXPathNewContext(doc))
{
    if (!m_ctx) {
        throw std::bad_alloc();
    }
    // Set before any expression is evaluated, so that a bad one fails without output.
    m_ctx->error = silentXPathError;
    for (const auto& [prefix, uri] : decls) {
        // libxml2 copies the prefix and URI, so decls need not outlive the constructor. The
        // document must, since the context only points to it.
        xmlXPathRegisterNs(m_ctx, reinterpret_cast<const xmlChar*>(prefix.c_str()),
                           reinterpret_cast<const xmlChar*>(uri.c_str()));
    }
}

XPath::~XPath()
{
    xmlXPathFreeContext(m_ctx);
}

std::vector<xmlNode*> XPath::select(const char* expr)
{
    std::vector<xmlNode*> nodes;
    xmlXPathObjectPtr obj = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr), m_ctx);
    if (obj) {
        // An expression that yields a number, string or boolean, such as count(...), gives an
        // empty result just as a failed one does.
        if (obj->type == XPATH_NODESET && obj->nodesetval) {
            for (int i = 0; i < obj->nodesetval->nodeNr; ++i) {
                nodes.push_back(obj->nodesetval->nodeTab[i]);
            }
        }
        // Frees the result set only; the selected elements and attributes still belong to the
        // document.
        xmlXPathFreeObject(obj);
    }
    return nodes;
}

} // namespace kiv::population::xmp
