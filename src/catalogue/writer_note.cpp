#include "catalogue/writer_note.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::catalogue {

namespace {

std::string notePath(const std::string& databaseFile)
{
    return databaseFile + "-writer";
}

// True when fd and path name the same file: a note removed by its writer between our open and
// our lock is not the one standing.
bool stillAtPath(int fd, const std::string& path)
{
    struct stat byFd;
    struct stat byPath;
    return ::fstat(fd, &byFd) == 0 && ::stat(path.c_str(), &byPath) == 0 && byFd.st_dev == byPath.st_dev &&
           byFd.st_ino == byPath.st_ino;
}

} // namespace

WriterNote::WriterNote(const std::string& databaseFile, const std::string& text)
{
    if (databaseFile.empty()) {
        return;
    }
    m_path = notePath(databaseFile);
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        return;
    }
    // Not waiting: another writer's standing note is left alone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillAtPath(fd, m_path)) {
        ::close(fd);
        return;
    }
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        ::unlink(m_path.c_str());
        ::close(fd);
        return;
    }
    m_fd = fd;
}

WriterNote::~WriterNote()
{
    if (m_fd < 0) {
        return;
    }
    // Removed while still locked, so that nobody takes a note being removed for a stale one to reuse.
    ::unlink(m_path.c_str());
    ::close(m_fd);
}

std::optional<std::string> readWriterNote(const std::string& databaseFile)
{
    if (databaseFile.empty()) {
        return std::nullopt;
    }
    int fd = ::open(notePath(databaseFile).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    // A lock we can take is one nobody holds: the note's writer is gone.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        std::string read;
        char buf[256];
        ssize_t n;
        while (read.size() < 4096 && (n = ::read(fd, buf, sizeof buf)) > 0) {
            read.append(buf, static_cast<size_t>(n));
        }
        if (!read.empty()) {
            text = std::move(read);
        }
    }
    ::close(fd);
    return text;
}

} // namespace kiv::catalogue
