// The date and size choosers: the criterion each option makes.

#include "search/criteria.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;

namespace {

// One choice with the day it is made on; the day is handed in, so the results do not depend on the
// clock.
struct DateCase
{
    DateOption option;
    DateTime today;
    const char* expected;
};

// A week is 7 days back, a month 30 and a year 365, whatever the calendar says: 30 days before 1
// March 2005 is 30 January. Both ends belong to the range.
TEST(DateCriterion, OptionsCountBackFromToday)
{
    // Only SpecifiedDates uses these dates; the other options work from today alone.
    const DateRange picked{DateTime::date(2004, 5, 6), DateTime::date(2004, 6, 7)};
    const DateCase cases[] = {
        {DateOption::PastWeek, DateTime{2005, 1, 3, 17, 30, 0, 0}, ">='2004-12-27',<='2005-01-03'"},
        {DateOption::PastMonth, DateTime::date(2005, 3, 1), ">='2005-01-30',<='2005-03-01'"},
        {DateOption::PastYear, DateTime::date(2005, 6, 15), ">='2004-06-15',<='2005-06-15'"},
        // 365 days back from 1 March of a leap year is 2 March of the year before.
        {DateOption::PastYear, DateTime::date(2008, 3, 1), ">='2007-03-02',<='2008-03-01'"},
        {DateOption::SpecifiedDates, DateTime::date(2008, 3, 1), ">='2004-05-06',<='2004-06-07'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateCriterionText(dateOptionRange(c.option, c.today, picked)), c.expected) << c.today.toIso();
    }
}

TEST(DateCriterion, AnOptionOverwritesDatesTheUserSet)
{
    DateRange r{DateTime::date(2001, 1, 1), DateTime::date(2001, 12, 31)};
    // SpecifiedDates hands the 2001 dates back unchanged, so the next call starts from dates the
    // user set. PastMonth then replaces both ends: 30 days before 10 August is 11 July.
    r = dateOptionRange(DateOption::SpecifiedDates, DateTime::date(2005, 8, 10), r);
    r = dateOptionRange(DateOption::PastMonth, DateTime::date(2005, 8, 10), r);
    EXPECT_EQ(dateCriterionText(r), ">='2005-07-11',<='2005-08-10'");
}

TEST(DateCriterion, TimeOfDayIsIgnoredAndPickersStartOnTheStoredDate)
{
    EXPECT_EQ(dateCriterionText({DateTime{2005, 1, 1, 23, 59, 59, 0}, DateTime{2005, 1, 31, 0, 0, 1, 0}}),
              ">='2005-01-01',<='2005-01-31'");
    // The starting range is one fixed day at both ends, not today.
    EXPECT_EQ(dateCriterionText(initialDateRange()), ">='2005-08-28',<='2005-08-28'");
}

// Kilobytes become bytes by a factor of 1024, so 100 gives 102400. The one-megabyte options use
// 1000 kilobytes, hence 1024000. "at least" is written as > and "at most" as <=, in either letter
// case; an empty or unknown condition gives no criterion.
TEST(SizeCriterion, OptionsAndConditions)
{
    struct Case
    {
        SizeOption option;
        const char* condition;
        int64_t kb;
        const char* expected;
    } cases[] = {
        {SizeOption::LessThan100KB, "", 0, "<=102400"},
        {SizeOption::LessThan1MB, "at least", 5, "<=1024000"}, // a fixed option wins
        {SizeOption::GreaterThan1MB, "", 0, ">1024000"},
        {SizeOption::SpecifySize, "at least", 100, ">102400"},
        {SizeOption::SpecifySize, "at most", 100, "<=102400"},
        {SizeOption::SpecifySize, "AT MOST", 0, "<=0"},
        {SizeOption::None, "at least", 1, ">1024"}, // the condition counts even with no option chosen
        {SizeOption::SpecifySize, "", 100, ""},
        {SizeOption::None, "about", 100, ""},
        // Beyond the 32-bit range of byte counts: 64-bit arithmetic.
        {SizeOption::SpecifySize, "at least", 2097152, ">2147483648"},
        {SizeOption::SpecifySize, "at most", kMaxSizeKilobytes, "<=102399998976"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sizeCriterionText(c.option, c.condition, c.kb), c.expected) << c.condition << " " << c.kb;
    }
}

TEST(SizeCriterion, RefusesKilobytesOutsideTheFieldRange)
{
    // The two values lie just outside the accepted range, which runs from 0 to kMaxSizeKilobytes
    // with both ends included, as the cases above show.
    EXPECT_THROW(sizeCriterionText(SizeOption::SpecifySize, "at least", -1), Error);
    EXPECT_THROW(sizeCriterionText(SizeOption::SpecifySize, "at most", kMaxSizeKilobytes + 1), Error);
    // Not used, so not checked.
    EXPECT_EQ(sizeCriterionText(SizeOption::LessThan1MB, "at most", -1), "<=1024000");
}

} // namespace
