// CSV export of result tables: quoting by RFC 4180 and record endings.

#include "reports/csv.h"

#include <gtest/gtest.h>

using kiv::reports::csvText;

TEST(Csv, QuotesOnlyFieldsThatNeedIt)
{
    struct Case
    {
        std::string cell;
        std::string written;
    };
    // Commas, double quotes, LF and CR force quoting, and an inner quote is doubled, so a cell
    // holding "hi" gets two quotes on each side of hi. Outer spaces, semicolons and tabs stay
    // bare.
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"  spaces kept ", "  spaces kept "},
        {"semi;colon\ttab", "semi;colon\ttab"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvText({"H"}, {{c.cell}}), "H\r\n" + c.written + "\r\n") << c.cell;
    }
}

TEST(Csv, EveryRecordEndsWithCrLfAndTheHeaderComesFirst)
{
    // The empty last cell of b.txt still leaves its comma, so both records keep two fields.
    EXPECT_EQ(csvText({"Name", "Title"}, {{"a.txt", "Annual, final"}, {"b.txt", ""}}),
              "Name,Title\r\na.txt,\"Annual, final\"\r\nb.txt,\r\n");
}

TEST(Csv, NoRowsGivesTheHeaderAlone)
{
    EXPECT_EQ(csvText({"Drive", "Folder"}, {}), "Drive,Folder\r\n");
}
