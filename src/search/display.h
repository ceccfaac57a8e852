#pragma once

// How lists and reports write catalogue values: dates in the locale's short date format, times
// as "hh:nn:ss am/pm", folder paths with "/" between names. The zero date ("no date") is written
// as the empty text.

#include "catalogue/records.h"
#include "util/datetime.h"
#include "util/locale.h"

#include <string>
#include <string_view>

namespace kiv::search {

// The date in the locale's short date format.
std::string shortDateText(const DateTime& d, const Locale& locale);
// The time of day formatted "hh:nn:ss am/pm".
std::string timeText(const DateTime& d, const Locale& locale);
// The date-time as a date field shows it: short date and long time (time left out at midnight).
std::string dateTimeText(const DateTime& d, const Locale& locale);

// A folder's path below its drive map: Parent folders and Folder joined by a backslash, Folder
// alone when Parent folders is empty (catalogue notation).
std::string folderPathOf(std::string_view parentFolders, std::string_view folder);
// DriveMap, Parent folders and Folder joined by backslashes, empty parts left out.
std::string folderText(const catalogue::FolderKey& key);

// A catalogue path as shown to a person: "\" between names written as "/".
std::string shownPath(std::string_view keyText);

} // namespace kiv::search
