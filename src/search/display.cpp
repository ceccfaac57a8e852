/*
 * Turns catalogue values into the text that lists and messages show. The functions keep no state,
 * and folder texts stay in backslash notation until a caller passes them through shownPath.
 */
#include "search/display.h"

#include "catalogue/drive_maps.h"

namespace kiv::search {

std::string shortDateText(const DateTime& d, const Locale& locale)
{
    return d.isZero() ? std::string() : str::dateToStrFmt("", d, locale);
}

std::string timeText(const DateTime& d, const Locale& locale)
{
    return d.isZero() ? std::string() : formatDateTime("hh:nn:ss am/pm", d, locale);
}

std::string dateTimeText(const DateTime& d, const Locale& locale)
{
    return d.isZero() ? std::string() : str::dateTimeToStrFmt("", d, locale);
}

std::string folderPathOf(std::string_view parentFolders, std::string_view folder)
{
    // Without this case a folder A with no parents would come out as \A.
    if (parentFolders.empty()) {
        return std::string(folder);
    }
    return std::string(parentFolders) + "\\" + std::string(folder);
}

std::string folderText(const catalogue::FolderKey& key)
{
    std::string out;
    // An empty part adds neither text nor separator: D1, an empty part and B give D1\B.
    for (const std::string* part : {&key.driveMap, &key.parentFolders, &key.folder}) {
        if (part->empty()) {
            continue;
        }
        if (!out.empty()) {
            out += '\\';
        }
        out += *part;
    }
    return out;
}

std::string shownPath(std::string_view keyText)
{
    return catalogue::displayPath(keyText);
}

} // namespace kiv::search
