/*
 * Takes and holds an exclusive flock on the catalogue's lock file for the lifetime of a RobotLock.
 * The constructor opens the file, tries the lock and only then writes the process id and host
 * name. When the lock is refused, the text already there is read to name the holder in the
 * exception.
 */
#include "robot/robot_lock.h"

#include "util/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <sstream>
#include <sys/file.h>
#include <unistd.h>

namespace kiv::robot {

namespace {

std::string hostName()
{
    // Zero-filled and passed one byte short, so the name stays terminated even when it is cut off.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return "?";
    }
    return host;
}

// The text of an open file, at most a short line.
std::string readHead(int fd)
{
    char buf[512];
    ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

} // namespace

std::string lockHolder(const std::string& lockText)
{
    std::istringstream in(lockText);
    long pid = 0;
    std::string host;
    // "4711 alpha" gives "pid 4711 on alpha"; an empty text, a missing host or an id of 0 gives
    // the unknown form.
    if (!(in >> pid >> host) || pid <= 0) {
        return "pid ? on ?";
    }
    return fmt::format("pid {} on {}", pid, host);
}

RobotLock::RobotLock(const std::string& catalogueDir)
{
    const std::string path = (std::filesystem::path(catalogueDir) / kLockFile).string();
    // Opened without O_TRUNC, because the file may hold the text of a running robot. O_CLOEXEC
    // keeps the descriptor, and with it the lock, out of programs this process starts.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (m_fd < 0) {
        throw Error(fmt::format("Cannot open the robot's lock file {}: {}", path, std::strerror(errno)));
    }
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Read before the descriptor is closed. The close is done here because the destructor does
        // not run when a constructor throws.
        std::string holder = lockHolder(readHead(m_fd));
        ::close(m_fd);
        m_fd = -1;
        throw Error(fmt::format("Another robot is already working on this catalogue ({}).", holder));
    }
    std::string text = fmt::format("{} {}\n", static_cast<long>(::getpid()), hostName());
    // Who holds the lock only improves the second robot's message: a failed write is no failure.
    if (::ftruncate(m_fd, 0) == 0) {
        // The file was emptied first, so a shorter text leaves no remains of a longer one.
        [[maybe_unused]] ssize_t n = ::pwrite(m_fd, text.data(), text.size(), 0);
    }
}

RobotLock::~RobotLock()
{
    // Closing the descriptor is what gives up the lock.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

} // namespace kiv::robot
