/*
 * Maps review states between the names people type and the Status text stored in the catalogue,
 * and lays matching documents out as list rows. A name becomes a kind in parseStatusKind,
 * statusDocuments queries the store with that kind's stored value, and statusCells fills one row
 * per record.
 */
#include "search/status_query.h"

#include "search/display.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::search {

const char* statusKindName(StatusKind kind)
{
    switch (kind) {
    case StatusKind::Checked:
        return "Checked";
    case StatusKind::Unchecked:
        return "Unchecked";
    case StatusKind::Rescan:
        return "Rescan";
    }
    return "";
}

std::string storedStatus(StatusKind kind)
{
    // Unchecked documents hold an empty Status, so searching for the word "Unchecked" would miss
    // them.
    return kind == StatusKind::Unchecked ? std::string() : std::string(statusKindName(kind));
}

StatusKind parseStatusKind(std::string_view name)
{
    // Comparing with statusKindName keeps input and display names in step; a new kind must also
    // join this list.
    for (StatusKind k : {StatusKind::Checked, StatusKind::Unchecked, StatusKind::Rescan}) {
        if (str::sameTextStr(name, statusKindName(k))) {
            return k;
        }
    }
    throw Error(fmt::format("Unknown status \"{}\": use Checked, Unchecked or Rescan", name));
}

std::vector<catalogue::DocumentRecord> statusDocuments(const catalogue::Store& catalogue, StatusKind kind)
{
    return catalogue.documentsByStatus(storedStatus(kind));
}

const std::vector<std::string>& statusHeaders()
{
    static const std::vector<std::string> h = {"Drive", "Parent folders", "Folder", "Name",
                                               "Title", "File date",      "Time",   "Status"};
    return h;
}

std::vector<std::string> statusCells(const catalogue::DocumentRecord& rec, const Locale& locale)
{
    // The order must match statusHeaders; filedate fills both the date and the time cell.
    return {rec.driveMap,
            shownPath(rec.parentFolders),
            rec.folder,
            rec.fileName,
            rec.title,
            shortDateText(rec.filedate, locale),
            timeText(rec.filedate, locale),
            rec.status};
}

} // namespace kiv::search
