#pragma once

#include "util/locale.h"

#include <compare>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// A local date-time without time zone. The zero value (1899-12-30 00:00:00, day number 0)
// stands for "no date".
struct DateTime
{
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;

    static DateTime date(int y, int m, int d) { return DateTime{y, m, d, 0, 0, 0, 0}; }
    static DateTime now();
    // Local time of a Unix time (whole seconds).
    static DateTime fromTimeT(std::time_t t);
    // Unix time of this local date-time.
    std::time_t toTimeT() const;

    // Days since 1899-12-30; the fraction is the time of day.
    static DateTime fromDayNumber(double dayNumber);
    double toDayNumber() const;
    // Whole days since 1899-12-30.
    long dayIndex() const;

    bool isZero() const { return *this == DateTime{}; }
    bool isValid() const;
    bool hasTime() const { return hour || minute || second || msec; }
    DateTime dateOnly() const { return date(year, month, day); }
    // 1 = Sunday … 7 = Saturday.
    int dayOfWeek() const;

    // "YYYY-MM-DD HH:MM:SS", the stored form.
    std::string toIso() const;
    // Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.zzz]]" or with "T" between date and time.
    static std::optional<DateTime> parseIso(std::string_view s);

    auto operator<=>(const DateTime&) const = default;
    bool operator==(const DateTime&) const = default;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// Formats d with a Delphi-style pattern: d dd ddd dddd ddddd dddddd, m mm mmm mmmm
// (minutes after an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm,
// "/" and ":" for the locale's separators, quoted literals.
std::string formatDateTime(std::string_view format, const DateTime& d, const Locale& locale = Locale::system());

namespace str {
// d formatted with format, or with the locale's short date format when format is empty.
std::string dateToStrFmt(std::string_view format, const DateTime& d, const Locale& locale = Locale::system());
// d formatted with format, or as short date and long time (time left out at midnight) when empty.
std::string dateTimeToStrFmt(std::string_view format, const DateTime& d, const Locale& locale = Locale::system());
// Reads s as an ISO date or date-time, or as the locale's short date optionally followed by a
// time. Throws kiv::Error("'s' is not a valid date and time") for anything else.
DateTime strToDateTimeVar(std::string_view s, const Locale& locale = Locale::system());
} // namespace str

} // namespace kiv
