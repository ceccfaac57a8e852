#include "population/pdf_xmp_writer.h"

#include "util/error.h"
#include "util/scope_exit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <map>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::population {

namespace {

// True when a field of the tree below fields (through /Kids) is a signature field with a value.
bool hasSignedField(QPDFObjectHandle fields, std::set<QPDFObjGen>& seen, int depth = 0)
{
    if (!fields.isArray() || depth > 32) {
        return false;
    }
    for (QPDFObjectHandle field : fields.aitems()) {
        if (!field.isDictionary() || (field.isIndirect() && !seen.insert(field.getObjGen()).second)) {
            continue;
        }
        QPDFObjectHandle type = field.getKey("/FT");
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
    if (flags.isInteger() && flags.getIntValue() != 0) {
        return true;
    }
    std::set<QPDFObjGen> seen;
    return hasSignedField(form.getKey("/Fields"), seen);
}

// Opens the file's bytes with the library; refuses encrypted and signed files.
void openForWriting(QPDF& pdf, const std::string& path, const std::string& bytes)
{
    pdf.setSuppressWarnings(true);
    try {
        pdf.processMemoryFile(path.c_str(), bytes.data(), bytes.size());
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password) {
            throw Error(fmt::format("{} is encrypted: its metadata cannot be written", path));
        }
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, e.getMessageDetail()));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, e.what()));
    }
    if (pdf.isEncrypted()) {
        throw Error(fmt::format("{} is encrypted: its metadata cannot be written", path));
    }
    if (isSigned(pdf)) {
        throw Error(fmt::format("{} is signed: writing would break its signature", path));
    }
}

// The offset after the last "startxref" of the file, or -1 when it cannot be read.
long long lastXrefOffset(const std::string& bytes)
{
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
    for (; i < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[i])) && digits < 18; ++i, ++digits) {
        value = value * 10 + (bytes[i] - '0');
    }
    return digits > 0 && value < static_cast<long long>(bytes.size()) ? value : -1;
}

std::string metadataObject(QPDFObjGen id, const std::string& packet)
{
    return fmt::format("{} {} obj\n<< /Type /Metadata /Subtype /XML /Length {} >>\nstream\n", id.getObj(), id.getGen(),
                       packet.size()) +
           packet + "\nendstream\nendobj\n";
}

// Appends to bytes an incremental update that holds the objects of updates (id -> text from
// "obj" to "endobj"), an xref section for them and a trailer chained to the previous one.
void appendUpdate(std::string& bytes, QPDF& pdf, long long previousXref,
                  const std::map<QPDFObjGen, std::string>& updates)
{
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        bytes += '\n';
    }
    std::map<QPDFObjGen, size_t> offsets;
    for (const auto& [id, text] : updates) {
        offsets[id] = bytes.size();
        bytes += text;
    }
    const size_t xrefAt = bytes.size();
    bytes += "xref\n";
    for (const auto& [id, offset] : offsets) {
        bytes += fmt::format("{} 1\n{:010} {:05} n\r\n", id.getObj(), offset, id.getGen());
    }
    QPDFObjectHandle trailer = pdf.getTrailer();
    long long size = trailer.getKey("/Size").isInteger() ? trailer.getKey("/Size").getIntValue() : 0;
    for (const auto& entry : offsets) {
        size = std::max<long long>(size, entry.first.getObj() + 1);
    }
    bytes += fmt::format("trailer\n<< /Size {} /Root {}", size, pdf.getRoot().unparse());
    for (const char* key : {"/Info", "/ID"}) {
        if (trailer.hasKey(key)) {
            bytes += fmt::format(" {} {}", key, trailer.getKey(key).unparse());
        }
    }
    bytes += fmt::format(" /Prev {} >>\nstartxref\n{}\n%%EOF\n", previousXref, xrefAt);
}

// The file with the new packet: the original bytes and an incremental update when the file was
// read without repair and is not linearized, else the whole file written anew by the library.
std::string updatedFile(QPDF& pdf, const std::string& bytes, const std::string& packet)
{
    QPDFObjectHandle root = pdf.getRoot();
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    const long long previousXref = lastXrefOffset(bytes);
    if (!pdf.anyWarnings() && !pdf.isLinearized() && previousXref >= 0 && root.isIndirect()) {
        std::map<QPDFObjGen, std::string> updates;
        if (metadata.isStream() && metadata.isIndirect()) {
            updates[metadata.getObjGen()] = metadataObject(metadata.getObjGen(), packet);
        } else {
            QPDFObjectHandle stream = pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, packet));
            root.replaceKey("/Metadata", stream);
            updates[stream.getObjGen()] = metadataObject(stream.getObjGen(), packet);
            updates[root.getObjGen()] = fmt::format("{} {} obj\n{}\nendobj\n", root.getObjGen().getObj(),
                                                    root.getObjGen().getGen(), root.unparseResolved());
        }
        std::string out = bytes;
        appendUpdate(out, pdf, previousXref, updates);
        return out;
    }
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, packet);
    stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
    root.replaceKey("/Metadata", pdf.makeIndirectObject(stream));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_preserve);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    std::unique_ptr<Buffer> buffer(writer.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            throw Error(std::strerror(n < 0 ? errno : EIO));
        }
        done += static_cast<size_t>(n);
    }
}

// Writes bytes to a new file beside path with path's permissions, flushes it and renames it over
// path. On failure the temporary file is removed and path untouched. Throws kiv::Error with the
// system's reason.
void replaceFile(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        throw Error(std::strerror(errno));
    }
    fs::path target(path);
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string temp = (dir / ("." + target.filename().string() + ".kiv-XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw Error(std::strerror(errno));
    }
    bool renamed = false;
    ScopeExit cleanUp([&] {
        if (fd >= 0) {
            ::close(fd);
        }
        if (!renamed) {
            ::unlink(temp.c_str());
        }
    });
    writeAll(fd, bytes);
    if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fsync(fd) != 0) {
        throw Error(std::strerror(errno));
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        throw Error(std::strerror(errno));
    }
    renamed = true;
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

} // namespace

void writePdfXmp(const std::string& path, std::string_view cataloguePacket, const ReviewAttributes& review,
                 const PdfLimits& limits)
{
    auto failure = [&path](const std::string& reason) {
        return Error(fmt::format("Cannot write the XMP metadata of {}: {}", path, reason));
    };
    try {
        mergeExtendedPacket({}, cataloguePacket, review); // refuses a bad packet before anything is read
    } catch (const Error& e) {
        throw failure(e.what());
    }
    const std::string bytes = readPdfFileBytes(path);
    QPDF pdf;
    openForWriting(pdf, path, bytes);
    PdfInfo info = readPdfInfo(path, limits);
    if (info.xmpTooLarge) {
        throw failure(xmpTooLargeMessage(path, limits));
    }
    std::string packet;
    std::string file;
    try {
        packet = mergeExtendedPacket(info.xmpPacket, cataloguePacket, review);
        file = updatedFile(pdf, bytes, packet);
        replaceFile(path, file);
    } catch (const Error& e) {
        throw failure(e.what());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw failure(e.what());
    }
}

} // namespace kiv::population
