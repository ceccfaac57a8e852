#pragma once

// A scratch folder tree and an in-memory catalogue for the population tests.

#include "catalogue/catalogue.h"
#include "catalogue/drive_maps.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace kivtest {

namespace fs = std::filesystem;

inline const std::string kFixtures = std::string(KIV_FIXTURES) + "/population/";

class TreeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kivpop-XXXXXX";
        m_tmp = ::mkdtemp(tmpl);
        m_root = m_tmp / "root";
        fs::create_directories(m_root);
        fs::create_directories(m_tmp / "xdg");
        // Deleted files go to a Trash inside the scratch folder.
        ::setenv("XDG_DATA_HOME", (m_tmp / "xdg").c_str(), 1);
        cat = kiv::catalogue::Catalogue::openInMemory();
        cat->insertDriveMap({"D", m_root.string(), {}});
    }

    void TearDown() override
    {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(m_tmp, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(m_tmp, ec);
    }

    // Writes a file below the root (folders made as needed); returns its path.
    std::string file(const std::string& rel, const std::string& content = "x")
    {
        fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // Copies a fixture file below the root.
    std::string fixture(const std::string& name, const std::string& rel)
    {
        fs::path p = m_root / rel;
        fs::create_directories(p.parent_path());
        fs::copy_file(kFixtures + name, p, fs::copy_options::overwrite_existing);
        return p.string();
    }

    std::string dir(const std::string& rel)
    {
        fs::create_directories(m_root / rel);
        return (m_root / rel).string();
    }

    // Sets the modification time of a path below the root (or an absolute path).
    static void setTime(const std::string& path, std::time_t t)
    {
        struct utimbuf times
        {
            t, t
        };
        ::utime(path.c_str(), &times);
    }

    std::string path(const std::string& rel) const { return (m_root / rel).string(); }
    std::string root() const { return m_root.string(); }
    fs::path tmp() const { return m_tmp; }

    std::unique_ptr<kiv::catalogue::Catalogue> cat;

  private:
    fs::path m_tmp;
    fs::path m_root;
};

// Runs fn in a child process as an unprivileged user (permissions do not stop root) and
// returns what it returned; "skipped" when there is no such user to run as.
inline std::string runAsNobody(const std::function<std::string()>& fn)
{
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) {
            return "skipped";
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0 && (::setgid(gid) != 0 || ::setuid(uid) != 0)) {
            ::_exit(2);
        }
        std::string out;
        try {
            out = fn();
        } catch (const std::exception& e) {
            out = std::string("error: ") + e.what();
        }
        ssize_t n = ::write(fds[1], out.data(), out.size());
        ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        got.append(buf, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "child failed: " + got;
    }
    return got;
}

// A document record with its key only.
inline kiv::catalogue::DocumentRecord bareDoc(const std::string& driveMap, const std::string& parent,
                                              const std::string& folder, const std::string& name)
{
    kiv::catalogue::DocumentRecord r;
    r.driveMap = driveMap;
    r.parentFolders = parent;
    r.folder = folder;
    r.fileName = name;
    return r;
}

inline kiv::catalogue::DocumentKey docKey(const std::string& parent, const std::string& folder, const std::string& name)
{
    return {"D", parent, folder, name};
}

} // namespace kivtest
