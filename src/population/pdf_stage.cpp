/*
 * Gathers what the metadata editor can take from a PDF: page count, info dictionary values, and
 * the XMP packet both as text and interpreted. readPdfStage drives it: readPdfInfo supplies the
 * raw facts, xmlSafeXmpText cleans the packet, and interpretPdfPacket parses that text into
 * qualified values, keywords and review attributes. Packet trouble is recorded in the result's
 * status, while a file that cannot be read ends in the Error of readPdfInfo.
 */
#include "population/pdf_stage.h"

#include "metadata/namespaces.h"
#include "metadata/xml_util.h"
#include "population/xmp_xml.h"
#include "util/error.h"
#include "util/strings.h"

#include <string>

namespace kiv::population {

namespace {

// The pointer belongs to s and is valid only while s lives unchanged.
const xmlChar* xmlText(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// The attribute localName in namespace uri (null for none), trimmed; empty when absent.
std::string nsAttribute(const xmlNode* element, const char* localName, const xmlChar* uri)
{
    // xmlGetNsProp returns a copy that the caller owns, hence the xmlFree below. An absent
    // attribute and a blank one both come back empty.
    xmlChar* v = xmlGetNsProp(element, reinterpret_cast<const xmlChar*>(localName), uri);
    if (!v) {
        return {};
    }
    std::string value = str::trimBlanks(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return value;
}

// The non-empty texts of the nodes selected by expr, without qualifier.
std::vector<QualifiedText> plainItems(xmp::XPath& xpath, const char* expr)
{
    std::vector<QualifiedText> items;
    for (xmlNode* item : xpath.select(expr)) {
        std::string text = xmp::nodeText(item);
        if (!text.empty()) {
            items.push_back({text, {}});
        }
    }
    return items;
}

// The qualifier is the item's xml:lang, such as x-default, or empty when it has none.
std::vector<QualifiedText> titleItems(xmp::XPath& xpath)
{
    std::vector<QualifiedText> items;
    for (xmlNode* item : xpath.select("//dc:title//rdf:li")) {
        std::string text = xmp::nodeText(item);
        if (!text.empty()) {
            items.push_back({text, nsAttribute(item, "lang", XML_XML_NAMESPACE)});
        }
    }
    return items;
}

// The roles aut, an empty one and edt give "aut, edt".
std::string joinRoles(const std::vector<std::string>& roles)
{
    std::string joined;
    for (const std::string& role : roles) {
        if (role.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += ", ";
        }
        joined += role;
    }
    return joined;
}

// An item without a name is dropped together with its roles.
std::vector<QualifiedText> creatorItems(xmp::XPath& xpath)
{
    std::vector<QualifiedText> items;
    for (xmlNode* item : xpath.select("//dc:creator//rdf:li")) {
        xmp::CreatorParts parts = xmp::creatorParts(item);
        if (!parts.name.empty()) {
            items.push_back({parts.name, joinRoles(parts.roles)});
        }
    }
    return items;
}

// The first element in the program's namespace with the local name "xmp", whatever its prefix.
const xmlNode* findReviewNode(const xmlNode* node)
{
    static const std::string uri(metadata::kWynNamespaceUri);
    // Walks each element before its children, and those before its next sibling, so the first
    // match in document order wins.
    for (const xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (n->ns && n->ns->href && uri == reinterpret_cast<const char*>(n->ns->href) &&
            xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>("xmp")) == 0) {
            return n;
        }
        if (const xmlNode* found = findReviewNode(n->children)) {
            return found;
        }
    }
    return nullptr;
}

// hasReview records that the element exists, even when its attributes are empty; applyPdfDefaults
// looks at the review only when it is set. In XML an unprefixed attribute belongs to no namespace,
// so it is not found here.
void readReview(const xmlNode* root, PacketInterpretation& result)
{
    const xmlNode* node = findReviewNode(root);
    if (!node) {
        return;
    }
    static const std::string uri(metadata::kWynNamespaceUri);
    result.hasReview = true;
    result.review.docType = nsAttribute(node, "docType", xmlText(uri));
    result.review.checkedBy = nsAttribute(node, "checkedBy", xmlText(uri));
    result.review.dateChecked = nsAttribute(node, "dateChecked", xmlText(uri));
    result.review.descriptionWriter = nsAttribute(node, "descriptionWriter", xmlText(uri));
    result.review.status = nsAttribute(node, "status", xmlText(uri));
}

} // namespace

// Parses packet as given, without decoding or cleaning, so readPdfStage runs xmlSafeXmpText first.
PacketInterpretation interpretPdfPacket(std::string_view packet)
{
    PacketInterpretation result;
    std::string text(packet);
    if (str::trimBlanks(text).empty()) {
        return result;
    }
    std::string error;
    xmp::XmlDocPtr doc = xmp::parseXmlSafely(text, error);
    if (!doc) {
        result.status = XmpStatus::Malformed;
        result.message = error;
        return result;
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !xmp::looksLikeXmp(root)) {
        result.status = XmpStatus::NotXmp;
        result.message = "The metadata is not an XMP packet";
        return result;
    }
    result.status = XmpStatus::Read;
    xmp::NamespaceList decls = xmp::namespaceDeclarations(root);
    xmp::XPath xpath(doc.get(), decls);
    xmlNode* description = nullptr;
    if (xmp::hasDeclaration(decls, "rdf")) {
        for (xmlNode* node : xpath.select("//rdf:Description")) {
            xmp::readKeywords(node, result.keywords);
            description = node;
        }
    }
    if (description && xmp::hasDeclaration(decls, "dc")) {
        result.titles = titleItems(xpath);
        result.creators = creatorItems(xpath);
        result.descriptions = plainItems(xpath, "//dc:description//rdf:li");
        result.publishers = plainItems(xpath, "//dc:publisher//rdf:li");
    }
    // Not tied to the rdf and dc tests above, since the search goes by namespace URI and not by
    // prefix.
    readReview(root, result);
    return result;
}

PdfStage readPdfStage(const std::string& path, const PdfLimits& limits)
{
    PdfInfo info = readPdfInfo(path, limits);
    PdfStage stage;
    stage.pageCount = info.pageCount;
    stage.infoAuthor = info.author;
    stage.infoTitle = info.title;
    stage.infoSubject = info.subject;
    stage.infoKeywords = info.keywords;
    // The info values are already stored, so an oversized packet still leaves them and the page
    // count usable.
    if (info.xmpTooLarge) {
        stage.xmp.status = XmpStatus::TooLarge;
        stage.xmp.message = xmpTooLargeMessage(path, limits);
        return stage;
    }
    std::string text = xmlSafeXmpText(info.xmpPacket);
    if (!str::trimBlanks(text).empty()) {
        // Only stage.packet gets the laid-out form; interpretPdfPacket is given text.
        stage.packet = metadata::indentXml(text);
    }
    // Interpreted before the layout, which drops the line breaks that tell a writer's wrapping
    // of a long value from the value's own text.
    stage.xmp = interpretPdfPacket(text);
    return stage;
}

} // namespace kiv::population
