#pragma once

#include <string>
#include <vector>

namespace kiv::help {

// Help contexts of the windows; each has one page of the user guide.
enum Context : int {
    Contents = 1,
    DriveMaps = 5,
    Options = 6,
    FolderSearch = 8,
    DocumentStatus = 10,
    FolderTypes = 11,
    MetadataDefinition = 12,
    DocumentTypes = 14,
    DocumentSearch = 16,
    DocumentMetadata = 19,
    Population = 20,
    Users = 21,
    MainWindow = 23,
    ActivityLog = 26,
    PrintMargins = 42,
    PrintPreview = 43,
    MemoInput = 316,
};

struct Topic
{
    int context;
    const char* page;  // file name inside the help directory
    const char* title; // title of the page
};

// Every help context with its page, in context order.
const std::vector<Topic>& topics();
// The page of a help context; the guide's default page ("index.html") for an unknown one.
std::string pageFor(int context);
// The directory holding the user guide: <program dir>/../share/wynkiv/help.
std::string helpDirectory();
// Full path of the page of a help context.
std::string pagePathFor(int context);

} // namespace kiv::help
