/*
 * Wraps SQLite's default VFS: the default's structure is copied and only its opening of files is
 * replaced, so path-level calls such as delete run the default's own functions. Each opened file
 * gets the method table defined here, whose functions find the real file behind the header and
 * pass the call on to it. Writes, truncations and syncs ask the fault hook first, and mapping a
 * shared-memory region also allocates its blocks. Registration sets the pointer to the wrapped
 * VFS, so it must come before the first open.
 */
#include "catalogue/vfs.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kiv::catalogue::detail {

namespace {

constexpr const char* kVfsName = "kiv";

// The function itself has no lock. The flag beside it keeps the usual case, no hook, down to one
// relaxed load per call.
std::function<int(IoCall, const char*)> g_fault;
std::atomic<bool> g_faulty{false};

sqlite3_vfs* g_real = nullptr; // the default VFS the catalogue's wraps
// Static because SQLite keeps the pointer it is given at registration.
sqlite3_vfs g_vfs;

// A file of the catalogue's VFS: the real file follows this header in the same allocation.
struct File
{
    // Must stay the first member: SQLite knows the file only as a sqlite3_file*, and the casts
    // here rely on both having the same address.
    sqlite3_file base;
    sqlite3_file* real;
    const char* path; // SQLite keeps the name alive while the file is open; null for temporary files
};

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

// Gives the hook's result code, where SQLITE_OK (0) means that the caller goes on to the real
// file. A temporary file's null path reaches the hook as an empty string, so the hook may build a
// std::string from it.
int injected(sqlite3_file* f, IoCall call)
{
    if (!g_faulty.load(std::memory_order_relaxed)) {
        return SQLITE_OK;
    }
    const char* path = reinterpret_cast<File*>(f)->path;
    return g_fault(call, path ? path : "");
}

int xClose(sqlite3_file* f)
{
    return real(f)->pMethods->xClose(real(f));
}

int xRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}

int xWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    if (int rc = injected(f, IoCall::Write)) {
        return rc;
    }
    return real(f)->pMethods->xWrite(real(f), buf, amount, offset);
}

int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    if (int rc = injected(f, IoCall::Truncate)) {
        return rc;
    }
    return real(f)->pMethods->xTruncate(real(f), size);
}

int xSync(sqlite3_file* f, int flags)
{
    if (int rc = injected(f, IoCall::Sync)) {
        return rc;
    }
    return real(f)->pMethods->xSync(real(f), flags);
}

int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}

int xLock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}

int xUnlock(sqlite3_file* f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}

int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}

int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}

int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}

int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    int rc = real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
    // SQLite may report success with a null region when it asks without extending and the region
    // does not exist yet; there is nothing to allocate then.
    if (rc != SQLITE_OK || !*out) {
        return rc;
    }
    // Allocates the region's blocks now: a hole left in it would end the process with SIGBUS on
    // the first store when the disk is full. Kernels without the advice (EINVAL) keep the old way.
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(const_cast<void*>(*out));
    // madvise needs a page-aligned start, and a region can begin inside a page when pages are
    // large. With 64 KB pages and a 32 KB region at 0x18000, the start moves down to 0x10000 and
    // the length grows by 0x8000 to 64 KB, which still ends where the region ends.
    const uintptr_t aligned = start & ~(page - 1);
    if (::madvise(reinterpret_cast<void*>(aligned), static_cast<size_t>(size) + (start - aligned),
                  MADV_POPULATE_WRITE) != 0 &&
        (errno == EFAULT || errno == ENOMEM)) {
        *out = nullptr;
        return SQLITE_FULL;
    }
    return SQLITE_OK;
}

int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}

void xShmBarrier(sqlite3_file* f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}

int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}

int xFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}

int xUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p)
{
    return real(f)->pMethods->xUnfetch(real(f), offset, p);
}

// Filled by position, so the order must stay that of sqlite3_io_methods. Version 3 tells SQLite
// that the shared-memory and fetch methods are present.
const sqlite3_io_methods kMethods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose after a failed open if the methods are set, so they start out null.
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->path = name;
    // The default's open gets its own structure and the memory behind our header, so it works as
    // if SQLite had called it directly.
    int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // Only a real file with methods must be closed (also after a failed open); ours follow it.
    if (file->real->pMethods) {
        file->base.pMethods = &kMethods;
    }
    return rc;
}

} // namespace

const char* catalogueVfs()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        g_real = sqlite3_vfs_find(nullptr);
        g_vfs = *g_real;
        g_vfs.iVersion = g_real->iVersion;
        // SQLite allocates this many bytes for each file. On a 64-bit system the header takes 24,
        // so a default that asks for 120 gives 144.
        g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_real->szOsFile;
        g_vfs.zName = kVfsName;
        g_vfs.pNext = nullptr;
        g_vfs.xOpen = xOpen;
        // The 0 leaves the default VFS as it was: a connection uses this one only by naming it.
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return kVfsName;
}

void setIoFault(std::function<int(IoCall, const char*)> fault)
{
    // The flag goes down before the function is replaced and up again only for a non-empty one, so
    // a call that starts in between skips the hook.
    g_faulty.store(false);
    g_fault = std::move(fault);
    g_faulty.store(static_cast<bool>(g_fault));
}

} // namespace kiv::catalogue::detail
