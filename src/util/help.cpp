/*
 * Maps numeric help contexts to HTML pages of the user guide on disk. One fixed table feeds the
 * lookup, and a full path is the page name joined to a directory worked out from the program's own
 * location. Nothing here checks that the page or the directory exists.
 */
#include "util/help.h"

#include "util/system.h"

#include <filesystem>

namespace kiv::help {

const std::vector<Topic>& topics()
{
    static const std::vector<Topic> list = {
        {Contents, "index.html", "WynKiv user guide"},
        {DriveMaps, "drive-maps.html", "Drive maps"},
        {Options, "options.html", "Options"},
        {FolderSearch, "folder-search.html", "Folder search"},
        {DocumentStatus, "document-status.html", "Document status"},
        {FolderTypes, "folder-types.html", "Folder types"},
        {MetadataDefinition, "metadata-definition.html", "Extended metadata definitions"},
        {DocumentTypes, "document-types.html", "Document types"},
        {DocumentSearch, "document-search.html", "Document search"},
        {DocumentMetadata, "document-metadata.html", "Editing a document's metadata"},
        {Population, "populate.html", "Populating the catalogue"},
        {Users, "users.html", "Users"},
        {MainWindow, "main-window.html", "The main window"},
        {ActivityLog, "activity-log.html", "Robot activity log"},
        {PrintMargins, "print-margins.html", "Print margins"},
        {PrintPreview, "print-preview.html", "Print preview"},
        {MemoInput, "report-viewer.html", "Reports and long texts"},
    };
    return list;
}

std::string pageFor(int context)
{
    for (const auto& t : topics()) {
        if (t.context == context) {
            return t.page;
        }
    }
    // Context numbers have gaps, so one without a row, such as 7, runs through the loop and gets
    // the guide's start page instead of an error.
    return "index.html";
}

std::string helpDirectory()
{
    // Normalising works on the text alone: /opt/app/bin/../share/wynkiv/help becomes
    // /opt/app/share/wynkiv/help, and symbolic links are not resolved.
    return (std::filesystem::path(sys::executableDir()) / ".." / "share" / "wynkiv" / "help")
        .lexically_normal()
        .string();
}

std::string pagePathFor(int context)
{
    return (std::filesystem::path(helpDirectory()) / pageFor(context)).string();
}

} // namespace kiv::help
