#pragma once

// File and folder helpers. Paths are file-system paths with "/".

#include "util/datetime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kiv::files {

// Asked before a destructive operation; returns true to go on.
using ConfirmFn = std::function<bool(const std::string& question)>;

// Copies fileName to destName; when destName names an existing directory, the file keeps
// its name inside it. Reads to the end of the file, checks every write, keeps user.*
// extended attributes, and removes a partial target on failure. Throws kiv::Error:
// "Cannot open file <source>", "Cannot create file <target>", "Cannot write file <target>: <cause>"
// (errno's text, e.g. "No space left on device"), or "Cannot copy a file onto itself: <target>";
// errno is that of the failed call. Returns the target path.
std::string copyFileTo(const std::string& fileName, const std::string& destName);

// Size in bytes of a regular file, -1 when there is no such file.
int64_t fileSizeOf(const std::string& fileName);

enum FileAttr : unsigned {
    ReadOnly = 1,  // the file cannot be written by this process
    Hidden = 2,    // the name starts with "."
    Directory = 16 // the path is a directory
};
// True when the file exists and has every attribute of attrs.
bool hasFileAttr(const std::string& fileName, unsigned attrs);

// Modification time of a file or folder in whole seconds (a trailing "/" is ignored);
// the zero DateTime when nothing is found.
DateTime folderDate(const std::string& path);

// Moves a file or folder to the freedesktop Trash of its file system. Returns false when no
// Trash can take it (the caller may then offer to delete permanently); throws kiv::Error
// when the path does not exist.
bool moveToTrash(const std::string& path);

// Deletes a folder with everything in it. An empty path returns false at once. With a
// confirm function the user is asked first; declining aborts and returns true. The folder goes
// to the Trash; where there is none, confirm is asked "Delete permanently?" (no confirm
// function: deleted permanently). Returns true when the operation was aborted, false when the
// folder is gone. Throws kiv::Error when it cannot be deleted.
bool deleteFolderTree(const std::string& path, const ConfirmFn& confirm = {});

} // namespace kiv::files
