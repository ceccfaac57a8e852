#pragma once

// Extended attributes of a file named relative to an open directory (listxattrat and getxattrat,
// Linux 6.13 and later; the C library has no wrappers for them yet). Looking up one name below
// an open directory costs much less than walking a whole path, which counts when the attributes
// of every file of a large tree are read.

#include <cstddef>
#include <sys/types.h>

namespace kiv::sys {

// True when the kernel has the directory-relative attribute calls; asked once per process.
bool xattrAtCallsWork();

// listxattr for the file name below the open directory dirFd (symbolic links followed).
// Returns the length of the list, or -1 with errno set. Only when xattrAtCallsWork().
ssize_t listXattrAt(int dirFd, const char* name, char* list, size_t size);

// getxattr of attribute attr for the file name below the open directory dirFd (symbolic links
// followed). Returns the length of the value, or -1 with errno set. Only when xattrAtCallsWork().
ssize_t getXattrAt(int dirFd, const char* name, const char* attr, void* value, size_t size);

} // namespace kiv::sys
