#include "population/extraction.h"

#include "population/skip_rules.h"
#include "population/summary_info.h"
#include "util/strings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::population {

namespace {

// A file shorter than the compound document signature cannot be one.
constexpr off_t kSignatureSize = 8;

bool hasCompoundSignature(int fd)
{
    static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    unsigned char head[8];
    return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
           std::memcmp(head, kSignature, sizeof head) == 0;
}

void applyXmp(const std::string& path, DocumentMetadata& m)
{
    PdfValues pdf;
    DublinCoreValues dc;
    m.xmp = readPdfXmp(path, pdf, dc);
    if (!dc.title.empty()) {
        m.title = dc.title;
    }
    if (!dc.subject.empty()) {
        m.subject = dc.subject;
    }
    if (!pdf.keywords.empty()) {
        m.keywords = pdf.keywords;
    }
    if (!dc.creator.empty()) {
        m.author = dc.creator;
    }
    m.publisher = dc.publisher;
}

void takeSummary(SummaryInfo&& summary, DocumentMetadata& m)
{
    m.title = std::move(summary.title);
    m.author = std::move(summary.author);
    m.subject = std::move(summary.subject);
    m.comments = std::move(summary.comments);
    m.keywords = std::move(summary.keywords);
    m.pageCount = summary.pageCount;
}

} // namespace

DocumentMetadata extractDocumentMetadata(const std::string& path, bool retrieveXmp)
{
    DocumentMetadata m;
    takeSummary(readSummaryInfo(path), m);
    if (retrieveXmp && str::sameTextStr(fileExtension(path), ".pdf")) {
        applyXmp(path, m);
    }
    return m;
}

ExtractOutcome extractForRecord(const std::string& path, bool retrieveXmp, int64_t listedSize)
{
    ExtractOutcome out;
    auto failed = [&](int err) {
        if (err == ENOENT || err == ENOTDIR) {
            out.read = FileRead::Vanished;
        } else {
            out.read = FileRead::Unreadable;
            out.message = fmt::format("Cannot read file {}: {}", path, std::strerror(err));
        }
        return out;
    };
    const bool pdfXmp = retrieveXmp && str::sameTextStr(fileExtension(path), ".pdf");
    if (listedSize >= 0 && listedSize < kSignatureSize && !pdfXmp) {
        // Too short to be a compound document: only the extended attributes can hold anything.
        SummaryInfo summary;
        if (int err = readAttributeSummary(path, -1, summary)) {
            return failed(err);
        }
        takeSummary(std::move(summary), out.metadata);
        return out;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return failed(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        out.read = FileRead::Vanished;
        return out;
    }
    bool compound = st.st_size >= kSignatureSize && hasCompoundSignature(fd);
    if (!compound) {
        SummaryInfo summary;
        int err = readAttributeSummary(path, fd, summary);
        ::close(fd);
        if (err) {
            return failed(err);
        }
        takeSummary(std::move(summary), out.metadata);
    } else {
        ::close(fd);
    }
    try {
        if (compound) {
            takeSummary(readSummaryInfo(path), out.metadata);
        }
        if (pdfXmp) {
            applyXmp(path, out.metadata);
        }
    } catch (const std::exception& e) {
        out.read = FileRead::Unreadable;
        out.message = e.what();
    }
    return out;
}

} // namespace kiv::population
