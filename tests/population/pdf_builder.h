#pragma once

// Small PDFs made in the tests with the PDF library: pages, document information, an XMP packet,
// and the forms that writing must refuse (encrypted, signed).

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace pdf_builder {

enum class Protection { None, Encrypted, Signed };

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
        pages.addPage(pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 200 200] >>")),
                      false);
    }
    if (!spec.info.empty()) {
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : spec.info) {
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
        QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /FT /Sig /T (Signature1) /V << /Type /Sig /Filter /Adobe.PPKLite /Contents <00> >> >>"));
        QPDFObjectHandle form = QPDFObjectHandle::parse("<< /SigFlags 3 >>");
        form.replaceKey("/Fields", QPDFObjectHandle::newArray({field}));
        pdf.getRoot().replaceKey("/AcroForm", form);
    }
    QPDFWriter writer(pdf, path.c_str());
    writer.setStaticID(true);
    writer.setCompressStreams(spec.compressXmp);
    if (spec.objectStreams) {
        writer.setObjectStreamMode(qpdf_o_generate);
    }
    if (spec.protection == Protection::Encrypted) {
        writer.setR6EncryptionParameters("", "owner", true, true, true, true, true, false, qpdf_r3p_full, true);
    }
    writer.write();
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Empty when the file passes the library's checks (every object and stream read without a
// warning, and the qpdf program's --check when it is installed), else what failed.
inline std::string checkPdf(const std::string& path)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(path.c_str());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write(); // reads and decodes every object and stream
        if (pdf.anyWarnings()) {
            return "the library warned about " + path;
        }
    } catch (const std::exception& e) {
        return e.what();
    }
    if (std::filesystem::exists("/usr/bin/qpdf")) {
        std::string command = "/usr/bin/qpdf --check '" + path + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return "qpdf --check failed for " + path;
        }
    }
    return {};
}

// A fresh directory per test, removed afterwards (made writable again first).
class TempDirTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char name[] = "/tmp/kiv-pdf-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override
    {
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_dir);
    }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }
    // The names in the directory, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    std::filesystem::path m_dir;
};

} // namespace pdf_builder
