#pragma once

// The XML layer under the XMP packets of PDF files: a small, self-contained use of libxml2 that
// parses without network access, entity substitution or DTD loading and without messages, and
// the node helpers that reading and writing packets share. Internal to population: libxml2
// types appear here, so only population sources include it.

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::population::xmp {

inline constexpr const char* kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr const char* kMetaNs = "adobe:ns:meta/";

struct DocFree
{
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
// An owned libxml2 document.
using XmlDocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Parses text safely and removes text nodes that hold only white space (except under
// xml:space="preserve"). Returns null and sets error ("Error in XML document: <reason> at line:
// <n>") on failure. A document with a document type declaration is refused: XMP has none, and
// entity definitions could expand without bound.
XmlDocPtr parseXmlSafely(const std::string& text, std::string& error);

// The qualified name of an element or attribute, as written: prefix:local or local.
std::string nodeName(const xmlNode* node);
std::string attrName(const xmlAttr* attr);

// The text of a node's sub-tree. A line break followed by indenting blanks is the packet's
// layout (a writer wrapping a long value): it becomes one blank with the blanks around it. Any
// other line break belongs to the value and is kept as it is. The ends are trimmed.
std::string nodeText(const xmlNode* node);

// The trimmed value of the attribute of this qualified name (ASCII case ignored), or empty.
std::string attributeText(const xmlNode* element, std::string_view qualifiedName);

using NamespaceList = std::vector<std::pair<std::string, std::string>>;
// Every "xmlns:prefix" declaration of the document, each prefix once (the first met).
NamespaceList namespaceDeclarations(const xmlNode* node);
bool hasDeclaration(const NamespaceList& decls, std::string_view prefix);

// True when node or a sibling or descendant of it is an XMP root: an xmpmeta (or its older name
// xapmeta) element in the adobe:ns:meta/ namespace, or an rdf:RDF element.
bool looksLikeXmp(const xmlNode* node);

// The keywords of one rdf:Description: the pdf:Keywords attribute, and the same property written
// as a child element (both forms mean the same in XMP). The last non-empty one replaces keywords.
void readKeywords(const xmlNode* description, std::string& keywords);

// A dc:creator item: plain text, or a structure whose rdf:value names the person and whose role
// children (those after the last rdf:value) give the roles.
struct CreatorParts
{
    std::string name;
    std::vector<std::string> roles;
};
CreatorParts creatorParts(const xmlNode* item);

// XPath selection over a document with the given prefixes registered; errors are silent.
class XPath
{
  public:
    XPath(xmlDoc* doc, const NamespaceList& decls);
    ~XPath();
    XPath(const XPath&) = delete;
    XPath& operator=(const XPath&) = delete;

    // The nodes selected by expr, in document order (none when the expression fails).
    std::vector<xmlNode*> select(const char* expr);

  private:
    xmlXPathContextPtr m_ctx;
};

} // namespace kiv::population::xmp
