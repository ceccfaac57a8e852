/*
 * Puts a merged XMP packet into an existing PDF. writePdfXmp loads the file's bytes, lets the PDF
 * library refuse encrypted, signed or unreadable ones, merges the packets, has the library build
 * the complete new file in memory and swaps it in by rename, so the path keeps its old content
 * until that last step. Errors of checkWritable already name the path; updatedFile and replaceFile
 * throw a bare reason, which writePdfXmp wraps with it.
 */
#include "population/pdf_xmp_writer.h"

#include "population/pdf_library.h"
#include "util/error.h"
#include "util/scope_exit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::population {

namespace {

// Refuses to write the metadata of an encrypted or signed file and of one that does not parse.
void checkWritable(const KivPdfLibrary& library, const std::string& path, const std::string& bytes)
{
    char reason[512] = "";
    switch (library.checkWritable(path.c_str(), bytes.data(), bytes.size(), reason, sizeof reason)) {
    case KivPdfOk:
        return;
    case KivPdfEncrypted:
        throw Error(fmt::format("{} is encrypted: its metadata cannot be written", path));
    case KivPdfSigned:
        throw Error(fmt::format("{} is signed: writing would break its signature", path));
    case KivPdfNoMemory:
        throw std::bad_alloc();
    default:
        throw Error(fmt::format("Cannot read PDF file {}: {}", path, reason));
    }
}

// The whole new file with packet as its metadata. Throws kiv::Error with the library's reason.
std::string updatedFile(const KivPdfLibrary& library, const std::string& path, const std::string& bytes,
                        const std::string& packet)
{
    char reason[512] = "";
    char* out = nullptr;
    size_t size = 0;
    KivPdfStatus status = library.withMetadata(path.c_str(), bytes.data(), bytes.size(), packet.data(), packet.size(),
                                               &out, &size, reason, sizeof reason);
    if (status == KivPdfNoMemory) {
        throw std::bad_alloc();
    }
    if (status != KivPdfOk) {
        throw Error(reason);
    }
    // The buffer is the library's, so it goes back through freeBytes; the guard stands before the
    // copy because building the string can throw.
    ScopeExit freeOut([&] { library.freeBytes(out); });
    return std::string(out, size);
}

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked: if 60 of 100 go out, the next call sends 40 from
        // offset 60.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A return of 0 sets no errno, so EIO replaces what could be a stale value.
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
    // Same directory as the target, since rename cannot cross file systems. mkstemp fills in the
    // X's in place, so temp then holds the real name; for "a.pdf" it starts as
    // "./.a.pdf.kiv-XXXXXX".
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
    // mkstemp creates the file with mode 0600, hence the copied mode. The fsync must precede the
    // rename, or a crash could leave path naming incomplete data.
    if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fsync(fd) != 0) {
        throw Error(std::strerror(errno));
    }
    const int closed = ::close(fd);
    // Cleared even when close failed, so that cleanUp does not close the same number twice.
    fd = -1;
    if (closed != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        throw Error(std::strerror(errno));
    }
    renamed = true;
    // Flushing the directory makes the rename itself durable; a failure here is ignored because
    // the new file is already in place.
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
    const KivPdfLibrary& library = pdfLibrary();
    // Outside the try blocks so that its messages, complete already, are not wrapped a second
    // time.
    checkWritable(library, path, bytes);
    PdfInfo info = readPdfInfo(path, limits);
    if (info.xmpTooLarge) {
        throw failure(xmpTooLargeMessage(path, limits));
    }
    std::string packet;
    std::string file;
    try {
        packet = mergeExtendedPacket(info.xmpPacket, cataloguePacket, review);
        file = updatedFile(library, path, bytes, packet);
        replaceFile(path, file);
    } catch (const Error& e) {
        throw failure(e.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so without this handler the next one would turn
        // it into an Error.
        throw;
    } catch (const std::exception& e) {
        throw failure(e.what());
    }
}

} // namespace kiv::population
