#pragma once

// The VFS every catalogue connection opens with: SQLite's default (unix) one with two changes.
//
// The WAL index (kiv.db-shm) is a memory-mapped file that SQLite extends by writing one byte at
// the end of each 4 KB page. On a file system with smaller blocks the rest of the page stays a
// hole, and the first store into it through the mapping needs a new block: with the disk full
// the kernel kills the process with SIGBUS instead of returning an error. Each mapped region is
// therefore made writable up front (madvise MADV_POPULATE_WRITE), which allocates its blocks and
// reports a full disk as an error (SQLITE_FULL) while nothing has been touched yet.
//
// Tests can make writes, syncs and truncations fail (setIoFault) to see how the catalogue
// behaves when a disk fails or fills at any point of a run.

#include <functional>
#include <string>

namespace kiv::catalogue::detail {

// The name to pass to sqlite3_open_v2; registers the VFS on first use (thread-safe).
const char* catalogueVfs();

enum class IoCall { Write, Sync, Truncate };

// Test hook: fault is called before every write, sync and truncation of a file opened through
// the VFS with the call and the file's path; a non-zero SQLite result code is returned instead
// of doing the call. An empty function (the default) ends the faults. Set it only while no
// catalogue connection is in use.
void setIoFault(std::function<int(IoCall call, const char* path)> fault);

} // namespace kiv::catalogue::detail
