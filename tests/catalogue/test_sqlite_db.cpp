// The connection layer: our NOCASE collation must order exactly as SQLite's built-in one (files
// and indexes are shared with any other SQLite program), and text bound by reference must arrive
// whole, NUL bytes included.

#include "catalogue/sqlite_db.h"

#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

using namespace kiv::catalogue::detail;

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A plain SQLite connection: its NOCASE is the built-in one.
class BuiltIn
{
  public:
    BuiltIn()
    {
        sqlite3_open(":memory:", &m_db);
        sqlite3_prepare_v2(
            m_db, "SELECT CASE WHEN ?1 COLLATE NOCASE < ?2 THEN -1 WHEN ?1 COLLATE NOCASE = ?2 THEN 0 ELSE 1 END", -1,
            &m_stmt, nullptr);
    }
    ~BuiltIn()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    int compare(const std::string& a, const std::string& b)
    {
        sqlite3_reset(m_stmt);
        sqlite3_bind_text(m_stmt, 1, a.data(), static_cast<int>(a.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_stmt, 2, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(m_stmt), SQLITE_ROW);
        return sqlite3_column_int(m_stmt, 0);
    }

  private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

int ours(const std::string& a, const std::string& b)
{
    return sign(compareNoCase(nullptr, static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data()));
}

TEST(SqliteDb, NoCaseOrdersAsSqlitesOwn)
{
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"", "a"},
        {"abc", "ABC"},
        {"abc", "ABD"},
        {"\\Projects\\2024\\Reports\\", "\\projects\\2024\\reports\\"},   // equal except case, past 8 bytes
        {"\\Projects\\2024\\Reports\\", "\\Projects\\2024\\Reports\\X"},  // a prefix of the other
        {"\\Projects\\2024\\Reports\\a", "\\Projects\\2024\\Reports\\B"}, // differs only in the last byte
        {"_", "a"},                                                       // '_' lies between 'Z' and 'a'
        {"[", "a"},
        {"@", "A"},
        {"Caf\xc3\xa9", "CAF\xc3\x89"},       // non-ASCII letters are not folded
        {"abcdefgh\0ijk"s, "ABCDEFGH\0xyz"s}, // a NUL ends the comparison
        {"abcdefgh\0ijk"s, "abcdefgh"s},
        {"abc\0"s, "abc"s},
        {"abcdefghijklmn\0p"s, "abcdefghijklmn\0q"s},
        {"abcdefghijklmnop"s, "abcdefghijklm\0op"s},
        {"\xff\xfe", "\x01"},
    };
    BuiltIn builtIn;
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
        EXPECT_EQ(ours(a, b), builtIn.compare(a, b));
        EXPECT_EQ(ours(b, a), builtIn.compare(b, a));
    }

    // Pairs that share long leading parts and differ in case, length or one byte somewhere.
    const std::string alphabet = std::string("aAzZbB\\_@[`{0") + '\0' + "\xc3\xa9";
    std::mt19937 rng(20261214);
    auto piece = [&](size_t len) {
        std::string s;
        for (size_t i = 0; i < len; ++i) {
            s += alphabet[rng() % alphabet.size()];
        }
        return s;
    };
    auto vary = [&](std::string s) {
        for (char& c : s) {
            if (rng() % 4 == 0 && std::isalpha(static_cast<unsigned char>(c))) {
                c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
            }
        }
        return s;
    };
    for (int i = 0; i < 5000; ++i) {
        std::string prefix = piece(rng() % 30);
        std::string a = prefix + piece(rng() % 12);
        std::string b = vary(prefix) + piece(rng() % 12);
        SCOPED_TRACE(testing::PrintToString(a) + " vs " + testing::PrintToString(b));
        ASSERT_EQ(ours(a, b), builtIn.compare(a, b));
        ASSERT_EQ(ours(b, a), builtIn.compare(b, a));
    }
}

TEST(SqliteDb, TextBoundByReferenceArrivesWhole)
{
    using namespace std::string_literals;
    Db db(":memory:", true);
    const std::string texts[] = {"", "plain", "with\0nul"s, std::string(100000, 'x')};
    for (const std::string& text : texts) {
        Query q(db, "SELECT length(CAST(?1 AS BLOB)), ?1 = ?2, typeof(?1)");
        q.bindRef(1, text).bind(2, std::string_view(text));
        ASSERT_TRUE(q.step());
        EXPECT_EQ(q.integer(0), static_cast<int64_t>(text.size()));
        EXPECT_EQ(q.integer(1), 1);
        EXPECT_EQ(q.text(2), "text");
    }
}

} // namespace
