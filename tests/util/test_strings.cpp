/*
 * Checks text helpers for searching, case, blanks, padding, replacing, splitting, numbers and
 * escapes, then two functions that write text to files. Search positions count from 1, with 0 for
 * no match, and runSearch sends each row of one table to the function that row names. The other
 * string tests are plain calls with literal results and share no state. The file tests run in a
 * directory that their fixture empties before and removes after each test, since appending depends
 * on what the file already holds.
 */
#include "util/error.h"
#include "util/strings.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using namespace kiv::str;

namespace {

// start is passed on except for lastCharPos, which takes none; its rows hold 0. Only the first
// byte of sub reaches the two character searches, so it must not be empty there.
struct PosCase
{
    const char* fn;
    std::string sub;
    std::string s;
    long start;
    size_t expected;
};

size_t runSearch(const PosCase& c)
{
    std::string fn = c.fn;
    if (fn == "posFrom")
        return posFrom(c.sub, c.s, c.start);
    if (fn == "posTextFrom")
        return posTextFrom(c.sub, c.s, c.start);
    if (fn == "lastPosFrom")
        return lastPosFrom(c.sub, c.s, c.start);
    if (fn == "charPosFrom")
        return charPosFrom(c.sub[0], c.s, c.start);
    if (fn == "lastCharPos")
        return lastCharPos(c.sub[0], c.s);
    if (fn == "wordPos")
        return wordPos(c.sub, c.s, c.start);
    if (fn == "wordPosText")
        return wordPosText(c.sub, c.s, c.start);
    ADD_FAILURE() << "unknown function " << fn;
    return 99;
}

TEST(Strings, SearchFindsExpectedPosition)
{
    // A forward start below 1 acts as 1, and one past the end finds nothing. For lastPosFrom,
    // start is the last place a match may begin, and 0 or a value past the end means the whole
    // text: in abab, 2 gives 1 and 3 gives 3. wordPos needs a delimiter or the text's edge on both
    // sides, so in "concat cat" it passes over 4 and returns 8. The grave accent is no delimiter,
    // so a`cat has no match.
    const PosCase cases[] = {PosCase{"posFrom", "b", "abcabc", 1, 2},
                             PosCase{"posFrom", "b", "abcabc", 3, 5},
                             PosCase{"posFrom", "b", "abcabc", 0, 2},
                             PosCase{"posFrom", "b", "abcabc", -4, 2},
                             PosCase{"posFrom", "b", "abcabc", 7, 0},
                             PosCase{"posFrom", "c", "abcabc", 6, 6},
                             PosCase{"posFrom", "", "abc", 1, 0},
                             PosCase{"posFrom", "B", "abc", 1, 0},
                             PosCase{"posFrom", "abcd", "abc", 1, 0},
                             PosCase{"posTextFrom", "B", "abcabc", 1, 2},
                             PosCase{"posTextFrom", "ABC", "xxabc", 1, 3},
                             PosCase{"posTextFrom", "", "abc", 1, 0},
                             PosCase{"lastPosFrom", "ab", "abab", 0, 3},
                             PosCase{"lastPosFrom", "ab", "abab", 2, 1},
                             PosCase{"lastPosFrom", "ab", "abab", 3, 3},
                             PosCase{"lastPosFrom", "ab", "abab", 99, 3},
                             PosCase{"lastPosFrom", "ab", "xxab", 2, 0},
                             PosCase{"lastPosFrom", "x", "", 0, 0},
                             PosCase{"charPosFrom", "/", "a/b/c", 1, 2},
                             PosCase{"charPosFrom", "/", "a/b/c", 3, 4},
                             PosCase{"charPosFrom", "/", "a/b/c", 9, 0},
                             PosCase{"lastCharPos", "/", "a/b/c", 0, 4},
                             PosCase{"lastCharPos", "/", "", 0, 0},
                             PosCase{"wordPos", "cat", "concat cat", 1, 8},
                             PosCase{"wordPos", "cat", "cat, dog", 1, 1},
                             PosCase{"wordPos", "cat", "cats", 1, 0},
                             PosCase{"wordPos", "cat", "the cat", 1, 5},
                             PosCase{"wordPos", "Cat", "the cat", 1, 0},
                             PosCase{"wordPos", "cat", "cat cat", 2, 5},
                             PosCase{"wordPos", "cat", "a`cat", 1, 0},
                             PosCase{"wordPosText", "Cat", "the CAT.", 1, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(runSearch(c), c.expected) << c.fn << "('" << c.sub << "', '" << c.s << "', " << c.start << ")";
    }
}

TEST(Strings, CaseConversionFoldsAsciiAndNonAscii)
{
    EXPECT_EQ(upperStr("abc Äöü é 1"), "ABC ÄÖÜ É 1");
    EXPECT_EQ(lowerStr("ÀBC Straße"), "àbc straße");
    // Bytes that are not UTF-8 pass unchanged.
    EXPECT_EQ(upperStr(std::string("a\xff"
                                   "b")),
              std::string("A\xff"
                          "B"));
}

TEST(Strings, SameTextComparesLengthAndIgnoresAsciiCase)
{
    EXPECT_TRUE(sameTextStr("Folders", "FOLDERS"));
    EXPECT_FALSE(sameTextStr("Folder", "Folders"));
    EXPECT_TRUE(sameTextStr("", ""));
    EXPECT_TRUE(sameChar('a', 'A', true));
    EXPECT_FALSE(sameChar('a', 'A', false));
}

TEST(Strings, TrimAndCompressBlanks)
{
    EXPECT_EQ(trimBlanks(" \t \r\n "), "");
    EXPECT_EQ(trimBlanks("\t a b \n"), "a b");
    EXPECT_EQ(trimBlanks(" ab ", true), "AB");
    EXPECT_EQ(compressBlanks("  a \t\r\n b   c  "), "a b c");
    EXPECT_EQ(compressBlanks(" x  y ", true), "X Y");
}

TEST(Strings, PadNeverCuts)
{
    EXPECT_EQ(padStr("abc", 2, ' '), "abc");
    // The sign of the width picks the side: -5 puts two zeros in front of abc, 5 puts two dots
    // behind it. intToStrPad pads in front for a positive width.
    EXPECT_EQ(padStr("abc", -5, '0'), "00abc");
    EXPECT_EQ(padStr("abc", 5, '.'), "abc..");
    EXPECT_EQ(padStr("abc", 0, '.'), "abc");
    EXPECT_EQ(intToStrPad(42, 5, '0'), "00042");
    EXPECT_EQ(intToStrPad(12345, 2, '0'), "12345");
    EXPECT_EQ(intToStrPad(7, 0, '0'), "7");
    EXPECT_EQ(intToStrPad(int64_t{5000000000}, 0, ' '), "5000000000");
}

struct ReplaceCase
{
    std::string find, with, s, expected;
    bool ignoreCase;
};

TEST(Strings, ReplaceIsLeftToRightWithoutRescan)
{
    // The search goes on after the inserted text. That makes aaaa, with aa turned into a, end as
    // aa and not a, and lets a grow to aa without running forever. An empty search text changes
    // nothing.
    const ReplaceCase cases[] = {
        {"aa", "a", "aaaa", "aa", false}, {"a", "aa", "aaa", "aaaaaa", false},
        {"ab", "", "abcab", "c", false},  {"", "x", "abc", "abc", false},
        {"x", "y", "", "", false},        {"AB", "-", "abAB", "ab-", false},
        {"AB", "-", "abAB", "--", true},  {"&", "&amp;", "a&b&", "a&amp;b&amp;", false},
        {"abc", "x", "ab", "ab", false},
    };
    for (const auto& c : cases) {
        auto got = c.ignoreCase ? replaceAllText(c.find, c.with, c.s) : replaceAll(c.find, c.with, c.s);
        EXPECT_EQ(got, c.expected) << c.find << " -> " << c.with << " in " << c.s;
    }
    EXPECT_EQ(replaceChar("a\\b\\c", '\\', '/'), "a/b/c");
    EXPECT_EQ(replaceChar("aAbB", 'a', 'x', true), "xxbB");
}

TEST(Strings, CapitalizeWordsLowersThenCapitalizesEachWord)
{
    EXPECT_EQ(capitalizeWords("hELLO wORLD-wide"), "Hello World-Wide");
    EXPECT_EQ(capitalizeWords("  élan vital"), "  Élan Vital");
    EXPECT_EQ(capitalizeWords(""), "");
}

TEST(Strings, SplitWordsAppendsRuns)
{
    std::vector<std::string> list{"first"};
    splitWords("  one,two;;three ", list);
    EXPECT_EQ(list, (std::vector<std::string>{"first", "one", "two", "three"}));
    EXPECT_TRUE(splitWords(" ,;. ").empty());
    // Non-ASCII letters are word characters; the grave accent is not a delimiter.
    EXPECT_EQ(splitWords("café`s déjà-vu"), (std::vector<std::string>{"café`s", "déjà", "vu"}));
    CharSet comma(",");
    EXPECT_EQ(splitWords("a b,c", comma), (std::vector<std::string>{"a b", "c"}));
}

TEST(Strings, StandardDelimiterSet)
{
    // The gaps are digits, letters and 96, the grave accent; 127 and all bytes above stay out too,
    // so UTF-8 letters are not torn apart. Zero is checked on its own below.
    for (int c = 1; c < 256; ++c) {
        bool expected = (c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95) || (c >= 123 && c <= 126);
        EXPECT_EQ(kStandardDelimiters.contains(static_cast<unsigned char>(c)), expected) << c;
    }
    EXPECT_FALSE(kStandardDelimiters.contains(static_cast<unsigned char>(0)));
}

TEST(Strings, StrToIntSafe)
{
    // Letters and blanks before or between digits do not end the number, so "page 3 of 10" joins
    // to 310, while the minus in 1-2 ends it at 1. Eighteen nines still fit; a nineteenth would
    // pass 9223372036854775807.
    const std::pair<std::string, int64_t> cases[] = {
        {"12 pages", 12},
        {"-5", -5},
        {"1-2", 1},
        {"", 0},
        {"page 3 of 10", 310},
        {"+7", 7},
        {"-", 0},
        {"+", 0},
        {"--5", 0},
        {"abc", 0},
        {"-12-", 12},
        {"007", 7},
        {"5000000000", 5000000000LL},
        // Reading stops before the value would overflow, like at any unreadable character.
        {"99999999999999999999", 999999999999999999LL},
    };
    for (const auto& [s, v] : cases) {
        EXPECT_EQ(strToIntSafe(s), v) << "'" << s << "'";
    }
}

TEST(Strings, FloatToStrPadKeepsTwoToFiveDecimals)
{
    // At least two and at most five decimals are written: 2.125 keeps three, 3.14159265 ends at
    // five. A positive width pads in front, and values that are not finite give an empty string.
    EXPECT_EQ(floatToStrPad(1.5), "1.50");
    EXPECT_EQ(floatToStrPad(0), "0.00");
    EXPECT_EQ(floatToStrPad(3.14159265), "3.14159");
    EXPECT_EQ(floatToStrPad(2.125), "2.125");
    EXPECT_EQ(floatToStrPad(-0.5), "-0.50");
    EXPECT_EQ(floatToStrPad(1.5, 7, '*'), "***1.50");
    EXPECT_EQ(floatToStrPad(std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(floatToStrPad(std::numeric_limits<double>::infinity()), "");
}

TEST(Strings, FormatThousandsUsesLocaleSeparator)
{
    kiv::Locale loc = kiv::Locale::iso();
    EXPECT_EQ(formatThousands(0, loc), "0");
    EXPECT_EQ(formatThousands(999, loc), "999");
    EXPECT_EQ(formatThousands(1000, loc), "1,000");
    EXPECT_EQ(formatThousands(-1234567, loc), "-1,234,567");
    EXPECT_EQ(formatThousands(5368709120LL, loc), "5,368,709,120");
    // The lowest int64_t has no positive counterpart in its type, so its digits cannot be had by
    // simply negating it.
    EXPECT_EQ(formatThousands(INT64_MIN, loc), "-9,223,372,036,854,775,808");
    loc.thousandsSeparator = ".";
    EXPECT_EQ(formatThousands(1234567, loc), "1.234.567");
}

TEST(Strings, Backslashes)
{
    EXPECT_EQ(addBackslash(""), "");
    EXPECT_EQ(addBackslash("a"), "a\\");
    EXPECT_EQ(addBackslash("a\\"), "a\\");
    EXPECT_EQ(removeBackslash("a\\\\"), "a\\");
    EXPECT_EQ(removeBackslash("a"), "a");
    EXPECT_EQ(removeBackslash(""), "");
}

TEST(Strings, BackslashEscapesKeepAValueOnOneLineAndReadBack)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},         {"", ""},         {"a\\b", "a\\\\b"}, {"tab\there", "tab\\there"},
        {"cr\rlf\n", "cr\\rlf\\n"}, {"\\n", "\\\\n"}, // a backslash before an n stays two characters
    };
    // Both directions use the same table, so each escape must read back to its value. A backslash
    // is doubled, which keeps a real backslash plus n apart from the escape for a line feed.
    for (const auto& [value, escaped] : cases) {
        EXPECT_EQ(backslashEscape(value), escaped) << value;
        EXPECT_EQ(backslashUnescape(escaped), value) << escaped;
    }
    // Each of these ends in a lone backslash or has an unknown character after it; escapes are
    // case-sensitive, so \N is refused though \n is known.
    for (const char* bad : {"\\", "a\\", "\\x", "\\N", "\\0"}) {
        EXPECT_FALSE(backslashUnescape(bad)) << bad;
    }
}

class StrFileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The seed and the test name keep tests apart, but the name can come up again in a later
        // run, so anything left there is removed first.
        m_dir = std::filesystem::temp_directory_path() /
                ("kivstr-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string read(const std::filesystem::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    std::filesystem::path m_dir;
};

TEST_F(StrFileTest, AppendTwiceSeparatesWithCrLfAndNoFinalLineEnd)
{
    auto p = (m_dir / "log.txt").string();
    appendStrToFile(p, "first", true);
    // The separator is written ahead of the new text, not after it, which is why the result has no
    // line end of its own at the end.
    appendStrToFile(p, "second", true);
    EXPECT_EQ(read(p), "first\r\nsecond");
}

TEST_F(StrFileTest, AppendRules)
{
    auto p = (m_dir / "a.txt").string();
    saveStrToFile(p, "x\n");
    appendStrToFile(p, "y", true); // already ends in a line end
    EXPECT_EQ(read(p), "x\ny");
    appendStrToFile(p, "", true); // nothing happens
    EXPECT_EQ(read(p), "x\ny");
    appendStrToFile(p, "z", false);
    EXPECT_EQ(read(p), "x\nyz");
    saveStrToFile(p, "");
    appendStrToFile(p, "w", true); // empty file: no line end first
    EXPECT_EQ(read(p), "w");
}

TEST_F(StrFileTest, SaveOverwritesAndReportsFailure)
{
    auto p = (m_dir / "s.txt").string();
    saveStrToFile(p, "long text");
    saveStrToFile(p, "ab");
    EXPECT_EQ(read(p), "ab");
    // The parent directory is not created; the failure is thrown.
    EXPECT_THROW(saveStrToFile((m_dir / "missing" / "x.txt").string(), "a"), kiv::Error);
}

} // namespace
