/*
 * Turns the option picked in a date or size chooser into criterion text. A date option first
 * becomes a from/to range, which dateCriterionText() then writes out; a size option goes straight
 * to text. Nothing is kept between calls, and today comes from the caller.
 */
#include "search/criteria.h"

#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::search {

namespace {

// Counting in day numbers takes care of month and year ends: 7 days before 2005-03-03 is
// 2005-02-24.
DateTime daysBefore(const DateTime& day, long days)
{
    return DateTime::fromDayNumber(static_cast<double>(day.dateOnly().dayIndex() - days));
}

std::string isoDate(const DateTime& d)
{
    return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
}

} // namespace

DateRange initialDateRange()
{
    return {DateTime::date(2005, 8, 28), DateTime::date(2005, 8, 28)};
}

DateRange dateOptionRange(DateOption option, const DateTime& today, const DateRange& current)
{
    switch (option) {
    case DateOption::PastWeek:
        return {daysBefore(today, 7), today.dateOnly()};
    case DateOption::PastMonth:
        return {daysBefore(today, 30), today.dateOnly()};
    case DateOption::PastYear:
        return {daysBefore(today, 365), today.dateOnly()};
    case DateOption::SpecifiedDates:
        break;
    }
    return current;
}

std::string dateCriterionText(const DateRange& range)
{
    return ">='" + isoDate(range.from) + "',<='" + isoDate(range.to) + "'";
}

std::string sizeCriterionText(SizeOption option, std::string_view condition, int64_t kilobytes)
{
    switch (option) {
    case SizeOption::LessThan100KB:
        return "<=102400";
    case SizeOption::LessThan1MB:
        return "<=1024000";
    case SizeOption::GreaterThan1MB:
        return ">1024000";
    case SizeOption::None:
    case SizeOption::SpecifySize:
        break;
    }
    const bool atLeast = str::sameTextStr(condition, "at least");
    const bool atMost = str::sameTextStr(condition, "at most");
    // Tested before the range, so an out-of-range number raises no error when the condition is
    // neither wording.
    if (!atLeast && !atMost) {
        return {};
    }
    if (kilobytes < 0 || kilobytes > kMaxSizeKilobytes) {
        throw Error(fmt::format("The size must lie between 0 and {} KB", kMaxSizeKilobytes));
    }
    // "at most" with 100 gives "<=102400". The largest field value gives 102399998976, beyond 32
    // bits.
    return (atLeast ? ">" : "<=") + std::to_string(kilobytes * 1024);
}

} // namespace kiv::search
