// The keys of the users table: a generated table password is a 256-bit key used without
// stretching, and a catalogue made when table passwords were short words (kept as a fixture made
// by that version) is sealed again under a new key on its first opening, with nothing lost.

#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "catalogue_fixture.h"

#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

using namespace kiv::catalogue;
using ::testing::MatchesRegex;

namespace {

constexpr const char* kOldPassword = "xg94to1wa";

std::string readText(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string metaValueOf(const std::string& db, const std::string& key)
{
    sqlite3* h = nullptr;
    sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT \"Value\" FROM meta WHERE \"Key\" = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    std::string out = sqlite3_step(st) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

UserRecord plainUser(const std::string& id, const std::string& name)
{
    UserRecord u;
    u.userId = id;
    u.userName = name;
    u.security = "User";
    return u;
}

std::vector<std::string> userLines(const Catalogue& cat)
{
    std::vector<std::string> out;
    for (const auto& u : cat.users()) {
        out.push_back(u.userId + "|" + u.userName + "|" + u.security + "|" + u.date.toIso().substr(0, 10));
    }
    return out;
}

class UserKeys : public TempDirTest
{
  protected:
    // The catalogue of the earlier version: users ROOT (Admin) and CLERK "Clara Clerk", sealed
    // under the short table password, and its settings file with tablePasswordLines in place of
    // the fixture's TablePassword line.
    void installOldCatalogue(const std::string& tablePasswordLines = std::string("TablePassword=") + kOldPassword)
    {
        const std::string fixture = std::string(KIV_FIXTURES) + "/catalogue/old_users_key/";
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(path("kiv.db").c_str(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, readText(fixture + "kiv.sql").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
        std::string ini = readText(fixture + "wynkiv.ini");
        ini.replace(ini.find("TablePassword="), std::string("TablePassword=").size() + 9, tablePasswordLines);
        std::ofstream(path("wynkiv.ini"), std::ios::binary) << ini;
    }

    std::string setting(const std::string& key)
    {
        SettingsFile f(path("wynkiv.ini"));
        f.load();
        return f.value("General", key).value_or("");
    }

    const std::vector<std::string> m_fixtureUsers{"CLERK|Clara Clerk|User|2026-12-15", "ROOT|ROOT|Admin|2026-12-15"};
};

TEST_F(UserKeys, NewCataloguesUseAGeneratedKeyWithoutStretching)
{
    {
        auto cat = Catalogue::create(m_dir, "creator");
        addUser(*cat, plainUser("second", "Second"));
    }
    EXPECT_THAT(setting("TablePassword"), MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(metaValueOf(path("kiv.db"), "users_kdf"), "key256-kdf1");
    auto cat = Catalogue::open(m_dir);
    EXPECT_EQ(checkUser(*cat, "second").userName, "Second");
}

TEST_F(UserKeys, AnOldCatalogueIsSealedAgainUnderANewKeyWithNothingLost)
{
    installOldCatalogue();
    EXPECT_THAT(metaValueOf(path("kiv.db"), "users_kdf"), ::testing::StartsWith("argon2id13:"));
    {
        auto cat = Catalogue::open(m_dir);
        EXPECT_EQ(userLines(*cat), m_fixtureUsers);
    }
    const std::string key = setting("TablePassword");
    EXPECT_THAT(key, MatchesRegex("[0-9a-f]{64}"));
    EXPECT_EQ(setting("PreviousTablePassword"), "");
    EXPECT_EQ(metaValueOf(path("kiv.db"), "users_kdf"), "key256-kdf1");
    EXPECT_EQ(metaValueOf(path("kiv.db"), "users_salt"), "");
    // Other settings are untouched, and the next opening finds the same users under the same key.
    EXPECT_EQ(setting("ThumbnailSize"), "150");
    auto cat = Catalogue::open(m_dir);
    EXPECT_EQ(userLines(*cat), m_fixtureUsers);
    EXPECT_EQ(checkUser(*cat, "clerk").userName, "Clara Clerk");
    EXPECT_EQ(setting("TablePassword"), key);
    // Users are still added, changed and found by name after the new sealing.
    addUser(*cat, plainUser("third", "Third"));
    EXPECT_EQ(cat->findUser("THIRD")->userName, "Third");
}

// A sealing stopped after the settings file took the new key and before the catalogue committed:
// the old password, kept beside it, still opens the table, which is then sealed again.
TEST_F(UserKeys, AStoppedSealingIsFinishedAtTheNextOpening)
{
    installOldCatalogue("TablePassword=" + std::string(64, 'a') + "\nPreviousTablePassword=" + kOldPassword);
    auto cat = Catalogue::open(m_dir);
    EXPECT_EQ(userLines(*cat), m_fixtureUsers);
    EXPECT_EQ(metaValueOf(path("kiv.db"), "users_kdf"), "key256-kdf1");
    EXPECT_NE(setting("TablePassword"), std::string(64, 'a'));
    EXPECT_EQ(setting("PreviousTablePassword"), "");
    EXPECT_EQ(userLines(*Catalogue::open(m_dir)), m_fixtureUsers);
}

// A table password that does not open the table changes nothing: the table stays as it was and
// the refusal names the setting.
TEST_F(UserKeys, AWrongOldPasswordChangesNothing)
{
    installOldCatalogue("TablePassword=wrongpass");
    const std::string before = readText(path("wynkiv.ini"));
    auto cat = Catalogue::open(m_dir);
    EXPECT_THAT(threwMessage([&] { cat->users(); }), ::testing::HasSubstr("TablePassword"));
    EXPECT_EQ(readText(path("wynkiv.ini")), before);
    EXPECT_THAT(metaValueOf(path("kiv.db"), "users_kdf"), ::testing::StartsWith("argon2id13:"));
}

} // namespace
