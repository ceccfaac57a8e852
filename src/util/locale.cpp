/*
 * Builds the regional settings from the environment's C locale data and keeps one process-wide
 * copy. The strftime patterns go through fromStrftime, which gives Delphi-style codes but leaves
 * separators as literal characters; fromEnvironment then swaps those for the "/" and ":"
 * placeholders and stores the real characters beside them. system() does this on its first call
 * unless setSystem has already supplied settings, and both work on the same object under one
 * mutex.
 */
#include "util/locale.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace kiv {

namespace {

std::mutex g_mutex;
// Created on first need and never deleted, so a reference from system() stays valid until the
// process ends.
Locale* g_system = nullptr;

bool isSeparatorChar(char c)
{
    return c != '%' && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
}

} // namespace

const Locale& Locale::iso()
{
    static const Locale iso;
    return iso;
}

// "%d.%m.%Y" gives "dd.mm.yyyy" here and sets *separator to '.'; putting in the "/" placeholder is
// left to the caller.
std::string Locale::fromStrftime(const std::string& pattern, char* separator)
{
    std::string out;
    char sep = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            if (isSeparatorChar(c) && c != ' ' && sep == 0) {
                sep = c;
            }
            // Letters are quoted one by one so that a literal d or m is not read as a format code.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                out += '"';
                out += c;
                out += '"';
            } else {
                out += c;
            }
            continue;
        }
        char f = pattern[++i];
        // Padding flags and the E and O modifiers are skipped, so "%-d" becomes "dd" just as "%d"
        // does.
        while ((f == 'E' || f == 'O' || f == '-' || f == '_' || f == '0') && i + 1 < pattern.size()) {
            f = pattern[++i];
        }
        switch (f) {
        case 'd':
            out += "dd";
            break;
        case 'e':
            out += "d";
            break;
        case 'm':
            out += "mm";
            break;
        case 'y':
            out += "yy";
            break;
        case 'Y':
            out += "yyyy";
            break;
        case 'b':
        case 'h':
            out += "mmm";
            break;
        case 'B':
            out += "mmmm";
            break;
        case 'a':
            out += "ddd";
            break;
        case 'A':
            out += "dddd";
            break;
        case 'H':
        case 'I':
            out += "hh";
            break;
        case 'k':
        case 'l':
            out += "h";
            break;
        // Minutes become nn because mm is already the month.
        case 'M':
            out += "nn";
            break;
        case 'S':
            out += "ss";
            break;
        case 'p':
        case 'P':
            out += "ampm";
            break;
        case 'T':
            out += "hh:nn:ss";
            break;
        case 'R':
            out += "hh:nn";
            break;
        case 'D':
            out += "mm/dd/yy";
            // The slashes come from the conversion itself, not from the pattern, so they count
            // only if no earlier literal has set sep.
            if (!sep)
                sep = '/';
            break;
        case 'F':
            out += "yyyy-mm-dd";
            if (!sep)
                sep = '-';
            break;
        case 'n':
        case 't':
            out += ' ';
            break;
        case '%':
            out += '%';
            break;
        default:
            break;
        }
    }
    // When the pattern has no separator, the character the caller preset stays as it is.
    if (separator && sep) {
        *separator = sep;
    }
    return out;
}

Locale Locale::fromEnvironment()
{
    Locale loc = iso();
    // This makes a separate locale object; the process's own locale is not changed.
    locale_t lt = newlocale(LC_TIME_MASK | LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (lt == static_cast<locale_t>(0)) {
        return loc;
    }
    auto info = [&](nl_item item) { return std::string(nl_langinfo_l(item, lt)); };
    std::string dfmt = info(D_FMT);
    std::string tfmt = info(T_FMT);
    // The C locale's "%m/%d/%y" is no one's real preference: keep ISO there.
    if (!dfmt.empty() && dfmt != "%m/%d/%y") {
        // When this block is skipped, the time format and the month and day names stay at their
        // ISO values too, while the number separators further down are still read.
        char sep = '-';
        std::string p = fromStrftime(dfmt, &sep);
        // The pattern's own separator character stands for the locale's separator.
        for (char& c : p) {
            if (c == sep) {
                c = '/';
            }
        }
        loc.shortDateFormat = p;
        loc.dateSeparator = sep;
        if (!tfmt.empty()) {
            char tsep = ':';
            std::string t = fromStrftime(tfmt, &tsep);
            for (char& c : t) {
                if (c == tsep) {
                    c = ':';
                }
            }
            loc.longTimeFormat = t;
            loc.timeSeparator = tsep;
        }
        for (int i = 0; i < 12; ++i) {
            loc.shortMonthNames[i] = info(ABMON_1 + i);
            loc.longMonthNames[i] = info(MON_1 + i);
        }
        for (int i = 0; i < 7; ++i) {
            loc.shortDayNames[i] = info(ABDAY_1 + i);
            loc.longDayNames[i] = info(DAY_1 + i);
        }
        std::string am = info(AM_STR);
        std::string pm = info(PM_STR);
        // The two markers are replaced only as a pair, so an environment text is never mixed with
        // a default one.
        if (!am.empty() && !pm.empty()) {
            loc.amString = am;
            loc.pmString = pm;
        }
    }
    std::string thou = info(THOUSEP);
    if (!thou.empty()) {
        loc.thousandsSeparator = thou;
    }
    std::string dec = info(RADIXCHAR);
    if (!dec.empty()) {
        loc.decimalSeparator = dec;
    }
    freelocale(lt);
    return loc;
}

const Locale& Locale::system()
{
    std::lock_guard lock(g_mutex);
    if (!g_system) {
        g_system = new Locale(fromEnvironment());
    }
    return *g_system;
}

void Locale::setSystem(const Locale& locale)
{
    std::lock_guard lock(g_mutex);
    // An existing object is overwritten in place, so references that system() returned earlier
    // show the new settings.
    if (!g_system) {
        g_system = new Locale(locale);
    } else {
        *g_system = locale;
    }
}

} // namespace kiv
