/*
 * Builds a small PDF in memory from a PdfSpec and writes it to a path. The spec's parts are
 * attached to the trailer or the document root first; the writer's options follow and must be set
 * before write(), which produces the file. Errors from the PDF library come out as exceptions.
 */
#pragma once

// Small PDFs made in the tests with the PDF library: pages, document information, an XMP packet,
// and the forms that writing must refuse (encrypted, signed). No test framework needed.

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <fstream>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>
#include <string>

namespace pdf_builder {

// An XMP packet whose dc:creator lists Ann and Bob.
inline const std::string kCreatorsPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bob</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";

enum class Protection { None, Encrypted, Signed };

// The defaults give one blank page without information, metadata or protection, so a test sets
// just what it is about.
struct PdfSpec
{
    int pages = 1;
    std::string xmp;                         // the /Metadata stream; none when empty
    bool compressXmp = false;                // store it with /FlateDecode
    bool objectStreams = false;              // write objects in object streams (an xref stream)
    std::map<std::string, std::string> info; // document information, e.g. {"/Title", "T"}
    Protection protection = Protection::None;
};

inline void makePdf(const std::string& path, const PdfSpec& spec)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFPageDocumentHelper pages(pdf);
    for (int i = 0; i < spec.pages; ++i) {
        // The page is made an indirect object, as page tree entries must be, and false appends it
        // at the end.
        pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")),
                      false);
    }
    if (!spec.info.empty()) {
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : spec.info) {
            // The value is taken as UTF-8, so titles with accents can be used.
            info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value));
        }
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
    }
    if (!spec.xmp.empty()) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, spec.xmp);
        stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        pdf.getRoot().replaceKey("/Metadata", pdf.makeIndirectObject(stream));
    }
    if (spec.protection == Protection::Signed) {
        // The value holds a single zero byte: the file has the structure of a signed PDF, but no
        // signature that could be verified.
        QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /FT /Sig /T (Signature1) /V << /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >> >>"));
        QPDFObjectHandle form = QPDFObjectHandle::parse("<< /SigFlags 3 >>");
        form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
        pdf.getRoot().replaceKey("/AcroForm", form);
    }
    QPDFWriter writer(pdf, path.c_str());
    // A fixed file ID keeps it from differing between runs.
    writer.setStaticID(true);
    // This applies to every stream the writer could compress; when false, the XMP packet can be
    // found as plain text in the bytes.
    writer.setCompressStreams(spec.compressXmp);
    if (spec.objectStreams) {
        writer.setObjectStreamMode(qpdf_o_generate);
    }
    if (spec.protection == Protection::Encrypted) {
        // The user password is empty, so the file opens without one and still counts as encrypted.
        // The last argument encrypts the metadata too.
        writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, false, qpdf_r3p_full, true);
    }
    writer.write();
}

// Binary mode, so offsets and line ends match the file on disk.
inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace pdf_builder
