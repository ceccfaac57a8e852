#include "population/listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv::population {

namespace {

struct DirEntry
{
    std::string name;
    FileFacts facts;
};

bool isHiddenName(const char* name)
{
    return name[0] == '.' || std::strcmp(name, "lost+found") == 0;
}

std::string joinPath(const std::string& dir, const char* name)
{
    std::string p;
    p.reserve(dir.size() + std::strlen(name) + 1);
    p = dir;
    if (p.empty() || p.back() != '/') {
        p += '/';
    }
    p += name;
    return p;
}

class Walker
{
  public:
    Walker(const ListOptions& options, Listing& out)
        : m_options(options), m_out(out), m_maskAll(options.mask == "*.*" || options.mask == "*")
    {
    }

    void walk(const std::string& dir, bool followDirLink)
    {
        std::vector<DirEntry> entries;
        if (!readDirectory(dir, followDirLink, entries)) {
            return;
        }
        if (m_options.recurse) {
            for (const auto& e : entries) {
                if (e.facts.isFolder) {
                    m_out.entries.push_back(e.facts);
                    walk(e.facts.path, false);
                }
            }
        }
        for (auto& e : entries) {
            if (m_maskAll || matchesMask(e.name, m_options.mask)) {
                m_out.entries.push_back(std::move(e.facts));
            }
        }
    }

  private:
    void problem(const std::string& path, const char* what, int err)
    {
        m_out.problems.push_back({path, fmt::format("{} {}: {}", what, path, std::strerror(err))});
    }

    // Problems met while reading one directory, reported in name order like the entries.
    void sortProblemsFrom(size_t first)
    {
        std::sort(m_out.problems.begin() + static_cast<std::ptrdiff_t>(first), m_out.problems.end(),
                  [](const ListingProblem& a, const ListingProblem& b) { return a.path < b.path; });
    }

    // Reads and stats every entry of dir, sorted by name. One directory descriptor is open at a
    // time, whatever the depth of the tree.
    bool readDirectory(const std::string& dir, bool followDirLink, std::vector<DirEntry>& entries)
    {
        int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followDirLink ? 0 : O_NOFOLLOW);
        int fd = ::open(dir.c_str(), flags);
        if (fd < 0) {
            if (errno != ENOENT || followDirLink) {
                problem(dir, "Cannot read folder", errno);
            }
            return false;
        }
        size_t firstProblem = m_out.problems.size();
        DIR* d = ::fdopendir(fd);
        if (!d) {
            int err = errno;
            ::close(fd);
            problem(dir, "Cannot read folder", err);
            return false;
        }
        for (;;) {
            errno = 0;
            const dirent* de = ::readdir(d);
            if (!de) {
                if (errno != 0) {
                    problem(dir, "Cannot read folder", errno);
                }
                break;
            }
            const char* name = de->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
                continue;
            }
            if (!m_options.includeHidden && isHiddenName(name)) {
                continue;
            }
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    problem(joinPath(dir, name), "Cannot read", errno);
                }
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                // A link to a file is listed as that file; a link to a folder is not followed.
                if (::fstatat(fd, name, &st, 0) != 0) {
                    problem(joinPath(dir, name), "Cannot read", errno);
                    continue;
                }
                if (!S_ISREG(st.st_mode)) {
                    continue;
                }
            } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
                continue;
            }
            DirEntry e;
            e.name = name;
            e.facts.path = joinPath(dir, name);
            e.facts.isFolder = S_ISDIR(st.st_mode);
            e.facts.size = e.facts.isFolder ? 0 : static_cast<int64_t>(st.st_size);
            e.facts.date = DateTime::fromTimeT(st.st_mtim.tv_sec);
            entries.push_back(std::move(e));
        }
        ::closedir(d);
        sortProblemsFrom(firstProblem);
        std::sort(entries.begin(), entries.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        return true;
    }

    const ListOptions& m_options;
    Listing& m_out;
    bool m_maskAll;
};

} // namespace

bool matchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*") {
        return true;
    }
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

Listing listFiles(const std::string& startDir, const ListOptions& options)
{
    Listing out;
    std::string dir = startDir;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    Walker(options, out).walk(dir, true);
    return out;
}

} // namespace kiv::population
