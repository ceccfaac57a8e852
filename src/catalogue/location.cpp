/*
 * Chooses the catalogue directory, prepares it for use, and tells whether a path lies on a network
 * file system. Resolving only computes an absolute path and creates nothing; ensureCatalogueDir is
 * the step that makes the directory and checks access. The network test goes by the statfs type
 * and reads the mount table only for FUSE, whose one type number covers local and remote file
 * systems alike. PrivateDir ties a temporary directory to the lifetime of an object.
 */
#include "catalogue/location.h"

#include "catalogue/catalogue.h"
#include "util/error.h"
#include "util/system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kiv::catalogue {

namespace {

std::string cleanDir(const std::string& dir)
{
    std::string d = fs::absolute(dir).lexically_normal().string();
    // Normalising keeps a trailing slash, so "/data/kiv/" is cut to "/data/kiv" here; the size
    // test leaves "/" itself alone.
    while (d.size() > 1 && d.back() == '/') {
        d.pop_back();
    }
    return d;
}

// The file system type of the mount holding path, from /proc/self/mounts (longest mount point
// that is a prefix of path).
std::string mountType(const std::string& path)
{
    std::ifstream in("/proc/self/mounts");
    std::string line;
    std::string best;
    std::string bestType;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string dev, mnt, type;
        ls >> dev >> mnt >> type;
        if (mnt.empty()) {
            continue;
        }
        // The character after the prefix must be a slash, or a mount at "/mnt/a" would claim
        // "/mnt/ab".
        bool under = path == mnt || mnt == "/" || (path.compare(0, mnt.size(), mnt) == 0 && path[mnt.size()] == '/');
        // With equal lengths the later line wins, since a later mount on the same point covers the
        // earlier one.
        if (under && mnt.size() >= best.size()) {
            best = mnt;
            bestType = type;
        }
    }
    return bestType;
}

} // namespace

// The first source that applies wins: option, WYNKIV_HOME, the program's directory if it already
// holds a catalogue, XDG_DATA_HOME if absolute, then HOME, with "/tmp" in its place when unset or
// empty.
std::string resolveCatalogueDir(const std::string& option)
{
    if (!option.empty()) {
        return cleanDir(option);
    }
    if (const char* home = std::getenv("WYNKIV_HOME"); home && *home) {
        return cleanDir(home);
    }
    std::string exeDir = sys::executableDir();
    if (!exeDir.empty() && Catalogue::exists(exeDir)) {
        return cleanDir(exeDir);
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && xdg[0] == '/') {
        return cleanDir(std::string(xdg) + "/wynkiv");
    }
    const char* home = std::getenv("HOME");
    return cleanDir(std::string(home && *home ? home : "/tmp") + "/.local/share/wynkiv");
}

bool isNetworkFileSystem(const std::string& pathIn)
{
    fs::path p = fs::absolute(pathIn);
    std::error_code ec;
    // statfs fails on a path that does not exist yet, so climb to the nearest existing ancestor.
    while (!fs::exists(p, ec) && p.has_parent_path() && p != p.parent_path()) {
        p = p.parent_path();
    }
    struct statfs st
    {
    };
    if (statfs(p.c_str(), &st) != 0) {
        return false;
    }
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x5346414FUL: // AFS
    case 0x00C36400UL: // Ceph
    case 0x01021997UL: // 9p
    case 0x73757245UL: // Coda
        return true;
    case 0x65735546UL: { // FUSE: network only for the known network file systems
        // Links are resolved first because the mount table is matched by path text.
        std::string type = mountType(fs::weakly_canonical(p, ec).string());
        for (const char* t : {"fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.davfs", "fuse.gvfsd-fuse",
                              "fuse.glusterfs", "fuse.curlftpfs"}) {
            if (type == t) {
                return true;
            }
        }
        return false;
    }
    default:
        return false;
    }
}

void ensureCatalogueDir(const std::string& dir)
{
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            throw Error(fmt::format("Cannot create the catalogue directory {}: {}", dir, ec.message()));
        }
        // The catalogue is readable by the owner's group at most.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec, ec);
    } else if (!fs::is_directory(dir, ec)) {
        throw Error(fmt::format("Cannot use {} as the catalogue directory: it is not a directory", dir));
    }
    // Creating files in a directory takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        throw Error(fmt::format("Cannot write to the catalogue directory {}: {}", dir, std::strerror(errno)));
    }
}

PrivateDir::PrivateDir()
{
    std::string tmpl = sys::getTempDir() + "kiv" + std::to_string(::getpid()) + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy.
    // When it fails, m_path stays empty and the destructor removes nothing.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) {
        m_path = buf.data();
    }
}

PrivateDir::~PrivateDir()
{
    if (!m_path.empty()) {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
}

} // namespace kiv::catalogue
