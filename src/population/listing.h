#pragma once

// Listing of folder trees for population, import and update.
//
// listFiles walks a folder the way the catalogue expects it: a directory's whole sub-tree comes
// before its own entries, and (with recursion) every folder appears twice, once before its
// sub-tree and once among its parent's entries. Entries are sorted by name (byte order) in every
// directory so that runs are deterministic.

#include "util/datetime.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiv::population {

// One listed file or folder, from a single stat of the entry.
struct FileFacts
{
    std::string path;      // full path with "/" between names; a folder has no trailing "/"
    int64_t size = 0;      // size in bytes; 0 for a folder
    DateTime date;         // modification time, local time, whole seconds
    bool isFolder = false; // true for a directory
};

// An entry or directory that could not be read. It is left out and the walk goes on.
struct ListingProblem
{
    std::string path;
    std::string message; // text for the user, e.g. "Cannot read folder /a/b: Permission denied"
};

struct ListOptions
{
    // Pattern for the entries of each directory (after the sub-folders): "*" and "?" wildcards,
    // letter case ignored. "*.*" takes every name, with or without a period.
    std::string mask = "*.*";
    bool recurse = true;
    // The IncludeHiddenFiles setting: when false, names beginning with "." and "lost+found" are
    // left out together with everything below them.
    bool includeHidden = false;
    // Read the sub-folders of a folder ahead on worker threads. Worth it when the caller waits
    // for the listing; a listing that runs beside other work is better read on its one thread.
    bool readAhead = true;
};

struct Listing
{
    std::vector<FileFacts> entries;
    std::vector<ListingProblem> problems;
};

// Lists startDir (a trailing "/" is optional). Symbolic links to files are listed with the size
// and date of their target; symbolic links to folders are not followed and not listed, so a tree
// with link loops or links leading outside it is walked once. Sockets, pipes and devices are
// left out. A directory that cannot be opened, and a link that cannot be resolved, go into
// problems; the walk goes on. Entries that vanish while the tree is walked are left out
// silently. With recursion, folders are read ahead on worker threads; the result does not depend
// on them. Never throws for file-system errors (only std::bad_alloc).
Listing listFiles(const std::string& startDir, const ListOptions& options = {});

// Receives a listing in order, piece by piece, while the tree is walked: the next entries and
// the problems met since the last piece. Returns false to end the walk early.
using ListingSink = std::function<bool(std::vector<FileFacts>&& entries, std::vector<ListingProblem>&& problems)>;

// listFiles in pieces: sink gets the entries in the order of the Listing above, in pieces of a
// few hundred, as soon as they are known. Returns false when the sink ended the walk.
bool listFiles(const std::string& startDir, const ListOptions& options, const ListingSink& sink);

// True when name matches mask in the way listFiles applies it ("*.*" matches every name).
bool matchesMask(const std::string& name, const std::string& mask);

} // namespace kiv::population
