#pragma once

// Reports are compared with the expected files in tests/fixtures/reports. With the environment
// variable KIV_WRITE_REPORT_FIXTURES=1 the files are written from the actual text instead (for
// reviewing a deliberate change with git diff).

#include "reports/report_text.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace kiv::fixture {

// A fixed moment and the ISO locale: "2005-08-28 14:05:09".
inline reports::ReportContext fixedContext()
{
    return {DateTime{2005, 8, 28, 14, 5, 9, 0}, Locale::iso()};
}

// A locale with other formats and separators: "28.08.2005", "2.05.09 PM", "1.234".
inline Locale otherLocale()
{
    Locale l = Locale::iso();
    l.shortDateFormat = "dd/mm/yyyy";
    l.dateSeparator = '.';
    l.longTimeFormat = "h:nn:ss AMPM";
    l.thousandsSeparator = ".";
    return l;
}

inline void expectReport(const std::string& actual, const std::string& fixture)
{
    const std::string path = std::string(KIV_FIXTURES) + "/reports/" + fixture;
    if (const char* w = std::getenv("KIV_WRITE_REPORT_FIXTURES"); w && std::string(w) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing fixture " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(actual, ss.str()) << "report differs from " << fixture;
}

} // namespace kiv::fixture
