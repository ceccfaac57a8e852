// Catalogue-wide locks: a lock file for a catalogue file, a server session lock for a catalogue
// on a server.

#include "catalogue/catalogue_lock.h"

#include "catalogue/pg_store.h"
#include "util/error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <sys/file.h>
#include <unistd.h>

namespace kiv::catalogue {
namespace {

class FileLock final : public CatalogueLock
{
  public:
    explicit FileLock(int fd) : m_fd(fd) {}
    ~FileLock() override { ::close(m_fd); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int m_fd;
};

class ServerLock final : public CatalogueLock
{
  public:
    explicit ServerLock(std::unique_ptr<PgStore> store) : m_store(std::move(store)) {}

  private:
    std::unique_ptr<PgStore> m_store; // the lock lives as long as this connection
};

// The first line of an open file, at most a short one.
std::string readHead(int fd)
{
    char buf[512];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    const std::string text = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    return text.substr(0, text.find('\n'));
}

std::unique_ptr<CatalogueLock> takeFileLock(const std::string& dir, const std::string& name,
                                            const std::string& holderText, std::string* heldBy)
{
    const std::string path = (std::filesystem::path(dir) / (name + ".lock")).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    if (fd < 0) {
        throw Error(fmt::format("Cannot open the lock file {}: {}", path, std::strerror(errno)));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *heldBy = readHead(fd);
        ::close(fd);
        return nullptr;
    }
    // Who holds the lock only improves the next taker's message: a failed write is no failure.
    const std::string text = holderText + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] ssize_t n = ::pwrite(fd, text.data(), text.size(), 0);
    }
    return std::make_unique<FileLock>(fd);
}

} // namespace

std::unique_ptr<CatalogueLock> takeCatalogueLock(const CatalogueLocation& location, const std::string& name,
                                                 const std::string& holderText, std::string* heldBy)
{
    heldBy->clear();
    if (!location.onServer()) {
        return takeFileLock(location.directory, name, holderText, heldBy);
    }
    // The lock needs no users table: the connection opens without the table password.
    auto store = PgStore::open(location.server, {}, location.directory);
    if (auto holder = store->tryHoldLock(name, holderText)) {
        *heldBy = *holder;
        return nullptr;
    }
    return std::make_unique<ServerLock>(std::move(store));
}

} // namespace kiv::catalogue
