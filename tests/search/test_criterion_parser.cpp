// Typed size and date criteria: what is accepted, what is refused, and that dates compare whole
// days and sizes 64-bit numbers when the search runs.

#include "catalogue/catalogue.h"
#include "search/catalogue_fixture.h"
#include "search/criterion_parser.h"
#include "search/document_search.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::search;
using catalogue::CompareOp;

namespace {

// Spaces are allowed before the operator, after it and at the end, as " >= 7 " shows. The last
// case is the largest count that is accepted.
TEST(SizeCriterionParser, ReadsOperatorAndByteCount)
{
    struct Case
    {
        const char* text;
        CompareOp op;
        int64_t bytes;
    } cases[] = {
        {"<=102400", CompareOp::LessEqual, 102400},
        {">5000", CompareOp::Greater, 5000},
        {" >= 7 ", CompareOp::GreaterEqual, 7},
        {"<0", CompareOp::Less, 0},
        {"=12", CompareOp::Equal, 12},
        {"<>12", CompareOp::NotEqual, 12},
        {">9223372036854775807", CompareOp::Greater, INT64_MAX},
    };
    for (const auto& c : cases) {
        SizeComparison s = parseSizeCriterion(c.text);
        EXPECT_EQ(s.op, c.op) << c.text;
        EXPECT_EQ(s.bytes, c.bytes) << c.text;
    }
}

// The whole text must be one operator and one run of digits. A bare number lacks the operator,
// "=>5" has it reversed, and signs, fractions, separators or words after the number are refused as
// well.
TEST(SizeCriterionParser, RefusesAnythingElseWithAClearMessage)
{
    for (const char* text : {"", "5000", "=>5", "<=", "<=abc", "<=1 or 1=1", "<= -5", "<=1.5", "<=1,000", "!=4",
                             "<=100;drop table Documents", "\"File size\"<=1"}) {
        try {
            parseSizeCriterion(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("expected an operator (<, <=, >, >=, = or <>)"), std::string::npos)
                << e.what();
        }
    }
    // One more than INT64_MAX is well formed but does not fit, so it gets a message of its own
    // instead of wrapping round.
    try {
        parseSizeCriterion(">9223372036854775808");
        ADD_FAILURE() << "accepted a number beyond 64 bits";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

// Two comparisons are joined by a comma and kept in the order typed.
TEST(DateCriterionParser, ReadsOneOrTwoComparisons)
{
    auto r = parseDateCriterion(">='2005-01-01',<='2005-01-31'");
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].op, CompareOp::GreaterEqual);
    EXPECT_EQ(r[0].day, DateTime::date(2005, 1, 1));
    EXPECT_EQ(r[1].op, CompareOp::LessEqual);
    EXPECT_EQ(r[1].day, DateTime::date(2005, 1, 31));
    // Written back as text, the comparison has its date in quotes.
    EXPECT_EQ(dateComparisonText(r[1]), "<='2005-01-31'");

    // The quotes may be left out, as here, but only both together: the next test refuses a date
    // with just one. 29 February is accepted because 2004 is a leap year.
    r = parseDateCriterion(" > 2004-02-29 ");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].op, CompareOp::Greater);
    EXPECT_EQ(r[0].day, DateTime::date(2004, 2, 29));
}

// Beyond the shape, the day must exist, so 30 February and month 13 fail. Years need four digits,
// months and days two; a time of day, a trailing comma and a third comparison are refused.
TEST(DateCriterionParser, RefusesAnythingElse)
{
    for (const char* text :
         {"", "'2005-01-01'", ">='2005-02-30'", ">='2005-13-01'", ">='05-01-01'", ">='2005-1-1'", ">=2005-01-01'",
          ">='2005-01-01", ">='2005-01-01',", ">='2005-01-01',<='2005-01-31',<>'2005-01-15'", ">='2005-01-01' or 1=1",
          ">='2005-01-01'--", ">='2005-01-01 10:00:00'", "between 2005-01-01 and 2005-02-01"}) {
        try {
            parseDateCriterion(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("followed by a date written yyyy-mm-dd"), std::string::npos)
                << e.what();
        }
    }
}

// Documents dated around the end of January 2005, searched with each operator.
TEST(DateCriterionSearch, ComparesWholeDays)
{
    auto cat = catalogue::Catalogue::openInMemory();
    // Two documents sit at the first and last second of 31 January, and one at the very next
    // second, to catch a comparison that looks at the time.
    const std::pair<const char*, DateTime> docs[] = {
        {"jan30.txt", DateTime{2005, 1, 30, 12, 0, 0, 0}},
        {"jan31-early.txt", DateTime{2005, 1, 31, 0, 0, 0, 0}},
        {"jan31-late.txt", DateTime{2005, 1, 31, 23, 59, 59, 0}},
        {"feb01.txt", DateTime{2005, 2, 1, 0, 0, 0, 0}},
    };
    for (const auto& [name, date] : docs) {
        auto d = fixture::documentAt("D1\\A", name);
        d.filedate = date;
        cat->insertDocument(d);
    }
    // Without a file date this document matches no criterion, not even "<>", so it appears in none
    // of the expected lists.
    auto undated = fixture::documentAt("D1\\A", "undated.txt");
    cat->insertDocument(undated);

    // For example, >'2005-01-31' must leave out jan31-late.txt: 23:59:59 is after midnight, but
    // still the same day.
    const std::pair<const char*, const char*> cases[] = {
        {"<='2005-01-31'", "jan30.txt jan31-early.txt jan31-late.txt"},
        {"<'2005-01-31'", "jan30.txt"},
        {">'2005-01-31'", "feb01.txt"},
        {">='2005-01-31'", "feb01.txt jan31-early.txt jan31-late.txt"},
        {"='2005-01-31'", "jan31-early.txt jan31-late.txt"},
        {"<>'2005-01-31'", "feb01.txt jan30.txt"},
        {">='2005-01-01',<='2005-01-31'", "jan30.txt jan31-early.txt jan31-late.txt"},
    };
    for (const auto& [criterion, expected] : cases) {
        DocumentCriteria c;
        c.fileDate = criterion;
        std::string names;
        // Names are joined in the order the search returns them. The expected lists are therefore
        // alphabetical, not in order of insertion: feb01.txt comes before jan30.txt.
        for (const auto& r : runDocumentSearch(*cat, documentMetadataSearch(c))) {
            names += (names.empty() ? "" : " ") + r.fileName;
        }
        EXPECT_EQ(names, expected) << criterion;
    }
}

TEST(SizeCriterionSearch, ComparesSixtyFourBitSizes)
{
    auto cat = catalogue::Catalogue::openInMemory();
    // 2147483648 is one more than a signed 32-bit number can hold, and 5368709120 cut to 32 bits
    // would become 1073741824.
    const std::pair<const char*, int64_t> docs[] = {
        {"small.bin", 100}, {"two-gib.bin", INT64_C(2147483648)}, {"five-gib.bin", INT64_C(5368709120)}};
    for (const auto& [name, size] : docs) {
        auto d = fixture::documentAt("D1", name);
        d.fileSize = size;
        cat->insertDocument(d);
    }
    // The limits lie on the 32-bit edges. With sizes cut to 32 bits, five-gib.bin would count as
    // 1073741824 and wrongly match <=2147483647.
    const std::pair<const char*, const char*> cases[] = {
        {">2147483647", "five-gib.bin two-gib.bin"},
        {">4294967296", "five-gib.bin"},
        {"<=2147483647", "small.bin"},
        {"=5368709120", "five-gib.bin"},
        {"<>100", "five-gib.bin two-gib.bin"},
    };
    for (const auto& [criterion, expected] : cases) {
        DocumentCriteria c;
        c.fileSize = criterion;
        std::string names;
        for (const auto& r : runDocumentSearch(*cat, documentMetadataSearch(c))) {
            names += (names.empty() ? "" : " ") + r.fileName;
        }
        EXPECT_EQ(names, expected) << criterion;
    }
}

} // namespace
