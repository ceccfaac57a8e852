#pragma once

#include <array>
#include <string>

namespace kiv {

// The regional settings that date formatting, date reading and number grouping use.
// Date and time formats are Delphi-style patterns ("dd/mm/yyyy", "hh:nn:ss"), where
// "/" stands for dateSeparator and ":" for timeSeparator.
struct Locale
{
    std::string shortDateFormat = "yyyy/mm/dd";
    std::string longDateFormat = "dddd, d mmmm yyyy";
    std::string shortTimeFormat = "hh:nn";
    std::string longTimeFormat = "hh:nn:ss";
    char dateSeparator = '-';
    char timeSeparator = ':';
    std::string thousandsSeparator = ",";
    std::string decimalSeparator = ".";
    std::string amString = "AM";
    std::string pmString = "PM";
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    // Sunday first.
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};

    // The fixed C/ISO settings: yyyy-mm-dd, 24-hour hh:nn:ss, "," between thousands, English names.
    // One shared value: every stored date-time read is parsed with it.
    static const Locale& iso();
    // Settings of the environment (LC_TIME, LC_NUMERIC); falls back to iso() for what it cannot read.
    static Locale fromEnvironment();
    // The process-wide settings, read from the environment on first use.
    static const Locale& system();
    // Replaces the process-wide settings (the GUI may pass Qt's; tests pass iso()).
    static void setSystem(const Locale& locale);

    // Converts a strftime pattern ("%d.%m.%Y") to a Delphi-style pattern ("dd/mm/yyyy");
    // the first separator found becomes *separator when given.
    static std::string fromStrftime(const std::string& pattern, char* separator = nullptr);
};

} // namespace kiv
