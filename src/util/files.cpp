/*
 * File operations on top of POSIX calls: copying, asking for size, attributes and date, and
 * deleting by way of the Trash. A copy is built under a temporary name and renamed when complete.
 * Moving to the Trash picks a directory on the file's own device, reserves a name through an info
 * file and then renames the file into place. Deleting a folder tries that first and removes
 * permanently only if the Trash cannot be used. Queries report failure through their return value,
 * while copying throws kiv::Error.
 */
#include "util/files.h"

#include "util/error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kiv::files {

namespace {

// Owns a file descriptor and closes it on every way out of a scope, exceptions included. A
// negative value means it owns nothing. Copying is disabled, as two owners would close the same
// descriptor twice.
class Fd
{
  public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

std::string stripTrailingSlash(std::string p)
{
    // The root "/" keeps its slash. Elsewhere a trailing slash would make lstat follow a link to a
    // folder and would leave filename() empty.
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    return p;
}

// Copies the extended attributes of the "user." namespace as far as possible. Failures are passed
// over, so they never make the copy itself fail.
void copyUserXattrs(int from, int to)
{
    // A call with size 0 only asks for the length; the list of names is fetched by the second
    // call.
    ssize_t len = ::flistxattr(from, nullptr, 0);
    if (len <= 0) {
        return;
    }
    std::vector<char> names(static_cast<size_t>(len));
    len = ::flistxattr(from, names.data(), names.size());
    if (len <= 0) {
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(len);) {
        const char* name = names.data() + i;
        // The names follow one another, each ended by a zero byte.
        i += std::strlen(name) + 1;
        if (std::strncmp(name, "user.", 5) != 0) {
            continue;
        }
        ssize_t vlen = ::fgetxattr(from, name, nullptr, 0);
        if (vlen < 0) {
            continue;
        }
        // The extra byte keeps the buffer size above zero for an empty value, since size 0 would
        // again only ask for the length.
        std::vector<char> value(static_cast<size_t>(vlen) + 1);
        vlen = ::fgetxattr(from, name, value.data(), value.size());
        if (vlen >= 0) {
            ::fsetxattr(to, name, value.data(), static_cast<size_t>(vlen), 0);
        }
    }
}

// write may take only part of the data, so the loop goes on with the remainder. On false, errno
// still holds the cause for the caller's message.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string percentEncodePath(const std::string& path)
{
    std::string out;
    // The path is encoded byte by byte, and unsigned char keeps bytes above 127 positive: a blank
    // becomes %20 and a UTF-8 "é" becomes %C3%A9. Slashes stay, so the path keeps its structure.
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

// The mount point of the file system holding path.
fs::path topDirOf(const fs::path& path, dev_t dev)
{
    fs::path cur = path;
    while (cur.has_parent_path() && cur.parent_path() != cur) {
        struct stat st
        {
        };
        // The climb ends where the parent is on another device. With a drive mounted at /mnt/usb,
        // /mnt/usb/a/b.jpg leads to /mnt/usb.
        if (::stat(cur.parent_path().c_str(), &st) != 0 || st.st_dev != dev) {
            break;
        }
        cur = cur.parent_path();
    }
    return cur;
}

bool ensureDir(const fs::path& p, mode_t mode)
{
    std::error_code ec;
    fs::create_directories(p, ec);
    // The result is judged by what exists now, not by ec, so a directory that was already there is
    // fine too.
    if (!fs::is_directory(p, ec)) {
        return false;
    }
    ::chmod(p.c_str(), mode);
    return ::access(p.c_str(), W_OK) == 0;
}

// Finds the Trash directory for a file on device dev; empty when none can be used.
fs::path trashDirFor(const fs::path& absPath, dev_t dev, fs::path& topDir)
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path dataHome = (xdg && *xdg) ? fs::path(xdg) : (home && *home ? fs::path(home) / ".local/share" : fs::path());
    if (!dataHome.empty()) {
        std::error_code ec;
        fs::create_directories(dataHome, ec);
        struct stat st
        {
        };
        // The Trash in the home directory serves only files on its own device, because a rename
        // cannot cross file systems. An empty topDir tells the caller to record absolute paths.
        if (::stat(dataHome.c_str(), &st) == 0 && st.st_dev == dev) {
            topDir.clear();
            return dataHome / "Trash";
        }
    }
    topDir = topDirOf(absPath, dev);
    uid_t uid = ::getuid();
    fs::path shared = topDir / ".Trash";
    struct stat st
    {
    };
    // The shared .Trash must be a real directory with the sticky bit set; lstat makes a symbolic
    // link fail this test. Otherwise the user's own .Trash-<uid> in the same top directory is
    // used.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        fs::path own = shared / std::to_string(uid);
        if (ensureDir(own, 0700)) {
            return own;
        }
    }
    fs::path own = topDir / (".Trash-" + std::to_string(uid));
    if (::lstat(own.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        return {};
    }
    return own;
}

} // namespace

std::string copyFileTo(const std::string& fileName, const std::string& destName)
{
    std::error_code ec;
    fs::path dest = fs::absolute(fs::path(destName), ec);
    if (ec) {
        dest = destName;
    }
    // When an existing folder is given, the file keeps its name inside it.
    if (fs::is_directory(dest, ec)) {
        dest /= fs::path(fileName).filename();
    }
    std::string target = dest.string();

    Fd in(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat srcSt
    {
    };
    if (in.get() < 0 || ::fstat(in.get(), &srcSt) != 0 || !S_ISREG(srcSt.st_mode)) {
        throw Error(fmt::format("Cannot open file {}", fileName));
    }
    struct stat dstSt
    {
    };
    bool destExists = ::stat(target.c_str(), &dstSt) == 0;
    // Device and inode are compared instead of names, so links to the same file are recognised as
    // well.
    if (destExists && dstSt.st_dev == srcSt.st_dev && dstSt.st_ino == srcSt.st_ino) {
        throw Error(fmt::format("Cannot copy a file onto itself: {}", target));
    }
    if (destExists && (!S_ISREG(dstSt.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        throw Error(fmt::format("Cannot create file {}", target));
    }

    // Write beside the target and rename over it at the end, so that a failed copy leaves
    // neither a partial file nor a damaged earlier target.
    std::string tmpl = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the X characters in place and therefore needs a writable, zero-terminated
    // buffer.
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    Fd out(::mkostemp(tmpName.data(), O_CLOEXEC));
    if (out.get() < 0) {
        throw Error(fmt::format("Cannot create file {}", target));
    }
    // errno is kept across the removal of the partial file, so callers can still name the cause.
    auto fail = [&](const std::string& message) {
        int err = errno;
        ::unlink(tmpName.data());
        errno = err;
        throw Error(message);
    };
    ::fchmod(out.get(), (srcSt.st_mode & 0777) | S_IRUSR | S_IWUSR);

    std::vector<char> buf(1 << 16);
    while (true) {
        ssize_t n = ::read(in.get(), buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(fmt::format("Cannot read file {}", fileName));
        }
        if (n == 0) {
            break;
        }
        if (!writeAll(out.get(), buf.data(), static_cast<size_t>(n))) {
            fail(fmt::format("Cannot write file {}: {}", target, std::strerror(errno)));
        }
    }
    copyUserXattrs(in.get(), out.get());
    // close can report a write error that came late, so it is called and checked before the
    // rename. release() keeps the destructor from closing the descriptor again.
    if (::close(out.release()) != 0) {
        fail(fmt::format("Cannot write file {}: {}", target, std::strerror(errno)));
    }
    if (::rename(tmpName.data(), target.c_str()) != 0) {
        fail(fmt::format("Cannot create file {}", target));
    }
    return target;
}

int64_t fileSizeOf(const std::string& fileName)
{
    struct stat st
    {
    };
    // -1 stands for a missing file and for anything that is not a regular file, so 0 means an
    // empty file.
    if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool hasFileAttr(const std::string& fileName, unsigned attrs)
{
    struct stat st
    {
    };
    std::string p = stripTrailingSlash(fileName);
    if (::stat(p.c_str(), &st) != 0) {
        return false;
    }
    // Each requested attribute must hold; with attrs 0 the answer is merely whether the path
    // exists. ReadOnly means that this process may not write, and Hidden that the name begins with
    // a dot.
    if ((attrs & Directory) && !S_ISDIR(st.st_mode)) {
        return false;
    }
    if ((attrs & ReadOnly) && ::access(p.c_str(), W_OK) == 0) {
        return false;
    }
    if ((attrs & Hidden) && fs::path(p).filename().string().rfind('.', 0) != 0) {
        return false;
    }
    return true;
}

DateTime folderDate(const std::string& path)
{
    std::string p = stripTrailingSlash(path);
    struct stat st
    {
    };
    // The "no date" value is returned when the path is empty or cannot be examined.
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        return DateTime{};
    }
    return DateTime::fromTimeT(st.st_mtim.tv_sec);
}

// Returns true once the file is in the Trash and false if no Trash can be used, which leaves the
// choice of another way to the caller. A missing path or another failure of the final rename
// throws.
bool moveToTrash(const std::string& path)
{
    std::error_code ec;
    fs::path abs = fs::absolute(fs::path(stripTrailingSlash(path)), ec).lexically_normal();
    struct stat st
    {
    };
    // lstat looks at a symbolic link itself, so the link is moved and not its target.
    if (ec || ::lstat(abs.c_str(), &st) != 0) {
        throw Error(fmt::format("Cannot find {}", path));
    }
    fs::path topDir;
    fs::path trash = trashDirFor(abs, st.st_dev, topDir);
    if (trash.empty() || !ensureDir(trash / "files", 0700) || !ensureDir(trash / "info", 0700)) {
        return false;
    }
    struct stat tst
    {
    };
    // The "files" folder may itself lie on another device than its parent, which would make the
    // rename fail.
    if (::stat((trash / "files").c_str(), &tst) != 0 || tst.st_dev != st.st_dev) {
        return false;
    }
    ::chmod(trash.c_str(), 0700);

    // Reserve a unique name by creating its info file exclusively.
    std::string base = abs.filename().string();
    std::string name;
    fs::path infoPath;
    int infoFd = -1;
    for (int n = 1; n < 10000 && infoFd < 0; ++n) {
        name = n == 1 ? base : fmt::format("{}.{}", base, n);
        infoPath = trash / "info" / (name + ".trashinfo");
        // O_EXCL lets only one process create a given info file. If "photo.jpg" is taken,
        // "photo.jpg.2" follows, up to 9999; an error other than an existing file ends the search.
        infoFd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (infoFd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (infoFd < 0) {
        return false;
    }
    Fd info(infoFd);
    // In a Trash on the file's own drive the path is recorded relative to its top directory.
    std::string shownPath = topDir.empty() ? abs.string() : abs.lexically_relative(topDir).string();
    std::string text = fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n", percentEncodePath(shownPath),
                                   formatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", DateTime::now(), Locale::iso()));
    if (!writeAll(info.get(), text.data(), text.size())) {
        ::unlink(infoPath.c_str());
        return false;
    }
    fs::path target = trash / "files" / name;
    if (::rename(abs.c_str(), target.c_str()) != 0) {
        // errno is saved before unlink can change it. The info file is removed, as it would
        // describe a file that never arrived.
        int err = errno;
        ::unlink(infoPath.c_str());
        if (err == EXDEV) {
            return false;
        }
        throw Error(fmt::format("Cannot move {} to the Trash: {}", path, std::strerror(err)));
    }
    return true;
}

// Returns true only if the user declined, false otherwise, also for an empty path. Without a
// confirm function no question is asked.
bool deleteFolderTree(const std::string& path, const ConfirmFn& confirm)
{
    if (path.empty()) {
        return false;
    }
    std::string p = stripTrailingSlash(path);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    if (!fs::exists(fs::symlink_status(p, ec))) {
        throw Error(fmt::format("Cannot find folder {}", p));
    }
    if (confirm && !confirm(fmt::format("Delete the folder \"{}\" and everything in it?", p))) {
        return true;
    }
    if (moveToTrash(p)) {
        return false;
    }
    // Deleting for good needs a second consent, because the first question did not say that the
    // Trash is unavailable.
    if (confirm && !confirm("Delete permanently?")) {
        return true;
    }
    fs::remove_all(p, ec);
    if (ec) {
        throw Error(fmt::format("Cannot delete folder {}: {}", p, ec.message()));
    }
    return false;
}

} // namespace kiv::files
