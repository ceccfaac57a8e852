#pragma once

// Records for the search and report tests, addressed by a folder path written "DRIVE" (the
// drive map's root) or "DRIVE\A\B\C"; the test sets the fields it cares about and inserts them
// into a catalogue in memory (catalogue::Catalogue::openInMemory()).

#include "catalogue/catalogue.h"

#include <string>

namespace kiv::fixture {

inline catalogue::FolderRecord folderAt(const std::string& path)
{
    catalogue::FolderRecord f;
    size_t first = path.find('\\');
    f.driveMap = path.substr(0, first);
    if (first != std::string::npos) {
        std::string rest = path.substr(first + 1);
        size_t last = rest.rfind('\\');
        f.parentFolders = last == std::string::npos ? "" : rest.substr(0, last);
        f.folder = last == std::string::npos ? rest : rest.substr(last + 1);
    }
    return f;
}

inline catalogue::DocumentRecord documentAt(const std::string& path, const std::string& fileName)
{
    catalogue::FolderRecord f = folderAt(path);
    catalogue::DocumentRecord d;
    d.driveMap = f.driveMap;
    d.parentFolders = f.parentFolders;
    d.folder = f.folder;
    d.fileName = fileName;
    return d;
}

} // namespace kiv::fixture
