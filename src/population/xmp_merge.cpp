// Merging the catalogue's packet into a PDF's XMP packet (see pdf_xmp_writer.h).

#include "metadata/namespaces.h"
#include "population/pdf_xmp_writer.h"
#include "population/xmp_xml.h"
#include "util/error.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <cstring>
#include <libxml/xmlsave.h>

namespace kiv::population {

namespace {

const xmlChar* xc(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

// Built once, on first use, because inNamespace compares against a std::string.
const std::string& wynUri()
{
    static const std::string uri(metadata::kWynNamespaceUri);
    return uri;
}

// A packet with no properties, for a PDF without XMP metadata.
constexpr const char* kEmptyPacket = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
                                     "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>"
                                     "</x:xmpmeta><?xpacket end=\"w\"?>";

bool inNamespace(const xmlNs* ns, const std::string& uri)
{
    return ns && ns->href && uri == reinterpret_cast<const char*>(ns->href);
}

bool isRdfElement(const xmlNode* n, const char* local)
{
    return n->type == XML_ELEMENT_NODE && inNamespace(n->ns, xmp::kRdfNs) &&
           std::strcmp(reinterpret_cast<const char*>(n->name), local) == 0;
}

// Depth-first search in document order through node, its following siblings and their descendants;
// gives null when nothing matches, also for a null node.
xmlNode* findRdf(xmlNode* node)
{
    for (xmlNode* n = node; n; n = n->next) {
        if (isRdfElement(n, "RDF")) {
            return n;
        }
        if (n->type == XML_ELEMENT_NODE) {
            if (xmlNode* found = findRdf(n->children)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The rdf:RDF element of an XMP document; an xmpmeta root without one gets one.
xmlNode* rdfElement(xmlDoc* doc)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (xmlNode* rdf = findRdf(root)) {
        return rdf;
    }
    // With a null namespace xmlNewChild lets the child inherit its parent's, so the next line
    // replaces that with the rdf namespace, declared on the new element itself.
    xmlNode* rdf = xmlNewChild(root, nullptr, xc("RDF"), nullptr);
    xmlSetNs(rdf, xmlNewNs(rdf, xc(xmp::kRdfNs), xc("rdf")));
    return rdf;
}

// Removes the properties of our namespace from one rdf:Description; true when something was removed.
bool removeOurProperties(xmlNode* description)
{
    bool removed = false;
    for (xmlNode* c = description->children; c;) {
        // Read before c may be freed, since its link is gone afterwards; the attribute loop below
        // does the same.
        xmlNode* next = c->next;
        if (c->type == XML_ELEMENT_NODE && inNamespace(c->ns, wynUri())) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
            removed = true;
        }
        c = next;
    }
    // RDF allows simple properties to be written as attributes of the description, so our
    // namespace is cleared there too.
    for (xmlAttr* a = description->properties; a;) {
        xmlAttr* next = a->next;
        if (inNamespace(a->ns, wynUri())) {
            xmlRemoveProp(a);
            removed = true;
        }
        a = next;
    }
    return removed;
}

// True when a description holds nothing but rdf attributes (rdf:about).
bool holdsNothing(const xmlNode* description)
{
    // Comments and white space between elements do not count as content.
    for (const xmlNode* c = description->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE || (c->type == XML_TEXT_NODE && !xmlIsBlankNode(c))) {
            return false;
        }
    }
    // An attribute without a namespace counts as content. Namespace declarations are not in this
    // list, so a leftover xmlns does not keep a description alive.
    for (const xmlAttr* a = description->properties; a; a = a->next) {
        if (!inNamespace(a->ns, xmp::kRdfNs)) {
            return false;
        }
    }
    return true;
}

void dropOurDescriptions(xmlNode* rdf)
{
    for (xmlNode* c = rdf->children; c;) {
        xmlNode* next = c->next;
        // The order of the tests matters: the removal runs first, and the description goes only if
        // it lost something and nothing else is left. One that also holds dc:title loses our
        // properties but stays, and one that was already empty is left alone.
        if (isRdfElement(c, "Description") && removeOurProperties(c) && holdsNothing(c)) {
            xmlUnlinkNode(c);
            xmlFreeNode(c);
        }
        c = next;
    }
}

void addReview(xmlNode* description, xmlNs* wyn, const ReviewAttributes& review)
{
    const std::pair<const char*, const std::string*> attributes[] = {
        {"docType", &review.docType},         {"checkedBy", &review.checkedBy},
        {"dateChecked", &review.dateChecked}, {"descriptionWriter", &review.descriptionWriter},
        {"status", &review.status},
    };
    // Created at the first non-empty value, so five empty values leave no element at all, while a
    // lone status gives one element with one attribute.
    xmlNode* node = nullptr;
    for (const auto& [name, value] : attributes) {
        if (value->empty()) {
            continue;
        }
        if (!node) {
            node = xmlNewChild(description, wyn, xc("xmp"), nullptr);
        }
        xmlNewNsProp(node, wyn, xc(name), xc(value->c_str()));
    }
}

void addOurDescription(xmlDoc* doc, xmlNode* rdf, const xmlNode* packetRoot, const ReviewAttributes& review)
{
    // rdf is itself in this namespace, so the search finds the declaration in scope and the
    // document's own prefix is reused.
    xmlNs* rdfNs = xmlSearchNsByHref(doc, rdf, xc(xmp::kRdfNs));
    xmlNode* description = xmlNewChild(rdf, rdfNs, xc("Description"), nullptr);
    xmlNewNsProp(description, rdfNs, xc("about"), xc(""));
    const std::string prefix(metadata::kWynPrefix);
    xmlNs* wyn = xmlNewNs(description, xc(wynUri().c_str()), xc(prefix.c_str()));
    addReview(description, wyn, review);
    xmlNode* holder = xmlNewChild(description, wyn, xc("packet"), nullptr);
    // Literal tells RDF readers to take the nested packet as one XML value instead of parsing it
    // as further properties.
    xmlNewNsProp(holder, rdfNs, xc("parseType"), xc("Literal"));
    // packetRoot belongs to another document, which frees it, so a deep copy made for doc is
    // attached and the source tree stays intact.
    xmlNode* copy = xmlDocCopyNode(const_cast<xmlNode*>(packetRoot), doc, 1);
    if (!copy) {
        throw std::bad_alloc();
    }
    xmlAddChild(holder, copy);
    // Makes the namespace references inside the copy point to declarations that are in scope in
    // this tree.
    xmlReconciliateNs(doc, copy);
}

std::string serialise(xmlDoc* doc)
{
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) {
        throw std::bad_alloc();
    }
    ScopeExit freeBuffer([buffer] { xmlBufferFree(buffer); });
    // No XML declaration is written, so the text starts with the document's own first node, such
    // as the xpacket instruction.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    if (!save) {
        throw std::bad_alloc();
    }
    xmlSaveDoc(save, doc);
    // Closing flushes the pending output into the buffer, so it must come before the content is
    // read. The string is copied out before the scope guard frees the buffer.
    xmlSaveClose(save);
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                       static_cast<size_t>(xmlBufferLength(buffer)));
}

} // namespace

// Both inputs are parsed into separate trees and the result is a new string, so a thrown Error
// leaves nothing half merged. The catalogue packet is checked first, because its kind decides
// whether pdfPacket and review are used at all.
std::string mergeExtendedPacket(std::string_view pdfPacket, std::string_view cataloguePacket,
                                const ReviewAttributes& review)
{
    std::string error;
    std::string packetText(cataloguePacket);
    if (str::trimBlanks(packetText).empty()) {
        throw Error("the packet is empty");
    }
    xmp::XmlDocPtr packet = xmp::parseXmlSafely(packetText, error);
    if (!packet || !xmlDocGetRootElement(packet.get())) {
        throw Error("the packet is not well-formed XML: " + error);
    }
    if (xmp::looksLikeXmp(xmlDocGetRootElement(packet.get()))) {
        // A record whose XMP data was taken from a PDF holds a whole XMP packet: it replaces the
        // PDF's packet as it is instead of being nested inside it.
        return serialise(packet.get());
    }
    std::string pdfText = xmlSafeXmpText(pdfPacket);
    if (str::trimBlanks(pdfText).empty()) {
        // A PDF without metadata then takes the same path as one with it and ends up with our
        // description as the only one.
        pdfText = kEmptyPacket;
    }
    xmp::XmlDocPtr doc = xmp::parseXmlSafely(pdfText, error);
    if (!doc) {
        throw Error("its XMP metadata does not parse: " + error);
    }
    if (!xmp::looksLikeXmp(xmlDocGetRootElement(doc.get()))) {
        throw Error("its metadata is not an XMP packet");
    }
    xmlNode* rdf = rdfElement(doc.get());
    // Old descriptions must go before the new one is added, or the new one would be deleted as
    // well. What addOurDescription writes is just rdf attributes and our properties, so a later
    // merge removes it whole and repeated merges do not pile up. The rdf pointer stays valid
    // because only nodes below it are freed.
    dropOurDescriptions(rdf);
    addOurDescription(doc.get(), rdf, xmlDocGetRootElement(packet.get()), review);
    return serialise(doc.get());
}

} // namespace kiv::population
