/*
 * Reads a PDF from disk, has the PDF module parse it, and turns its XMP packet into Dublin Core
 * and keyword values. readPdfXmp runs the whole path: readPdfInfo passes the bytes of a small
 * file, or else the path, to the module and copies the facts out, then readXmpPacket cleans,
 * parses and queries the packet. File problems travel as kiv::Error up to readPdfXmp, which turns
 * them into an XmpStatus. readPdfFileBytes stands apart and returns a file's bytes without calling
 * the module.
 */
#include "population/pdf_metadata.h"

#include "population/pdf_library.h"
#include "population/xmp_xml.h"
#include "util/error.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kiv::population {

using xmp::hasDeclaration;
using xmp::looksLikeXmp;
using xmp::namespaceDeclarations;
using xmp::nodeText;
using xmp::parseXmlSafely;
using xmp::readKeywords;
using xmp::XmlDocPtr;
using xmp::XPath;

namespace {

// Empty values add nothing, so the list gets no empty quotes or stray separators. With "Ann" in
// the list, the value Bob gives "Ann";"Bob".
void appendQuoted(std::string& list, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    if (!list.empty()) {
        list += ';';
    }
    list += '"';
    list += value;
    list += '"';
}

// A dc:creator item as one text: the name, then "=role" for each role.
std::string creatorValue(const xmlNode* item)
{
    xmp::CreatorParts parts = xmp::creatorParts(item);
    std::string value = parts.name;
    for (const std::string& role : parts.roles) {
        value += "=" + role;
    }
    return value;
}

// Decodes UTF-16 whose byte order mark the caller has cut off. A single byte left at the end is
// dropped by the loop condition. Unpaired surrogates become blanks, since they have no valid UTF-8
// form.
std::string utf16ToUtf8(std::string_view s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size());
    auto unit = [&](size_t i) -> unsigned {
        auto b0 = static_cast<unsigned char>(s[i]);
        auto b1 = static_cast<unsigned char>(s[i + 1]);
        return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
        unsigned cp = unit(i);
        // The unit after a high surrogate is read only if both its bytes exist, hence i + 3. At
        // the end of the text a high surrogate falls to the branch below.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < s.size()) {
            unsigned lo = unit(i + 2);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // passes the low half, which would otherwise be read as a lone surrogate.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                i += 2;
            } else {
                cp = ' ';
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = ' ';
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Length of the valid UTF-8 sequence starting at s[i], 0 when there is none.
size_t utf8SequenceLength(std::string_view s, size_t i)
{
    auto c = static_cast<unsigned char>(s[i]);
    size_t len;
    unsigned cp;
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // C0 and C1 are not accepted as first bytes because they could only start overlong forms
        // of ASCII; F5 and above would exceed 0x10FFFF.
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // The first byte alone does not rule out overlong forms: E0 80 AF decodes to 0x2F, below
    // 0x800, and is refused. Two-byte forms need no test, as C2 already gives at least 0x80.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        return 0;
    }
    return len;
}

} // namespace

namespace {

// The packet as UTF-8 text: UTF-16 with a byte order mark decoded, control characters and bytes
// that are not valid UTF-8 handled as cleanXmpText or xmlSafeXmpText say (xmlSafe picks which).
std::string cleanPacketText(std::string_view packet, bool xmlSafe)
{
    std::string utf16;
    // packet is pointed at the decoded string, so utf16 has to outlive the loop below. Without a
    // byte order mark the packet is taken as UTF-8.
    if (packet.size() >= 2 && static_cast<unsigned char>(packet[0]) == 0xFE &&
        static_cast<unsigned char>(packet[1]) == 0xFF) {
        utf16 = utf16ToUtf8(packet.substr(2), true);
        packet = utf16;
    } else if (packet.size() >= 2 && static_cast<unsigned char>(packet[0]) == 0xFF &&
               static_cast<unsigned char>(packet[1]) == 0xFE) {
        utf16 = utf16ToUtf8(packet.substr(2), false);
        packet = utf16;
    }
    std::string out;
    out.reserve(packet.size());
    for (size_t i = 0; i < packet.size();) {
        auto c = static_cast<unsigned char>(packet[i]);
        // The control character tests come before the plain ASCII branch, which would copy these
        // characters. A tab shows the difference: kept when xmlSafe, a blank otherwise.
        if (xmlSafe && c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            ++i;
        } else if (!xmlSafe && (c == 15 || c == 18 || c == 19)) {
            ++i;
        } else if (!xmlSafe && c < 10) {
            out += ' ';
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (size_t len = utf8SequenceLength(packet, i)) {
            out.append(packet.substr(i, len));
            i += len;
        } else {
            // The scan resumes at the very next byte, so C3 41 gives a blank and then A.
            out += ' ';
            ++i;
        }
    }
    return out;
}

} // namespace

std::string cleanXmpText(std::string_view packet)
{
    return cleanPacketText(packet, false);
}

std::string xmlSafeXmpText(std::string_view packet)
{
    return cleanPacketText(packet, true);
}

// Every early return comes before pdf or dc is touched, which keeps them unchanged for each status
// but Read. Passing the same structs for several packets gathers their values.
XmpResult readXmpPacket(std::string_view packet, PdfValues& pdf, DublinCoreValues& dc)
{
    std::string text = cleanXmpText(packet);
    if (str::trimBlanks(text).empty()) {
        return {XmpStatus::NoPacket, {}};
    }
    std::string error;
    XmlDocPtr doc = parseXmlSafely(text, error);
    if (!doc) {
        return {XmpStatus::Malformed, error};
    }
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !looksLikeXmp(root)) {
        return {XmpStatus::NotXmp, "The metadata is not an XMP packet"};
    }
    auto decls = namespaceDeclarations(root);
    XPath xpath(doc.get(), decls);

    // Serves only as a sign that an rdf:Description exists; which one it ends up holding does not
    // matter.
    xmlNode* description = nullptr;
    if (hasDeclaration(decls, "rdf")) {
        for (xmlNode* node : xpath.select("//rdf:Description")) {
            readKeywords(node, pdf.keywords);
            description = node;
        }
    }
    if (description && hasDeclaration(decls, "dc")) {
        for (xmlNode* item : xpath.select("//dc:title//rdf:li")) {
            std::string v = nodeText(item);
            if (!v.empty()) {
                if (!dc.title.empty()) {
                    dc.title += ", ";
                }
                dc.title += v;
            }
        }
        for (xmlNode* item : xpath.select("//dc:creator//rdf:li")) {
            appendQuoted(dc.creator, creatorValue(item));
        }
        for (xmlNode* item : xpath.select("//dc:description//rdf:li")) {
            appendQuoted(dc.description, nodeText(item));
        }
        for (xmlNode* item : xpath.select("//dc:subject//rdf:li")) {
            appendQuoted(dc.subject, nodeText(item));
        }
        for (xmlNode* item : xpath.select("//dc:publisher//rdf:li")) {
            appendQuoted(dc.publisher, nodeText(item));
        }
    }
    return {XmpStatus::Read, {}};
}

namespace {

constexpr off_t kReadWholeUpTo = 8 << 20;
// Readers accept a PDF header anywhere in the first kilobyte (some writers put bytes before it).
constexpr size_t kHeaderWindow = 1024;

// Throws kiv::Error unless "%PDF-" lies within the first kHeaderWindow bytes of the open file:
// anything else would only cost the library a repair scan over the whole file.
void checkPdfHeader(int fd)
{
    char head[kHeaderWindow];
    // pread leaves the file position at 0, where the read loop of readSmallFile has to start. A
    // failed or empty read gives an empty view and ends in the same Error as a missing header.
    ssize_t n = ::pread(fd, head, sizeof head, 0);
    std::string_view start(head, n > 0 ? static_cast<size_t>(n) : 0);
    if (start.find("%PDF-") == std::string_view::npos) {
        throw Error("the file does not start like a PDF file");
    }
}

// Reads a regular file of at most kReadWholeUpTo bytes into content. False (content empty) for
// larger files and whatever cannot be read this way; the caller then lets the library read it.
// Throws kiv::Error for an entry that is not a regular file (a FIFO, a device, a folder) and for
// a file without a PDF header.
bool readSmallFile(const std::string& path, std::string& content)
{
    // Opened without waiting and without taking a terminal: a FIFO or a device named like a PDF
    // must not hold the reader (the library itself would wait on it forever).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // Not reported here: the library gets the path next, and its reason goes into the Error of
    // readPdfInfo.
    if (fd < 0) {
        return false;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (statted && !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error("not a regular file");
    }
    try {
        checkPdfHeader(fd);
    } catch (const Error&) {
        ::close(fd);
        throw;
    }
    bool ok = statted && st.st_size <= kReadWholeUpTo;
    if (ok) {
        content.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < content.size()) {
            ssize_t n = ::read(fd, content.data() + got, content.size() - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        content.resize(got);
    }
    ::close(fd);
    if (!ok) {
        content.clear();
    }
    return ok;
}

// Takes a text made by the PDF module.
std::string takeText(const KivPdfText& t)
{
    return t.data ? std::string(t.data, t.size) : std::string();
}

// "4 MB" for whole megabytes, else the number of bytes.
std::string byteSizeText(int64_t bytes)
{
    constexpr int64_t kMegabyte = 1 << 20;
    // The default limit of 4194304 gives "4 MB"; 1572864 is no whole number of megabytes and gives
    // "1572864 bytes".
    if (bytes >= kMegabyte && bytes % kMegabyte == 0) {
        return fmt::format("{} MB", bytes / kMegabyte);
    }
    return fmt::format("{} bytes", bytes);
}

// Reads exactly n digits at pos. A field that runs past the end or holds another character yields
// fallback as a whole: for "2024031", position 6, two digits and fallback 1, the result is 1.
int digitsAt(std::string_view s, size_t pos, size_t n, int fallback)
{
    if (pos + n > s.size()) {
        return fallback;
    }
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') {
            return fallback;
        }
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

} // namespace

// Only the year is required; a missing month or day counts as 1, a missing time part as 0.
// D:202403 gives 1 March 2024, 00:00:00. Ranges are left to isValid, and a refused date becomes
// zero as a whole.
DateTime parsePdfDate(std::string_view text)
{
    std::string_view s = text;
    if (s.substr(0, 2) == "D:") {
        s.remove_prefix(2);
    }
    int year = digitsAt(s, 0, 4, -1);
    if (year < 0) {
        return {};
    }
    DateTime d{year,
               digitsAt(s, 4, 2, 1),
               digitsAt(s, 6, 2, 1),
               digitsAt(s, 8, 2, 0),
               digitsAt(s, 10, 2, 0),
               digitsAt(s, 12, 2, 0),
               0};
    return d.isValid() ? d : DateTime{};
}

PdfInfo readPdfInfo(const std::string& path, const PdfLimits& limits)
{
    std::string content;
    bool whole = false;
    try {
        // Small files are read in one go: the library's own file reading seeks and reads in small
        // pieces, which costs several times the parsing itself.
        whole = readSmallFile(path, content);
    } catch (const Error& e) {
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, e.what()));
    }
    // Comes after the header check, so a file refused there does not load the module. An Error
    // from loading it passes through without the path prefix.
    const KivPdfLibrary& library = pdfLibrary();
    KivPdfFacts facts{};
    char reason[512] = "";
    // Null bytes tell the library to open path itself; content is empty then, so the size passed
    // is 0.
    KivPdfStatus status = library.readFacts(path.c_str(), whole ? content.data() : nullptr, content.size(),
                                            limits.maxXmpBytes, &facts, reason, sizeof reason);
    // Kept apart from Error, which readPdfXmp would report as an unreadable file.
    if (status == KivPdfNoMemory) {
        throw std::bad_alloc();
    }
    if (status != KivPdfOk) {
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, reason));
    }
    // Set up only after success, so the failure exits above do not free facts. From here it also
    // runs when a copy throws.
    ScopeExit freeFacts([&] { library.freeFacts(&facts); });
    PdfInfo info;
    info.xmpPacket = takeText(facts.xmp);
    info.xmpTooLarge = facts.xmpTooLarge != 0;
    info.pageCount = facts.pageCount;
    info.title = takeText(facts.title);
    info.author = takeText(facts.author);
    info.subject = takeText(facts.subject);
    info.keywords = takeText(facts.keywords);
    info.creator = takeText(facts.creator);
    info.producer = takeText(facts.producer);
    info.creationDate = parsePdfDate(takeText(facts.creationDate));
    info.modDate = parsePdfDate(takeText(facts.modDate));
    return info;
}

// Reads the file whole whatever its size. Unlike readSmallFile it treats a short read as an error,
// so a caller does not receive less than the size fstat gave.
std::string readPdfFileBytes(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, std::strerror(errno)));
    }
    ScopeExit closeFile([fd] { ::close(fd); });
    std::string content;
    try {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            throw Error("not a regular file");
        }
        checkPdfHeader(fd);
        content.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < content.size()) {
            ssize_t n = ::pread(fd, content.data() + got, content.size() - got, static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // Zero bytes before content is full means the file shrank. The catch below adds
                // the path to either reason.
                throw Error(n < 0 ? std::strerror(errno) : "the file became shorter while it was read");
            }
            got += static_cast<size_t>(n);
        }
    } catch (const Error& e) {
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, e.what()));
    }
    return content;
}

std::string xmpTooLargeMessage(const std::string& path, const PdfLimits& limits)
{
    return fmt::format("The XMP metadata of {} is not read: it is larger than {}", path,
                       byteSizeText(limits.maxXmpBytes));
}

XmpResult readPdfXmp(const std::string& path, PdfValues& pdf, DublinCoreValues& dc, const PdfLimits& limits)
{
    PdfInfo info;
    try {
        info = readPdfInfo(path, limits);
    } catch (const Error& e) {
        return {XmpStatus::Unreadable, e.what()};
    }
    // Tested first because the packet is empty in this case and readXmpPacket would report
    // NoPacket.
    if (info.xmpTooLarge) {
        return {XmpStatus::TooLarge, xmpTooLargeMessage(path, limits)};
    }
    return readXmpPacket(info.xmpPacket, pdf, dc);
}

} // namespace kiv::population
