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

ExtractOutcome extractForRecord(const std::string& path, bool retrieveXmp, int64_t listedSize, int dirFd)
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
    const bool mayBeCompound = hasCompoundExtension(path) && (listedSize < 0 || listedSize >= kCompoundHeaderSize);
    if (!mayBeCompound && !pdfXmp) {
        // Not a compound document by its name, or too short to be one: only the extended
        // attributes can hold anything, and they are read without opening the file.
        SummaryInfo summary;
        const size_t slash = path.rfind('/');
        const int err = dirFd >= 0 && slash != std::string::npos
                            ? readAttributeSummaryAt(dirFd, path.c_str() + slash + 1, path, summary)
                            : readAttributeSummary(path, -1, summary);
        if (err) {
            return failed(err);
        }
        takeSummary(std::move(summary), out.metadata);
        return out;
    }
    // Opened without waiting and without taking a terminal, in case the entry was replaced by a
    // FIFO or a device since it was listed.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return failed(errno);
    }
    out.contentRead = true;
    int64_t size = listedSize;
    // The PDF reader opens the file again by name and would wait on a FIFO: then it is checked.
    if (size < 0 || pdfXmp) {
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            out.read = FileRead::Vanished;
            return out;
        }
        size = st.st_size;
    }
    // With the listed size the file is not stat'ed again: a file that is no longer a regular
    // one shows when its signature is read (a folder or a FIFO cannot be read at an offset).
    errno = 0;
    bool compound = mayBeCompound && isCompoundDocument(fd, size);
    if (!compound && (errno == EISDIR || errno == ESPIPE)) {
        ::close(fd);
        out.read = FileRead::Vanished;
        return out;
    }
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
    if (compound) {
        try {
            takeSummary(readSummaryInfo(path), out.metadata);
        } catch (const std::exception& e) {
            out.problem = e.what(); // damaged: the record goes without summary information
        }
    }
    try {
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
