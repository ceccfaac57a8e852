#pragma once

// The XML DOM of the extended metadata, on libxml2 and libxslt: a document with namespace-aware
// XPath selection (prefixes registered through a declaration list), XSLT transformation and a
// compact serialisation. Parsing never touches the network, never loads a DTD and never expands
// external entities; style sheets may not read or write files or the network.
//
// libxml2 types stay out of this header: nodes and documents are small handles.

#include "metadata/transform_limits.h"
#include "util/locale.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace kiv::metadata {

// Sets up libxml2 and libxslt once per process: parser, ms:format-date, the security
// preferences and the loaders that refuse every file and network access. Every function of
// the XML layer calls it; calling it again does nothing.
void initXml();

// What the parser reports about a text that does not parse.
struct XmlParseError
{
    std::string reason; // the parser's message
    int line = 0;       // 1-based line of the failing position
    int column = 0;
    std::string srcText; // the failing source line
};

// A node of an XmlDocument. A handle: it does not own the node and is valid while the document
// lives and the node is not removed. A default-constructed node is null.
class XmlNode
{
  public:
    enum class Type {
        Null,
        Element,
        Attribute,
        Text,
        CData,
        EntityRef,
        ProcessingInstruction,
        Comment,
        Document,
        Other
    };

    XmlNode() = default;
    explicit XmlNode(_xmlNode* node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }
    Type type() const;
    bool isElement() const { return type() == Type::Element; }

    // The DOM node name: "prefix:local" for elements and attributes, "#text", "#cdata-section",
    // "#comment", "#document", the target of a processing instruction.
    std::string name() const;
    // The concatenated text of the subtree (an entity reference contributes its replacement text
    // as declared, without expanding references inside it).
    std::string text() const;
    // The node's serialisation: no XML declaration, empty elements as "<a/>", text escaped for
    // "&", "<", ">" and the double quote ("&#034;"), attribute values in double quotes.
    std::string xml() const;

    XmlNode parent() const;
    XmlNode firstChild() const;
    XmlNode nextSibling() const;
    XmlNode previousSibling() const;
    bool hasChildNodes() const;
    std::vector<XmlNode> children() const;
    // Element children only.
    std::vector<XmlNode> childElements() const;

    // Attributes of an element in document order as (name, value); namespace declarations are
    // not attributes here.
    std::vector<std::pair<std::string, std::string>> attributes() const;
    // The value of the attribute of exactly this name, if the element has it.
    std::optional<std::string> attribute(std::string_view name) const;
    // Creates or replaces an attribute (no namespace). Throws kiv::Error for an invalid name.
    void setAttribute(std::string_view name, std::string_view value);

    // Appends a new child element. A name with the prefix "wyn" is put in the program's
    // namespace; any other prefix must be declared in scope. Throws kiv::Error for a name that
    // is not a valid XML name or has an undeclared prefix.
    XmlNode appendElement(std::string_view name);
    // Appends a text node holding text as it is.
    void appendText(std::string_view text);
    // Unlinks the node from its document and frees it; the handle becomes null.
    void remove();

    _xmlNode* handle() const { return m_node; }

  private:
    _xmlNode* m_node = nullptr;
};

// A DOM document. Owns its libxml2 document; movable, not copyable.
class XmlDocument
{
  public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&& other) noexcept;
    XmlDocument& operator=(XmlDocument&& other) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // Whether loadXml keeps text nodes that hold only blanks (off: they are removed, except
    // under xml:space="preserve").
    bool preserveWhiteSpace() const { return m_preserveWhiteSpace; }
    void setPreserveWhiteSpace(bool on) { m_preserveWhiteSpace = on; }

    // Parses text as UTF-8 (an encoding declaration does not change that). Replaces the content.
    // Returns false when the text does not parse; parseError() then says why and the document
    // is empty.
    bool loadXml(std::string_view text);
    const XmlParseError& parseError() const { return m_parseError; }

    // Makes a new document holding only an empty root element. A name with the prefix "wyn"
    // declares that prefix for the program's namespace. Throws kiv::Error for an invalid name.
    void createRoot(std::string_view name);

    bool isEmpty() const;
    XmlNode documentElement() const;
    XmlNode documentNode() const;

    // The namespace declaration list whose prefixes XPath may use, as
    // xmlns:p1="uri1" xmlns:p2="uri2".
    const std::string& selectionNamespaces() const { return m_selectionNamespaces; }
    void setSelectionNamespaces(std::string declarations) { m_selectionNamespaces = std::move(declarations); }

    // Nodes selected by an XPath 1.0 expression from context (the document when null), in
    // document order. Throws kiv::Error when the expression is invalid, uses an unregistered
    // prefix or does not give a node-set.
    std::vector<XmlNode> selectNodes(std::string_view xpath, XmlNode context = {}) const;
    // The first of selectNodes, or a null node.
    XmlNode selectSingleNode(std::string_view xpath, XmlNode context = {}) const;

    // Serialisation of the whole document: the XML declaration of the parsed text when it had
    // one, then every top-level node, each followed by CR LF.
    std::string xml() const;
    // Indented serialisation by libxml2 with an XML declaration (used for generated style sheets).
    std::string formattedXml() const;

    // Transforms this document with styleSheet (an XSLT 1.0 style sheet document) and returns
    // the output text in the style sheet's output method. Runs with file and network access
    // forbidden and within limits (depth, variables, time). Throws kiv::Error when the style
    // sheet does not compile, the transformation fails or a limit stops it.
    std::string transformNode(const XmlDocument& styleSheet, const TransformLimits& limits = {}) const;

    _xmlDoc* handle() const { return m_doc; }
    // Takes ownership of a libxml2 document (for builders of this layer).
    void adopt(_xmlDoc* doc);

  private:
    _xmlDoc* m_doc = nullptr;
    bool m_preserveWhiteSpace = false;
    std::string m_declaration;
    std::string m_selectionNamespaces;
    XmlParseError m_parseError;
};

// True when name is a valid XML 1.0 element or attribute name (ASCII and Unicode name
// characters; at most one colon, not at the ends).
bool isValidXmlName(std::string_view name);

// Formats an ISO date ("2005-03-01", optionally followed by a time) with a picture of the
// letters d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy and quoted 'literals', as the
// ms:format-date extension function of style sheets does. Names come from locale. An empty
// picture uses the locale's short date format. A text that is not such a date is returned
// unchanged (trimmed).
std::string formatMsDate(std::string_view isoDate, std::string_view picture, const Locale& locale = Locale::system());

} // namespace kiv::metadata
