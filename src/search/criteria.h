#pragma once

// The date and size criterion choosers: what each option of the two small dialogs turns into,
// as the criterion text that the searches take (">='2005-01-01',<='2005-01-31'", "<=102400").

#include "util/datetime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::search {

// The options of the date chooser.
enum class DateOption { PastWeek, PastMonth, PastYear, SpecifiedDates };

// A from/to pair of dates (times of day are ignored).
struct DateRange
{
    DateTime from;
    DateTime to;
};

// What the date pickers hold before any option is clicked: 28 August 2005 in both.
DateRange initialDateRange();

// The range an option sets, relative to today: to = today, from = today minus 7, 30 or 365
// days (365 days also across a leap day). SpecifiedDates leaves current as it is.
DateRange dateOptionRange(DateOption option, const DateTime& today, const DateRange& current);

// The date criterion of a range: ">='", from, "',<='", to, "'" with both dates written
// yyyy-mm-dd, time of day ignored.
std::string dateCriterionText(const DateRange& range);

// The options of the size chooser; None: no option selected.
enum class SizeOption { None, LessThan100KB, LessThan1MB, GreaterThan1MB, SpecifySize };

// The largest value of the kilobyte field.
inline constexpr int64_t kMaxSizeKilobytes = 99999999;

// The size criterion of an option: "<=102400", "<=1024000", ">1024000"; otherwise, when
// condition reads "at least" (letter case ignored) ">" and kilobytes times 1024, when it reads
// "at most" "<=" and kilobytes times 1024, else the empty text. Byte counts are 64-bit. Throws
// kiv::Error when kilobytes lies outside 0 to 99999999 and is used.
std::string sizeCriterionText(SizeOption option, std::string_view condition, int64_t kilobytes);

} // namespace kiv::search
