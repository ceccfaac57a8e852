/*
 * Checks that dates survive the trip through day numbers, ISO text and time_t, and that format
 * patterns and typed text follow the rules of a locale. Several tests walk a table of inputs and
 * print the input on failure, so a new case is one new row. Tests that need a locale start from
 * the ISO one and change fields of their own copy, so nothing carries over between tests. The last
 * group goes from typed text back to a date and fixes the exact error message.
 */
#include "util/datetime.h"
#include "util/error.h"

#include <gtest/gtest.h>

using kiv::DateTime;
using kiv::Locale;

namespace {

TEST(DateTime, DayNumberRoundTrip)
{
    struct Case
    {
        DateTime d;
        double day;
    };
    // Day zero is 1899-12-30 at midnight, the value of an empty DateTime. Before it, the whole
    // part carries the sign but the fraction still counts forward through the day: -1.25 is day -1
    // plus a quarter, 06:00 on 1899-12-29, not 18:00 the day before.
    const Case cases[] = {
        {DateTime{}, 0.0},
        {DateTime::date(1900, 1, 1), 2.0},
        {DateTime::date(2000, 1, 1), 36526.0},
        {DateTime{2000, 1, 1, 12, 0, 0, 0}, 36526.5},
        {DateTime{2000, 1, 1, 6, 0, 0, 0}, 36526.25},
        {DateTime::date(1899, 12, 29), -1.0},
        {DateTime{1899, 12, 29, 6, 0, 0, 0}, -1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.d.toDayNumber(), c.day) << c.d.toIso();
        EXPECT_EQ(DateTime::fromDayNumber(c.day), c.d) << c.day;
    }
    // One millisecond before midnight on a leap day: rounding the fraction must neither drop the
    // millisecond nor carry into 1 March.
    DateTime odd{2024, 2, 29, 23, 59, 59, 999};
    EXPECT_EQ(DateTime::fromDayNumber(odd.toDayNumber()), odd);
}

TEST(DateTime, IsoTextRoundTripAndRejects)
{
    auto d = DateTime::parseIso("2024-02-29 13:05:09");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->toIso(), "2024-02-29 13:05:09");
    EXPECT_EQ(DateTime::parseIso("2024-03-01T08:00")->toIso(), "2024-03-01 08:00:00");
    EXPECT_EQ(DateTime::parseIso("2024-03-01")->toIso(), "2024-03-01 00:00:00");
    EXPECT_EQ((DateTime{99, 1, 2, 3, 4, 5, 0}.toIso()), "0099-01-02 03:04:05");
    EXPECT_EQ((DateTime{9999, 12, 31, 23, 59, 59, 0}.toIso()), "9999-12-31 23:59:59");
    EXPECT_EQ((DateTime{10000, 1, 1, 0, 0, 0, 0}.toIso()), "10000-01-01 00:00:00");
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "24-01-01", "2024-01-01 25:00", "2024-01-01x", "",
                            "2024-01-01 10:00:00 junk"}) {
        EXPECT_FALSE(DateTime::parseIso(bad)) << bad;
    }
}

TEST(DateTime, DayOfWeekSundayIsOne)
{
    EXPECT_EQ(DateTime::date(2026, 12, 13).dayOfWeek(), 1); // a Sunday
    EXPECT_EQ(DateTime::date(2026, 12, 14).dayOfWeek(), 2);
    EXPECT_EQ(DateTime::date(1899, 12, 30).dayOfWeek(), 7);
}

TEST(DateTime, TimeTConversionIsWholeSecondsLocal)
{
    // Tests run with TZ=UTC.
    EXPECT_EQ(DateTime::fromTimeT(0).toIso(), "1970-01-01 00:00:00");
    // Milliseconds are zero because time_t holds whole seconds; any other value would be lost and
    // the comparison would fail.
    DateTime d{2021, 6, 30, 10, 20, 30, 0};
    EXPECT_EQ(DateTime::fromTimeT(d.toTimeT()), d);
}

struct FormatCase
{
    const char* format;
    DateTime d;
    const char* expected;
};

TEST(DateTimeFormat, DelphiPatterns)
{
    const Locale iso = Locale::iso();
    const DateTime afternoon{2005, 3, 7, 15, 4, 9, 45};
    const DateTime morning{2005, 3, 7, 0, 30, 0, 0};
    // Meaning depends on context: mm is the month in yyyy-mm-dd but minutes after hh. An am/pm
    // mark switches hours to the 12-hour clock, where 00:30 shows as 12:30. The slash stands for
    // the locale's date separator, so d/m/yy gives 7-3-05, and c leaves the time out at midnight.
    const FormatCase cases[] = {
        {"hh:nn:ss am/pm", afternoon, "03:04:09 pm"},
        {"hh:nn:ss AM/PM", morning, "12:30:00 AM"},
        {"dd-mmm-yy hh:nn am/pm", afternoon, "07-Mar-05 03:04 pm"},
        {"yyyymmdd", afternoon, "20050307"},
        {"yyyymmddhhnnsszzz", afternoon, "20050307150409045"},
        {"yyyy-mm-dd", afternoon, "2005-03-07"},
        {"yyyy", afternoon, "2005"},
        {"d/m/yy", afternoon, "7-3-05"},
        {"dddd d mmmm", afternoon, "Monday 7 March"},
        {"ddd", afternoon, "Mon"},
        {"hh:mm", afternoon, "15:04"},
        {"h:n:s", afternoon, "15:4:9"},
        {"h a/p", afternoon, "3 p"},
        {"hh ampm", morning, "12 AM"},
        {"\"Day\" d", afternoon, "Day 7"},
        {"'mm' mm", afternoon, "mm 03"},
        {"ddddd", afternoon, "2005-03-07"},
        {"tt", afternoon, "15:04:09"},
        {"c", afternoon, "2005-03-07 15:04:09"},
        {"c", DateTime::date(2005, 3, 7), "2005-03-07"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv::formatDateTime(c.format, c.d, iso), c.expected) << c.format;
    }
}

TEST(DateTimeFormat, EmptyFormatUsesLocale)
{
    Locale uk = Locale::iso();
    uk.shortDateFormat = "dd/mm/yyyy";
    uk.dateSeparator = '/';
    const DateTime d{2010, 11, 5, 9, 8, 7, 0};
    EXPECT_EQ(kiv::str::dateToStrFmt("", d, uk), "05/11/2010");
    EXPECT_EQ(kiv::str::dateTimeToStrFmt("", d, uk), "05/11/2010 09:08:07");
    EXPECT_EQ(kiv::str::dateTimeToStrFmt("yyyy", d, uk), "2010");
    Locale de = uk;
    de.dateSeparator = '.';
    EXPECT_EQ(kiv::str::dateToStrFmt("", d, de), "05.11.2010");
}

TEST(DateTimeFormat, LocaleFromStrftimePattern)
{
    char sep = 0;
    EXPECT_EQ(Locale::fromStrftime("%d.%m.%Y", &sep), "dd.mm.yyyy");
    EXPECT_EQ(sep, '.');
    EXPECT_EQ(Locale::fromStrftime("%I:%M:%S %p"), "hh:nn:ss ampm");
    EXPECT_EQ(Locale::fromStrftime("%F"), "yyyy-mm-dd");
}

TEST(StrToDateTimeVar, ReadsIsoAndLocaleShortDate)
{
    Locale uk = Locale::iso();
    uk.shortDateFormat = "dd/mm/yyyy";
    uk.dateSeparator = '/';
    struct Case
    {
        const char* text;
        DateTime expected;
    };
    // ISO text is accepted although the locale puts the day first; otherwise that order decides,
    // so 1/2/2005 is 1 February. Outer blanks are ignored, missing seconds become zero and 10 PM
    // turns into 22.
    const Case cases[] = {
        {"2005-01-31", DateTime::date(2005, 1, 31)},
        {" 2005-01-31 23:59:59 ", DateTime{2005, 1, 31, 23, 59, 59, 0}},
        {"31/01/2005", DateTime::date(2005, 1, 31)},
        {"1/2/2005", DateTime::date(2005, 2, 1)},
        {"31/01/2005 10:15", DateTime{2005, 1, 31, 10, 15, 0, 0}},
        {"31/01/2005 10:15:20 PM", DateTime{2005, 1, 31, 22, 15, 20, 0}},
        {"31/Jan/2005", DateTime::date(2005, 1, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv::str::strToDateTimeVar(c.text, uk), c.expected) << c.text;
    }
}

TEST(StrToDateTimeVar, RejectsWithClearMessage)
{
    Locale uk = Locale::iso();
    uk.shortDateFormat = "dd/mm/yyyy";
    uk.dateSeparator = '/';
    // Incomplete dates such as 31/01 are refused rather than filled in with some default year.
    for (const char* bad : {"", "tomorrow", "31/02/2005", "2005-01-32", "31/01/2005 junk", "12", "31/01"}) {
        try {
            kiv::str::strToDateTimeVar(bad, uk);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const kiv::Error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + bad + "' is not a valid date and time");
        }
    }
}

} // namespace
