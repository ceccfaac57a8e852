/*
 * Converts local date-times between calendar fields, day numbers, Unix times and text. Two integer
 * routines map a Gregorian date to a day count and back, and day numbers and weekdays rest on
 * them. Parsing uses small readers that advance an index and report failure as false; the locale
 * parser tries the ISO form before its own. Apart from the ISO writer, output comes from one
 * pattern interpreter that calls itself for the patterns held in the locale. Formatting does not
 * validate, so the fields should satisfy isValid() beforehand.
 */
#include "util/datetime.h"

#include "util/error.h"
#include "util/strings.h"

#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace kiv {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d)
{
    // The year is counted from March, so that the leap day falls at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
    // negative years, which keeps yoe within 0 to 399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0. The fraction 153/5 reproduces the 31 and 30 day months
    // from March on: for 1 January the month term is (153 * 10 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from 0000-03-01 to 1970-01-01. For the latter, era 4 and doe 135080 give
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// Inverse of daysFromCivil: it peels off the era, the year within it and the March-based month in
// turn. Day 0 becomes 719468, era 4, day of era 135080, year 369 of the era, day 306 of that year,
// and so 1970-01-01.
void civilFromDays(long z, int& y, int& m, int& d)
{
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing by 365; the last one keeps the final
    // day of an era in year 399 instead of starting year 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they move on to the next calendar year.
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long kEpochOffset = 25569; // days from 1899-12-30 to 1970-01-01

std::string two(int v)
{
    return fmt::format("{:02d}", v);
}

// Reads a run of digits at s[i]; at most maxLen digits. Returns false when none.
bool readNumber(std::string_view s, size_t& i, int& value, size_t maxLen = 9)
{
    // On success i stands behind the last digit read, and callers compare it with its old value to
    // count digits. The default limit of 9 digits keeps the value within a 32-bit int.
    size_t b = i;
    value = 0;
    while (i < s.size() && i - b < maxLen && s[i] >= '0' && s[i] <= '9') {
        value = value * 10 + (s[i] - '0');
        ++i;
    }
    return i > b;
}

bool validTime(int h, int n, int s, int z)
{
    return h >= 0 && h < 24 && n >= 0 && n < 60 && s >= 0 && s < 60 && z >= 0 && z < 1000;
}

// Reads "hh:nn[:ss[.zzz]]" with an optional AM/PM at s[i]; true when the whole rest was read.
bool readTime(std::string_view s, size_t i, char sep, const Locale& loc, DateTime& dt)
{
    // The parts are collected in locals and copied to dt only after validTime, so a failed read
    // leaves dt as it was.
    int h = 0, n = 0, sec = 0, z = 0;
    if (!readNumber(s, i, h, 2) || i >= s.size() || (s[i] != sep && s[i] != ':')) {
        return false;
    }
    ++i;
    if (!readNumber(s, i, n, 2)) {
        return false;
    }
    if (i < s.size() && (s[i] == sep || s[i] == ':')) {
        ++i;
        if (!readNumber(s, i, sec, 2)) {
            return false;
        }
        if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
            ++i;
            size_t b = i;
            if (!readNumber(s, i, z, 3)) {
                return false;
            }
            // The digits are a decimal fraction, so missing places are filled up: ".5" becomes 500
            // and ".25" becomes 250. A fourth digit stays unread and makes the check of the rest
            // fail.
            for (size_t k = i - b; k < 3; ++k) {
                z *= 10;
            }
        }
    }
    std::string rest = str::trimBlanks(s.substr(i));
    if (!rest.empty()) {
        bool pm = str::sameTextStr(rest, loc.pmString) || str::sameTextStr(rest, "PM");
        bool am = str::sameTextStr(rest, loc.amString) || str::sameTextStr(rest, "AM");
        if (!am && !pm) {
            return false;
        }
        // With a marker the hour must be on the 12-hour clock. The remainder makes 12 AM hour 0
        // and 12 PM hour 12, while 1 PM becomes 13.
        if (h < 1 || h > 12) {
            return false;
        }
        h = (h % 12) + (pm ? 12 : 0);
    }
    if (!validTime(h, n, sec, z)) {
        return false;
    }
    dt.hour = h;
    dt.minute = n;
    dt.second = sec;
    dt.msec = z;
    return true;
}

} // namespace

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 has no days, which also keeps the array index in range.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

DateTime DateTime::now()
{
    auto tp = std::chrono::system_clock::now();
    auto t = std::chrono::system_clock::to_time_t(tp);
    DateTime d = fromTimeT(t);
    // fromTimeT knows whole seconds only, so the milliseconds are taken from the same clock
    // reading. The remainder is negative for times before 1970 and is moved into 0 to 999.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    d.msec = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return d;
}

DateTime DateTime::fromTimeT(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

std::time_t DateTime::toTimeT() const
{
    // The milliseconds are dropped. tm counts years from 1900 and months from 0.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // A negative value lets mktime find out itself whether daylight saving time applies on that
    // date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

long DateTime::dayIndex() const
{
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
}

double DateTime::toDayNumber() const
{
    // The whole part is the day and the fraction the time, also for negative numbers: 1899-12-29
    // 06:00 has day index -1 and becomes -1.25, not -0.75.
    double frac = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
    long days = dayIndex();
    // Before 1899-12-30 the time of day still counts away from zero.
    return days >= 0 ? days + frac : days - frac;
}

DateTime DateTime::fromDayNumber(double dayNumber)
{
    // trunc rounds towards zero, which matches toDayNumber: -1.25 splits into day -1 and 0.25,
    // that is 06:00.
    double whole = std::trunc(dayNumber);
    double frac = std::fabs(dayNumber - whole);
    auto ms = static_cast<long long>(std::llround(frac * 86400000.0));
    // A fraction just below 1 can round up to a full day. It is held at 23:59:59.999, as hour 24
    // would not be valid.
    if (ms >= 86400000) {
        ms = 86400000 - 1;
    }
    DateTime d;
    civilFromDays(static_cast<long>(whole) - kEpochOffset, d.year, d.month, d.day);
    d.hour = static_cast<int>(ms / 3600000);
    d.minute = static_cast<int>(ms / 60000 % 60);
    d.second = static_cast<int>(ms / 1000 % 60);
    d.msec = static_cast<int>(ms % 1000);
    return d;
}

bool DateTime::isValid() const
{
    // The month is tested before daysInMonth is asked. The "no date" value 1899-12-30 passes this
    // test too; isZero() tells it apart.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month) &&
           validTime(hour, minute, second, msec);
}

int DateTime::dayOfWeek() const
{
    long z = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    long w = (z + 4) % 7;
    // In C++ the remainder of a negative number is negative: 1969-12-27 has z = -5, so w is -1,
    // becomes 6 and yields 7, Saturday.
    if (w < 0) {
        w += 7;
    }
    return static_cast<int>(w) + 1;
}

std::string DateTime::toIso() const
{
    // The quick path below has room for exactly four year digits and two digits for each other
    // field. Values that do not fit go through fmt, where the width is only a minimum.
    const bool plain = year >= 0 && year <= 9999 && month >= 0 && month <= 99 && day >= 0 && day <= 99 && hour >= 0 &&
                       hour <= 99 && minute >= 0 && minute <= 99 && second >= 0 && second <= 99;
    if (!plain) {
        return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", year, month, day, hour, minute, second);
    }
    // Written digit by digit: every catalogue write of a date goes through here.
    char out[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0', ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
    auto two = [&out](int at, int v) {
        out[at] = static_cast<char>('0' + v / 10);
        out[at + 1] = static_cast<char>('0' + v % 10);
    };
    // The year is written as two pairs: 2024 gives 20 and 24.
    two(0, year / 100);
    two(2, year % 100);
    two(5, month);
    two(8, day);
    two(11, hour);
    two(14, minute);
    two(17, second);
    // The array has no terminating zero, so its length must be passed.
    return std::string(out, sizeof out);
}

std::optional<DateTime> DateTime::parseIso(std::string_view s)
{
    // The time fields start at zero, so a date alone means midnight.
    DateTime d;
    size_t i = 0;
    // readNumber accepts fewer digits than its limit, so the count is checked as well: "987-01-01"
    // is refused, and so is "2024-1-5" by the month check.
    if (!readNumber(s, i, d.year, 4) || i != 4 || i >= s.size() || s[i] != '-') {
        return std::nullopt;
    }
    ++i;
    size_t b = i;
    if (!readNumber(s, i, d.month, 2) || i - b != 2 || i >= s.size() || s[i] != '-') {
        return std::nullopt;
    }
    ++i;
    b = i;
    if (!readNumber(s, i, d.day, 2) || i - b != 2) {
        return std::nullopt;
    }
    if (i < s.size()) {
        if (s[i] != ' ' && s[i] != 'T') {
            return std::nullopt;
        }
        ++i;
        if (!readTime(s, i, ':', Locale::iso(), d)) {
            return std::nullopt;
        }
    }
    // Only here are day and month checked against the calendar, so "2023-02-30" gives nullopt.
    if (!d.isValid()) {
        return std::nullopt;
    }
    return d;
}

std::string formatDateTime(std::string_view format, const DateTime& d, const Locale& loc)
{
    std::string out;
    // Remembers whether the last specifier was an hour, which decides between month and minute for
    // "m" and "mm".
    bool lastWasHour = false;
    size_t i = 0;
    auto countRun = [&](char lower) {
        size_t n = 0;
        while (i + n < format.size() && str::lowerAscii(format[i + n]) == lower) {
            ++n;
        }
        return n;
    };
    // Whether an am/pm specifier follows position from, which makes hours 12-hour.
    auto twelveHourAfter = [&](size_t from) {
        // The whole rest of the pattern is searched, because the hour is written before the marker
        // is reached.
        for (size_t k = from; k < format.size(); ++k) {
            std::string_view rest = format.substr(k);
            if (str::posTextFrom("am/pm", rest) == 1 || str::posTextFrom("a/p", rest) == 1 ||
                str::posTextFrom("ampm", rest) == 1) {
                return true;
            }
        }
        return false;
    };
    while (i < format.size()) {
        char c = format[i];
        char lc = str::lowerAscii(c);
        bool hourToken = false;
        if (c == '"' || c == '\'') {
            // A quoted part is copied without its quotes; with no closing quote it runs to the end
            // of the pattern. The continue skips the update of lastWasHour, so a literal between
            // hour and "mm" still leaves "mm" meaning minutes.
            size_t e = format.find(c, i + 1);
            if (e == std::string_view::npos) {
                e = format.size();
            }
            out.append(format.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        switch (lc) {
        case 'c': {
            out += formatDateTime(loc.shortDateFormat, d, loc);
            if (d.hasTime()) {
                out += ' ';
                out += formatDateTime(loc.longTimeFormat, d, loc);
            }
            ++i;
            break;
        }
        case 'd': {
            size_t n = countRun('d');
            i += n;
            if (n == 1) {
                out += std::to_string(d.day);
            } else if (n == 2) {
                out += two(d.day);
            } else if (n == 3) {
                // dayOfWeek() counts from 1 for Sunday, so entry 0 of the names is Sunday.
                out += loc.shortDayNames[d.dayOfWeek() - 1];
            } else if (n == 4) {
                out += loc.longDayNames[d.dayOfWeek() - 1];
            } else if (n == 5) {
                out += formatDateTime(loc.shortDateFormat, d, loc);
            } else {
                out += formatDateTime(loc.longDateFormat, d, loc);
            }
            break;
        }
        case 'm': {
            size_t n = countRun('m');
            i += n;
            // Three or more letters name the month even after an hour.
            if (lastWasHour && n <= 2) {
                out += n == 1 ? std::to_string(d.minute) : two(d.minute);
            } else if (n == 1) {
                out += std::to_string(d.month);
            } else if (n == 2) {
                out += two(d.month);
            } else if (n == 3) {
                // The name arrays are indexed by month - 1, so the month must lie within 1 to 12.
                out += loc.shortMonthNames[d.month - 1];
            } else {
                out += loc.longMonthNames[d.month - 1];
            }
            break;
        }
        case 'y': {
            size_t n = countRun('y');
            i += n;
            // One or two letters give the last two digits, three or more give at least four: 2005
            // becomes "05" or "2005".
            out += n <= 2 ? two(d.year % 100) : fmt::format("{:04d}", d.year);
            break;
        }
        case 'h': {
            size_t n = countRun('h');
            i += n;
            int h = d.hour;
            if (twelveHourAfter(i)) {
                // Hours 0 and 12 are both shown as 12, and 13 as 1.
                h = h % 12;
                if (h == 0) {
                    h = 12;
                }
            }
            out += n == 1 ? std::to_string(h) : two(h);
            hourToken = true;
            break;
        }
        case 'n': {
            size_t n = countRun('n');
            i += n;
            out += n == 1 ? std::to_string(d.minute) : two(d.minute);
            break;
        }
        case 's': {
            size_t n = countRun('s');
            i += n;
            out += n == 1 ? std::to_string(d.second) : two(d.second);
            break;
        }
        case 'z': {
            size_t n = countRun('z');
            i += n;
            out += n >= 3 ? fmt::format("{:03d}", d.msec) : std::to_string(d.msec);
            break;
        }
        case 't': {
            size_t n = countRun('t');
            i += n;
            out += formatDateTime(n == 1 ? loc.shortTimeFormat : loc.longTimeFormat, d, loc);
            break;
        }
        case 'a': {
            std::string_view rest = format.substr(i);
            bool pm = d.hour >= 12;
            if (str::posTextFrom("am/pm", rest) == 1) {
                // The letter case of the pattern is kept: "am/pm" gives "am", "AM/PM" gives "AM".
                std::string_view word = pm ? rest.substr(3, 2) : rest.substr(0, 2);
                out.append(word);
                i += 5;
            } else if (str::posTextFrom("a/p", rest) == 1) {
                out += pm ? rest[2] : rest[0];
                i += 3;
            } else if (str::posTextFrom("ampm", rest) == 1) {
                out += pm ? loc.pmString : loc.amString;
                i += 4;
            } else {
                // An "a" that starts no marker is an ordinary character.
                out += c;
                ++i;
            }
            break;
        }
        case '/':
            out += loc.dateSeparator;
            ++i;
            break;
        case ':':
            out += loc.timeSeparator;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
        // A following "m" means minutes only right after an hour (blanks and separators between).
        if (hourToken) {
            lastWasHour = true;
        } else if (lc != ':' && lc != ' ' && lc != '/') {
            // Separators and blanks keep the hour in mind, anything else ends it. In "hh:mm mm"
            // the first "mm" writes minutes and the second the month.
            lastWasHour = false;
        }
    }
    return out;
}

namespace str {

std::string dateToStrFmt(std::string_view format, const DateTime& d, const Locale& locale)
{
    return formatDateTime(format.empty() ? std::string_view(locale.shortDateFormat) : format, d, locale);
}

std::string dateTimeToStrFmt(std::string_view format, const DateTime& d, const Locale& locale)
{
    return formatDateTime(format.empty() ? std::string_view("c") : format, d, locale);
}

DateTime strToDateTimeVar(std::string_view input, const Locale& locale)
{
    std::string s = trimBlanks(input);
    if (auto iso = DateTime::parseIso(s)) {
        return *iso;
    }
    // The locale's short date: the order of day, month and year fields comes from its pattern.
    std::string order;
    // Only the first occurrence of each letter counts, so "dd/mm/yyyy" gives "dmy". A pattern
    // lacking one of the three fields leads to the error at the end.
    for (char c : locale.shortDateFormat) {
        char lc = lowerAscii(c);
        if ((lc == 'd' || lc == 'm' || lc == 'y') && order.find(lc) == std::string::npos) {
            order += lc;
        }
    }
    if (order.size() == 3) {
        DateTime d;
        size_t i = 0;
        bool ok = true;
        for (size_t f = 0; f < 3 && ok; ++f) {
            int v = 0;
            size_t b = i;
            if (order[f] == 'm' && i < s.size() && !(s[i] >= '0' && s[i] <= '9')) {
                // A month name, short or long.
                size_t e = i;
                while (e < s.size() && s[e] != locale.dateSeparator && s[e] != ' ' && s[e] != '/' && s[e] != '-' &&
                       s[e] != '.') {
                    ++e;
                }
                std::string_view name = std::string_view(s).substr(i, e - i);
                v = 0;
                for (int k = 0; k < 12; ++k) {
                    if (sameTextStr(name, locale.shortMonthNames[k]) || sameTextStr(name, locale.longMonthNames[k])) {
                        v = k + 1;
                    }
                }
                ok = v != 0;
                i = e;
            } else {
                ok = readNumber(s, i, v, order[f] == 'y' ? 4 : 2);
            }
            if (!ok) {
                break;
            }
            if (order[f] == 'd') {
                d.day = v;
            } else if (order[f] == 'm') {
                d.month = v;
            } else {
                d.year = v;
                if (i - b <= 2) {
                    // Two-digit years: the century within 50 years of now.
                    int now = DateTime::now().year;
                    int y = now - now % 100 + v;
                    if (y > now + 50) {
                        y -= 100;
                    } else if (y <= now - 50) {
                        y += 100;
                    }
                    d.year = y;
                }
            }
            // Between fields one separator is required, either the locale's own or one of "/", "-"
            // and ".".
            if (f < 2) {
                if (i < s.size() && (s[i] == locale.dateSeparator || s[i] == '/' || s[i] == '-' || s[i] == '.')) {
                    ++i;
                } else {
                    ok = false;
                }
            }
        }
        // After the year only a blank and a complete time may follow; other trailing text makes
        // the input invalid.
        if (ok && i < s.size()) {
            ok = s[i] == ' ' && readTime(s, i + 1, locale.timeSeparator, locale, d);
        }
        if (ok && d.isValid()) {
            return d;
        }
    }
    throw Error(fmt::format("'{}' is not a valid date and time", input));
}

} // namespace str

} // namespace kiv
