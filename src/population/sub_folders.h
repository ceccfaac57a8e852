#pragma once

// The sub-folders of one folder as population sees them, for choosing a folder by name.

#include <string>
#include <vector>

namespace kiv::population {

// The names of dir's sub-directories in byte order, listed as population lists them: names
// beginning with "." and lost+found are left out unless includeHidden; symbolic links to
// directories are not taken. Empty when dir is not an absolute path or cannot be read. Never
// throws for file-system errors.
std::vector<std::string> subFolderNames(const std::string& dir, bool includeHidden);

} // namespace kiv::population
