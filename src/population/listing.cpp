/*
 * Reads a folder tree and passes its files and folders on in a fixed order. listFiles reads the
 * start folder and hands it to a Walker, whose walk goes down each sub-folder before adding the
 * folder's own entries. Entries and problems gather in the Walker until flush gives them to the
 * sink, and a false from the sink sets m_stopped, which ends the recursion. Worker threads only
 * run readDirectory; ordering and sink calls stay on the calling thread. The overload returning a
 * Listing is a sink that joins the pieces.
 */
#include "population/listing.h"

#include "population/work_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <fnmatch.h>
#include <future>
#include <memory>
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
    // The start folder "/" already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
    if (p.empty() || p.back() != '/') {
        p += '/';
    }
    p += name;
    return p;
}

// The entries of one directory, read and stat'ed, sorted by name.
struct DirectoryRead
{
    // False only when the folder could not be opened; a read that fails midway keeps the entries
    // it got, with a problem added.
    bool ok = false;
    std::vector<DirEntry> entries;
    std::vector<ListingProblem> problems; // sorted by path
};

void addProblem(std::vector<ListingProblem>& problems, const std::string& path, const char* what, int err)
{
    problems.push_back({path, fmt::format("{} {}: {}", what, path, std::strerror(err))});
}

// Reads and stats every entry of dir, sorted by name. Uses one directory descriptor.
DirectoryRead readDirectory(const std::string& dir, bool followDirLink, bool includeHidden)
{
    DirectoryRead out;
    // A sub-folder replaced by a link after it was stat'ed fails to open here; just the start
    // folder may itself be a link.
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followDirLink ? 0 : O_NOFOLLOW);
    int fd = ::open(dir.c_str(), flags);
    if (fd < 0) {
        // A sub-folder that is missing now vanished after its parent was read, which is no
        // problem; a missing start folder is one.
        if (errno != ENOENT || followDirLink) {
            addProblem(out.problems, dir, "Cannot read folder", errno);
        }
        return out;
    }
    // getdents64 straight on the descriptor: fdopendir and readdir would add an fcntl and an fstat
    // per folder, which count on trees of many small folders.
    alignas(8) char buffer[32768];
    for (;;) {
        ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0) {
                addProblem(out.problems, dir, "Cannot read folder", errno);
            }
            break;
        }
        for (ssize_t offset = 0; offset < got;) {
            const auto* de = reinterpret_cast<const struct dirent64*>(buffer + offset);
            // Records vary in length, and the step is taken before the continues below, which
            // would otherwise repeat the same record for ever.
            offset += de->d_reclen;
            const char* name = de->d_name;
            // Skipped even with includeHidden, since walking into them would never end; "..a" is
            // an ordinary name and passes.
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
                continue;
            }
            if (!includeHidden && isHiddenName(name)) {
                continue;
            }
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT) {
                    addProblem(out.problems, joinPath(dir, name), "Cannot read", errno);
                }
                continue;
            }
            if (S_ISLNK(st.st_mode)) {
                // A link to a file is listed as that file; a link to a folder is not followed.
                if (::fstatat(fd, name, &st, 0) != 0) {
                    // Unlike an entry that vanished, a link whose target is missing is reported.
                    addProblem(out.problems, joinPath(dir, name), "Cannot read", errno);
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
            out.entries.push_back(std::move(e));
        }
    }
    ::close(fd);
    std::sort(out.problems.begin(), out.problems.end(),
              [](const ListingProblem& a, const ListingProblem& b) { return a.path < b.path; });
    // The kernel promises no order, and walk relies on this one for repeatable output.
    std::sort(out.entries.begin(), out.entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    out.ok = true;
    return out;
}

// Walks the tree in the listing's order. With recursion, the sub-folders of each folder are read
// ahead on worker threads (reading a folder is mostly waiting for the file system); the order of
// entries and problems does not depend on them. Entries go to the sink in pieces.
class Walker
{
  public:
    Walker(const ListOptions& options, const ListingSink& sink)
        : m_options(options), m_sink(sink), m_maskAll(options.mask == "*.*" || options.mask == "*")
    {
    }

    // False when the sink ended the walk.
    bool run(DirectoryRead read)
    {
        walk(std::move(read));
        return flush() && !m_stopped;
    }

  private:
    // A piece holds this many entries at most.
    static constexpr size_t kPiece = 512;

    void add(FileFacts&& facts)
    {
        m_entries.push_back(std::move(facts));
        if (m_entries.size() >= kPiece) {
            flush();
        }
    }

    bool flush()
    {
        if (m_stopped) {
            return false;
        }
        if (m_entries.empty() && m_problems.empty()) {
            return true;
        }
        // Swapped out before the call, so the sink may keep the vectors and the members start
        // empty for the next piece.
        std::vector<FileFacts> entries;
        std::vector<ListingProblem> problems;
        entries.swap(m_entries);
        problems.swap(m_problems);
        m_entries.reserve(kPiece);
        if (!m_sink(std::move(entries), std::move(problems))) {
            m_stopped = true;
        }
        return !m_stopped;
    }

    // For /a holding folder b (with file x) and file c, a recursive walk that takes every name
    // adds /a/b, /a/b/x, /a/b, /a/c.
    void walk(DirectoryRead read)
    {
        if (m_stopped) {
            return;
        }
        m_problems.insert(m_problems.end(), std::make_move_iterator(read.problems.begin()),
                          std::make_move_iterator(read.problems.end()));
        if (!read.ok) {
            return;
        }
        std::vector<DirEntry>& entries = read.entries;
        if (m_options.recurse && !m_options.readAhead) {
            for (const auto& e : entries) {
                if (e.facts.isFolder) {
                    // Copied, because the last loop moves the same facts out.
                    add(FileFacts(e.facts));
                    walk(readDirectory(e.facts.path, false, m_options.includeHidden));
                    if (m_stopped) {
                        return;
                    }
                }
            }
        } else if (m_options.recurse) {
            std::vector<std::future<DirectoryRead>> ahead;
            for (const auto& e : entries) {
                if (e.facts.isFolder) {
                    // The job holds its own copies and never waits for another job, so jobs cannot
                    // block each other in the pool.
                    ahead.push_back(pool().submit([path = e.facts.path, hidden = m_options.includeHidden] {
                        return readDirectory(path, false, hidden);
                    }));
                }
            }
            size_t next = 0;
            for (const auto& e : entries) {
                if (e.facts.isFolder) {
                    add(FileFacts(e.facts));
                    // Futures were pushed in the order of the folder entries, so next pairs each
                    // folder with its read; get() waits when that read is unfinished.
                    walk(ahead[next++].get());
                    if (m_stopped) {
                        return;
                    }
                }
            }
        }
        for (auto& e : entries) {
            // The mask filters this list but not the descent: with "*.pdf" a folder "old" is added
            // once, before its sub-tree, and its PDF files are still found.
            if (m_maskAll || matchesMask(e.name, m_options.mask)) {
                add(std::move(e.facts));
            }
        }
    }

    WorkPool& pool()
    {
        // One pool serves all levels and is made at the first sub-folder read ahead, so a listing
        // without sub-folders creates none.
        if (!m_pool) {
            m_pool = std::make_unique<WorkPool>();
        }
        return *m_pool;
    }

    // References: options and sink must outlive the Walker.
    const ListOptions& m_options;
    const ListingSink& m_sink;
    bool m_maskAll;
    bool m_stopped = false;
    std::vector<FileFacts> m_entries;
    std::vector<ListingProblem> m_problems;
    std::unique_ptr<WorkPool> m_pool;
};

std::string withoutTrailingSlashes(std::string dir)
{
    // "/a//" becomes "/a", while the size test keeps "/" from becoming empty.
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    return dir;
}

} // namespace

bool matchesMask(const std::string& name, const std::string& mask)
{
    // fnmatch would want a period for "*.*" and so miss "README".
    if (mask == "*.*" || mask == "*") {
        return true;
    }
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool listFiles(const std::string& startDir, const ListOptions& options, const ListingSink& sink)
{
    std::string dir = withoutTrailingSlashes(startDir);
    return Walker(options, sink).run(readDirectory(dir, true, options.includeHidden));
}

Listing listFiles(const std::string& startDir, const ListOptions& options)
{
    Listing out;
    listFiles(startDir, options, [&out](std::vector<FileFacts>&& entries, std::vector<ListingProblem>&& problems) {
        if (out.entries.empty()) {
            out.entries = std::move(entries);
        } else {
            out.entries.insert(out.entries.end(), std::make_move_iterator(entries.begin()),
                               std::make_move_iterator(entries.end()));
        }
        out.problems.insert(out.problems.end(), std::make_move_iterator(problems.begin()),
                            std::make_move_iterator(problems.end()));
        // Never ends the walk, so the bool result of the call can be ignored.
        return true;
    });
    return out;
}

} // namespace kiv::population
