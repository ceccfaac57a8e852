// The PDF module on qpdf (see population/pdf_library.h).

#include "population/pdf_library.h"
#include "util/module_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <map>
#include <memory>
#include <new>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

// An empty text becomes a null pointer with size 0 and allocates nothing, so the receiver must
// test the size or pointer before reading. A non-empty text is a copy of its own that freeFacts or
// the table's free function releases.
KivPdfText copyText(const std::string& s)
{
    return s.empty() ? KivPdfText{nullptr, 0} : KivPdfText{kiv::sys::moduleCopy(s), s.size()};
}

// The library's reason without the file name it starts with.
std::string_view reasonOf(const std::exception& e, const char* path)
{
    std::string_view reason = e.what();
    // With path "/a/b.pdf", the reason "/a/b.pdf: not a PDF file" becomes "not a PDF file"; a
    // reason without that prefix is returned whole. The result is a view into the exception's own
    // text, so it may be used only while the exception lives, that is, inside the catch block.
    const std::string prefix = std::string(path) + ": ";
    if (reason.substr(0, prefix.size()) == prefix) {
        reason.remove_prefix(prefix.size());
    }
    return reason;
}

// --- Reading -------------------------------------------------------------------------------

// Collects a stream's decoded bytes up to a cap; past it, it drops what it holds, notes it
// and stops the decoding (the library then reports the stream as not read).
class CappedBuffer : public Pipeline
{
  public:
    CappedBuffer(std::string& out, long long cap) : Pipeline("capped buffer", nullptr), m_out(out), m_cap(cap) {}
    void write(unsigned char const* data, size_t len) override
    {
        // The test comes before the append, so the string never holds more than the cap: with a
        // cap of 100 and 90 bytes held, 10 more are taken and 11 more are refused.
        if (static_cast<long long>(m_out.size() + len) > m_cap) {
            m_exceeded = true;
            m_out.clear();
            throw std::length_error("stream larger than the cap");
        }
        m_out.append(reinterpret_cast<const char*>(data), len);
    }
    // This is the last pipeline of the chain and holds nothing back, so there is nothing to flush
    // or pass on.
    void finish() override {}
    bool exceeded() const { return m_exceeded; }

  private:
    // The target string belongs to the caller and must outlive the buffer.
    std::string& m_out;
    long long m_cap;
    bool m_exceeded = false;
};

// Reads the XMP stream into packet unless it is larger than maxBytes, stored or decoded; a larger
// one sets tooLarge instead. A stream that cannot be decoded counts as none.
void readXmpStream(QPDFObjectHandle& metadata, long long maxBytes, std::string& packet, bool& tooLarge)
{
    // The stored size gives a cheap refusal before any decoding. It is not enough alone, since a
    // small compressed stream can decode to a large one; CappedBuffer checks the decoded size. A
    // /Length that is not an integer leaves the decision to the cap.
    QPDFObjectHandle length = metadata.getDict().getKey("/Length");
    if (length.isInteger() && length.getIntValue() > maxBytes) {
        tooLarge = true;
        return;
    }
    CappedBuffer buffer(packet, maxBytes);
    bool ok = false;
    try {
        // Asks for decoded data without re-encoding and with warnings suppressed. A false result
        // means the bytes are not the decoded packet, even if some have already arrived in it.
        ok = metadata.pipeStreamData(&buffer, 0, qpdf_dl_generalized, true);
    } catch (const std::length_error&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        // Passed on so that readFacts reports lack of memory instead of a PDF without a packet.
        // This handler must stay before the one for std::exception, which would otherwise catch
        // it.
        throw;
    } catch (const std::exception&) {
        ok = false;
    }
    // Read from the buffer and not from the exception, because the library may turn the buffer's
    // exception into a plain false result.
    tooLarge = buffer.exceeded();
    if (!ok) {
        // Bytes that arrived before the failure are dropped, so the caller sees a whole packet or
        // an empty one.
        packet.clear();
    }
}

// A missing key yields a null object, which is not a string, so it ends as an empty text just like
// an entry of a wrong type. Strings are converted to UTF-8 from whichever PDF text encoding they
// use.
KivPdfText infoText(QPDFObjectHandle& info, const char* key)
{
    QPDFObjectHandle v = info.getKey(key);
    return copyText(v.isString() ? v.getUTF8Value() : std::string());
}

void process(QPDF& pdf, const char* path, const char* bytes, size_t size)
{
    // Keeps the library from printing warnings. They are still recorded, and updatedFile depends
    // on that when it asks anyWarnings.
    pdf.setSuppressWarnings(true);
    if (bytes) {
        // The library reads from the caller's memory and makes no copy, so bytes must stay valid
        // as long as pdf is used. The path then serves only as the name in messages.
        pdf.processMemoryFile(path, bytes, size);
    } else {
        pdf.processFile(path);
    }
}

void freeFacts(KivPdfFacts* f)
{
    // Every text that readFacts fills must be in this list, or it leaks. Each one is reset to null
    // after it is freed, so a second call does no harm.
    for (KivPdfText* t : {&f->xmp, &f->title, &f->author, &f->subject, &f->keywords, &f->creator, &f->producer,
                          &f->creationDate, &f->modDate}) {
        std::free(t->data);
        *t = {nullptr, 0};
    }
}

// The facts are cleared before anything can fail, and both error paths free what was copied up to
// then. So texts are left to the caller only with KivPdfOk, and message is written only with
// KivPdfUnreadable.
KivPdfStatus readFacts(const char* path, const char* bytes, size_t size, long long maxXmpBytes, KivPdfFacts* facts,
                       char* message, size_t messageSize)
{
    *facts = KivPdfFacts{};
    try {
        QPDF pdf;
        process(pdf, path, bytes, size);
        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle metadata = root.getKey("/Metadata");
        if (metadata.isStream()) {
            std::string packet;
            bool tooLarge = false;
            readXmpStream(metadata, maxXmpBytes, packet, tooLarge);
            // A packet over the limit arrives here empty, so xmp is null both for a missing packet
            // and for one that is too large; xmpTooLarge tells the two apart.
            facts->xmp = copyText(packet);
            facts->xmpTooLarge = tooLarge ? 1 : 0;
        }
        QPDFObjectHandle count = root.getKey("/Pages").getKey("/Count");
        // The page tree's own count saves walking all pages. It is accepted from 0 to 2147483647,
        // so the cast to int cannot overflow; a missing, negative or larger count makes the
        // library collect the pages and count them.
        if (count.isInteger() && count.getIntValue() >= 0 && count.getIntValue() < (1LL << 31)) {
            facts->pageCount = static_cast<int>(count.getIntValue());
        } else {
            facts->pageCount = static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
        }
        QPDFObjectHandle dict = pdf.getTrailer().getKey("/Info");
        if (dict.isDictionary()) {
            facts->title = infoText(dict, "/Title");
            facts->author = infoText(dict, "/Author");
            facts->subject = infoText(dict, "/Subject");
            facts->keywords = infoText(dict, "/Keywords");
            facts->creator = infoText(dict, "/Creator");
            facts->producer = infoText(dict, "/Producer");
            facts->creationDate = infoText(dict, "/CreationDate");
            facts->modDate = infoText(dict, "/ModDate");
        }
    } catch (const std::bad_alloc&) {
        freeFacts(facts);
        return KivPdfNoMemory;
    } catch (const std::exception& e) {
        freeFacts(facts);
        // The reason must be copied into message here, while the exception that owns its
        // characters still exists.
        kiv::sys::setModuleMessage(message, messageSize, reasonOf(e, path));
        return KivPdfUnreadable;
    }
    return KivPdfOk;
}

// --- Writing -------------------------------------------------------------------------------

// True when a field of the tree below fields (through /Kids) is a signature field with a value.
bool hasSignedField(QPDFObjectHandle fields, std::set<QPDFObjGen>& seen, int depth = 0)
{
    // A field without /Kids passes a null object down, which is not an array and ends the
    // recursion. The depth limit bounds nested direct objects, while seen stops loops through
    // indirect ones.
    if (!fields.isArray() || depth > 32) {
        return false;
    }
    for (QPDFObjectHandle field : fields.aitems()) {
        // The insert fails for an indirect field that was visited before, so a /Kids entry that
        // points back to an ancestor is skipped. Direct objects have no identity to remember and
        // are always examined.
        if (!field.isDictionary() || (field.isIndirect() && !seen.insert(field.getObjGen()).second)) {
            continue;
        }
        QPDFObjectHandle type = field.getKey("/FT");
        // A signature field that nobody has signed yet has no /V and does not count.
        if (type.isName() && type.getName() == "/Sig" && !field.getKey("/V").isNull()) {
            return true;
        }
        if (hasSignedField(field.getKey("/Kids"), seen, depth + 1)) {
            return true;
        }
    }
    return false;
}

// A PDF is signed when its form says it holds signatures (/SigFlags) or has a signed field.
bool isSigned(QPDF& pdf)
{
    QPDFObjectHandle form = pdf.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) {
        return false;
    }
    QPDFObjectHandle flags = form.getKey("/SigFlags");
    // The flags are a set of bits and any bit counts, so 1, 2 and 3 all mean signed and the walk
    // through the fields is saved.
    if (flags.isInteger() && flags.getIntValue() != 0) {
        return true;
    }
    std::set<QPDFObjGen> seen;
    return hasSignedField(form.getKey("/Fields"), seen);
}

// Encryption is tested before signatures, so a file with both is reported as encrypted. The
// message is filled only when the result is KivPdfUnreadable.
KivPdfStatus checkWritable(const char* path, const char* bytes, size_t size, char* message, size_t messageSize)
{
    try {
        QPDF pdf;
        process(pdf, path, bytes, size);
        // Reached for an encrypted file that opens with the empty password; one that needs a
        // password fails in process and is recognised by its error code below.
        if (pdf.isEncrypted()) {
            return KivPdfEncrypted;
        }
        return isSigned(pdf) ? KivPdfSigned : KivPdfOk;
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) {
            return KivPdfEncrypted;
        }
        // The detail is the bare reason without the file name, so reasonOf is not needed here.
        kiv::sys::setModuleMessage(message, messageSize, e.getMessageDetail());
    } catch (const std::bad_alloc&) {
        return KivPdfNoMemory;
    } catch (const std::exception& e) {
        kiv::sys::setModuleMessage(message, messageSize, e.what());
    }
    return KivPdfUnreadable;
}

// The offset after the last "startxref" of the file, or -1 when it cannot be read.
long long lastXrefOffset(std::string_view bytes)
{
    // Searched from the end because each incremental update appends its own "startxref", and the
    // last one is in force.
    size_t at = bytes.rfind("startxref");
    if (at == std::string::npos) {
        return -1;
    }
    size_t i = at + 9;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i]))) {
        ++i;
    }
    long long value = 0;
    size_t digits = 0;
    // Stopping after 18 digits keeps the value below 10^18, which fits a long long. In
    // "startxref\n1234\n%%EOF" the line break is skipped and 1234 is read.
    for (; i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) && digits < 18; ++i, ++digits) {
        value = value * 10 + (bytes[i] - '0');
    }
    // An offset at or past the end of the file cannot be right and counts as unreadable, which
    // makes updatedFile write the whole file anew.
    return digits > 0 && value < static_cast<long long>(bytes.size()) ? value : -1;
}

std::string metadataObject(QPDFObjGen id, const std::string& packet)
{
    // The length is the packet's size in bytes and leaves out the line break before "endstream".
    // The packet is stored as it is, so the dictionary names no filter.
    return fmt::format("{} {} obj\n<< /Type /Metadata /Subtype /XML /Length {} >>\nstream\n", id.getObj(), id.getGen(),
                       packet.size()) +
           packet + "\nendstream\nendobj\n";
}

// Appends to bytes an incremental update that holds the objects of updates (id -> text from
// "obj" to "endobj"), an xref section for them and a trailer chained to the previous one.
void appendUpdate(std::string& bytes, QPDF& pdf, long long previousXref,
                  const std::map<QPDFObjGen, std::string>& updates)
{
    // A file that ends in "%%EOF" without a line break would otherwise run into the first appended
    // object.
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes += '\n';
    }
    std::map<QPDFObjGen, size_t> offsets;
    for (const auto& [id, text] : updates) {
        // The offset is taken before the text is appended, so it points at the object number that
        // starts the text.
        offsets[id] = bytes.size();
        bytes += text;
    }
    const size_t xrefAt = bytes.size();
    bytes += "xref\n";
    for (const auto& [id, offset] : offsets) {
        // Each object gets a subsection of its own, so the numbers need not be consecutive. An
        // entry must be exactly 20 bytes, which is why it ends in CR LF: object 12, generation 0,
        // at 3456 gives "12 1" and then "0000003456 00000 n".
        bytes += fmt::format("{} 1\n{:010} {:05} n\r\n", id.getObj(), offset, id.getGen());
    }
    QPDFObjectHandle trailer = pdf.getTrailer();
    long long size = trailer.getKey("/Size").isInteger() ? trailer.getKey("/Size").getIntValue() : 0;
    for (const auto& entry : offsets) {
        // /Size must be one more than the highest object number: with an old size of 40, a new
        // object 40 raises it to 41, while rewriting object 7 leaves it at 40.
        size = std::max<long long>(size, entry.first.getObj() + 1);
    }
    bytes += fmt::format("trailer\n<< /Size {} /Root {}", size, pdf.getRoot().unparse());
    // Readers start from the newest trailer, so these entries are repeated or they would be lost.
    for (const char* key : {"/Info", "/ID"}) {
        if (trailer.hasKey(key)) {
            bytes += fmt::format(" {} {}", key, trailer.getKey(key).unparse());
        }
    }
    // /Prev leads readers to the older xref section for every object that was not rewritten, and
    // startxref gives the position of the new "xref" keyword.
    bytes += fmt::format(" /Prev {} >>\nstartxref\n{}\n%%EOF\n", previousXref, xrefAt);
}

// The file with the new packet: the original bytes and an incremental update when the file was
// read without repair and is not linearized, else the whole file written anew by the library.
std::string updatedFile(QPDF& pdf, std::string_view bytes, const std::string& packet)
{
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    const long long previousXref = lastXrefOffset(bytes);
    // An update needs a sound previous xref to chain to and an indirect catalog that the trailer
    // can refer to by number. After a repair the offsets in the file do not match what the library
    // holds, so the update would build on a broken table.
    if (!pdf.anyWarnings() && !pdf.isLinearized() && previousXref >= 0 && root.isIndirect()) {
        std::map<QPDFObjGen, std::string> updates;
        // Reusing the object's number and generation replaces the old packet while the catalog's
        // reference stays valid, so one object is enough.
        if (metadata.isStream() && metadata.isIndirect()) {
            updates[metadata.getObjGen()] = metadataObject(metadata.getObjGen(), packet);
        } else {
            // Without a packet object to replace, two objects change: the new stream and the
            // catalog that must refer to it. The key is replaced first, so that the catalog text
            // made below holds the new reference.
            QPDFObjectHandle stream = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, packet));
            root.replaceKey("/Metadata", stream);
            updates[stream.getObjGen()] = metadataObject(stream.getObjGen(), packet);
            // unparseResolved writes the dictionary itself; unparse would give only a reference
            // such as "1 0 R".
            updates[root.getObjGen()] = fmt::format("{} {} obj\n{}\nendobj\n", root.getObjGen().getObj(),
                                                    root.getObjGen().getGen(), root.unparseResolved());
        }
        std::string out(bytes);
        appendUpdate(out, pdf, previousXref, updates);
        return out;
    }
    // The new stream starts without the type entries that mark it as XMP metadata, so they are set
    // by hand.
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, packet);
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", pdf.makeIndirectObject(stream));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Object streams and stream data are kept in the form they had, so the rewrite does not
    // recompress the rest of the file.
    writer.setObjectStreamMode(qpdf_o_preserve);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    // The writer hands over ownership of the buffer, which can be fetched only after write.
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// The outputs are null and 0 until the new file is complete, so a failure leaves nothing to free.
// On KivPdfOk the caller owns the bytes and releases them through the library table.
KivPdfStatus withMetadata(const char* path, const char* bytes, size_t size, const char* packet, size_t packetSize,
                          char** out, size_t* outSize, char* message, size_t messageSize)
{
    *out = nullptr;
    *outSize = 0;
    try {
        QPDF pdf;
        process(pdf, path, bytes, size);
        KivPdfText file = copyText(updatedFile(pdf, std::string_view(bytes, size), std::string(packet, packetSize)));
        *out = file.data;
        *outSize = file.size;
        return KivPdfOk;
    } catch (const std::bad_alloc&) {
        return KivPdfNoMemory;
    } catch (const std::exception& e) {
        kiv::sys::setModuleMessage(message, messageSize, e.what());
    }
    return KivPdfFailed;
}

// The functions are matched to the table's fields by position, so their order must follow the
// declaration of KivPdfLibrary.
const KivPdfLibrary kLibrary = {readFacts, freeFacts, checkWritable, withMetadata, kiv::sys::moduleFree};

} // namespace

// C linkage and default visibility keep the name findable when the module is loaded at run time.
// The table is static and is not to be freed.
extern "C" __attribute__((visibility("default"))) const KivPdfLibrary* kiv_pdf_library()
{
    return &kLibrary;
}
