#include "catalogue/settings_update.h"

#include "util/error.h"
#include "util/scope_exit.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

namespace kiv::catalogue {

namespace {

// Opens and locks "<path>.lock" exclusively; returns its descriptor (closing it releases the lock).
int lockSettings(const std::string& path)
{
    const std::string lockPath = path + ".lock";
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        throw Error(fmt::format("Cannot lock file {}: {}", path, std::strerror(errno)));
    }
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            const int err = errno;
            ::close(fd);
            throw Error(fmt::format("Cannot lock file {}: {}", path, std::strerror(err)));
        }
    }
    return fd;
}

} // namespace

SettingsFile updateSettingsFile(const std::string& path, const std::function<void(SettingsFile&)>& change)
{
    const int lock = lockSettings(path);
    ScopeExit unlock([lock] { ::close(lock); });
    SettingsFile file(path);
    file.load();
    const std::optional<std::string> password = file.value("General", "TablePassword");
    change(file);
    // A window that read the file before the users table was sealed under a new key must not
    // write its old copy back.
    if (password && !password->empty()) {
        file.setValue("General", "TablePassword", *password);
    }
    file.save();
    return file;
}

void withSettingsLock(const std::string& path, const std::function<void()>& work)
{
    const int lock = lockSettings(path);
    ScopeExit unlock([lock] { ::close(lock); });
    work();
}

} // namespace kiv::catalogue
