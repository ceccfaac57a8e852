#include "util/xattr_at.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kiv::sys {

namespace {

// The numbers are the same on every architecture that has the calls (the common system call
// table); elsewhere the calls count as missing.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetXattrAt = 464;
constexpr long kListXattrAt = 465;
#else
constexpr long kGetXattrAt = -1;
constexpr long kListXattrAt = -1;
#endif

// The kernel's struct xattr_args.
struct XattrArgs
{
    uint64_t value;
    uint32_t size;
    uint32_t flags;
};

} // namespace

bool xattrAtCallsWork()
{
    // A kernel without the calls answers ENOSYS; a sandbox that filters unknown calls may answer
    // EPERM: any failure on the root folder means the calls are not used.
    static const bool works = kListXattrAt >= 0 && ::syscall(kListXattrAt, AT_FDCWD, "/", 0, nullptr, 0) >= 0;
    return works;
}

ssize_t listXattrAt(int dirFd, const char* name, char* list, size_t size)
{
    return static_cast<ssize_t>(::syscall(kListXattrAt, dirFd, name, 0, list, size));
}

ssize_t getXattrAt(int dirFd, const char* name, const char* attr, void* value, size_t size)
{
    XattrArgs args{reinterpret_cast<uintptr_t>(value), static_cast<uint32_t>(size), 0};
    return static_cast<ssize_t>(::syscall(kGetXattrAt, dirFd, name, 0, attr, &args, sizeof args));
}

} // namespace kiv::sys
