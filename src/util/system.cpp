/*
 * Looks up facts about the running process (temporary directory, owner's login name, the
 * executable's directory), starts the desktop's opener for a file and lowers a thread's priority,
 * through POSIX and Linux calls. The functions share no state and need no order of calls. The
 * look-ups fall back to a default instead of reporting a failure, whereas openWithShell tells its
 * outcomes apart by number.
 */
#include "util/system.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kiv::sys {

std::string getTempDir()
{
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so dir has at least one character and back() below is
    // valid.
    std::string dir = (t && *t) ? t : "/tmp";
    if (dir.back() != '/') {
        dir.push_back('/');
    }
    return dir;
}

std::string getLoginUser(const std::string& defaultName)
{
    struct passwd pw
    {
    };
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
    // pw_name points into buf; the return copies it into a string before buf is freed.
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name &&
        *result->pw_name) {
        return result->pw_name;
    }
    return defaultName;
}

std::string getNetworkUser()
{
    return getLoginUser({});
}

namespace {

std::string findInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t b = 0;
    while (b <= p.size()) {
        size_t e = p.find(':', b);
        if (e == std::string::npos) {
            e = p.size();
        }
        std::string dir = p.substr(b, e - b);
        if (!dir.empty()) {
            std::string full = dir + "/" + program;
            if (::access(full.c_str(), X_OK) == 0) {
                return full;
            }
        }
        // For "a:b" the starts are 0 and 2; then b becomes 4, past the size 3, and the loop ends.
        b = e + 1;
    }
    return {};
}

} // namespace

int openWithShell(const std::string& fileName, const std::string& defaultDir)
{
    constexpr int kFileNotFound = 2;
    constexpr int kNoAssociation = 31;
    constexpr int kCannotStart = 8;
    struct stat st
    {
    };
    if (fileName.empty() || ::stat(fileName.c_str(), &st) != 0) {
        return kFileNotFound;
    }
    std::string opener = findInPath("xdg-open");
    if (opener.empty()) {
        return kNoAssociation;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory change is an action of the child, so the caller's own working directory stays
    // as it is.
    if (!defaultDir.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, defaultDir.c_str());
    }
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(fileName.c_str()), nullptr};
    pid_t pid = 0;
    int rc = ::posix_spawn(&pid, opener.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        return kCannotStart;
    }
    // Reap the opener when it ends so that no zombie is left behind.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 42;
}

std::string executableDir()
{
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return std::filesystem::current_path().string();
    }
    return p.parent_path().string();
}

void lowerThreadPriority(int steps)
{
    const auto tid = static_cast<id_t>(::gettid());
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure from it.
    errno = 0;
    int now = ::getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0) {
        return;
    }
    ::setpriority(PRIO_PROCESS, tid, std::min(now + steps, 19));
}

} // namespace kiv::sys
