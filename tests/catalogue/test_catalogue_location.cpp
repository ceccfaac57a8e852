// Where a catalogue is: a postgresql:// address or a directory whose wynkiv.ini names a server,
// passwords kept out of addresses that are stored or shown, and a workstation connected to a
// catalogue on a server that then opens it from its own directory.

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_location.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

using namespace kiv::catalogue;
using ::testing::HasSubstr;

namespace {

void writeSettings(const std::string& dir, const std::string& lines)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/wynkiv.ini") << "; settings\n\n[General]\n" << lines;
}

TEST(ServerAddress, PasswordsAreFoundAndHidden)
{
    struct Case
    {
        const char* address;
        bool hasPassword;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://kiv@db.example/cat", false, "postgresql://kiv@db.example/cat"},
        {"postgresql://kiv:s3cret@db.example/cat", true, "postgresql://kiv:****@db.example/cat"},
        {"postgres://kiv:p%40ss@db.example:5433/cat?sslmode=require", true,
         "postgres://kiv:****@db.example:5433/cat?sslmode=require"},
        {"postgresql://db.example/cat?user=kiv&password=s3cret&sslmode=require", true,
         "postgresql://db.example/cat?user=kiv&password=****&sslmode=require"},
        {"postgresql://db.example:5432/cat?options=-csearch_path%3Dkiv", false,
         "postgresql://db.example:5432/cat?options=-csearch_path%3Dkiv"},
        // An "@" after the authority is no user information.
        {"postgresql://db.example/cat?application_name=a:b@c", false,
         "postgresql://db.example/cat?application_name=a:b@c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serverAddressHasPassword(c.address), c.hasPassword) << c.address;
        EXPECT_EQ(showServerAddress(c.address), c.shown) << c.address;
    }
    const std::pair<const char*, const char*> compact[] = {
        {"postgresql://kiv:s3cret@db.example:5433/cat?sslmode=require", "kiv:****@db.example:5433/cat"},
        {"postgres://db.example/cat", "db.example/cat"},
        // The schema of a catalogue that shares its database with others.
        {"postgresql://db.example/cat?options=-csearch_path%3Dsales", "db.example/cat, schema sales"},
        {"postgresql://db.example/cat?sslmode=require&options=-c%20search_path%3Dsales,public",
         "db.example/cat, schema sales"},
        {"postgresql://db.example/cat?options=-cstatement_timeout%3D5s", "db.example/cat"},
    };
    for (const auto& [address, shown] : compact) {
        EXPECT_EQ(compactServerAddress(address), shown) << address;
    }
}

class CatalogueLocationTest : public TempDirTest
{
};

TEST_F(CatalogueLocationTest, DirectoriesAndAddressesResolve)
{
    const std::string local = path("local");
    const std::string named = path("named");
    writeSettings(named, "Catalogue=postgresql://kiv@db.example/cat\n");
    ::setenv("WYNKIV_HOME", local.c_str(), 1);

    // An address: the server, with the usual local directory.
    CatalogueLocation a = resolveCatalogueLocation("postgresql://kiv@db.example/cat");
    EXPECT_EQ(a.server, "postgresql://kiv@db.example/cat");
    EXPECT_EQ(a.directory, local);
    // A directory whose settings name a server; a directory without (or with an empty value).
    CatalogueLocation b = resolveCatalogueLocation(named);
    EXPECT_EQ(b.directory, named);
    EXPECT_EQ(b.server, "postgresql://kiv@db.example/cat");
    EXPECT_FALSE(resolveCatalogueLocation({}).onServer());
    writeSettings(local, "Catalogue=\n");
    EXPECT_FALSE(resolveCatalogueLocation({}).onServer());
    ::unsetenv("WYNKIV_HOME");
}

TEST_F(CatalogueLocationTest, UnfitServerSettingsAreRefused)
{
    const std::string dir = path("ws");
    writeSettings(dir, "Catalogue=postgresql://kiv:s3cret@db.example/cat\n");
    const std::string withPassword = threwMessage([&] { resolveCatalogueLocation(dir); });
    EXPECT_THAT(withPassword, HasSubstr("holds a password: keep it in ~/.pgpass"));
    EXPECT_THAT(withPassword, ::testing::Not(HasSubstr("s3cret")));
    writeSettings(dir, "Catalogue=/srv/elsewhere\n");
    EXPECT_THAT(threwMessage([&] { resolveCatalogueLocation(dir); }), HasSubstr("is not a postgresql:// address"));
}

TEST_F(CatalogueLocationTest, AServerCatalogueNeedsItsTablePassword)
{
    ::unsetenv("KIV_TABLE_PASSWORD");
    const CatalogueLocation location{path("ws"), "postgresql://kiv@db.example/cat"};
    EXPECT_THAT(threwMessage([&] { serverTablePassword(location); }),
                HasSubstr("needs its TablePassword: run \"kiv connect\""));
    writeSettings(location.directory, "TablePassword=abc\n");
    EXPECT_EQ(serverTablePassword(location), "abc");
    ::setenv("KIV_TABLE_PASSWORD", "fromenv", 1);
    EXPECT_EQ(serverTablePassword(location), "fromenv");
    ::unsetenv("KIV_TABLE_PASSWORD");
}

// Connecting a workstation to the catalogue on the test server.
class ServerConnection : public StoreTest
{
  protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ::unsetenv("KIV_TABLE_PASSWORD");
    }
    TempDir m_temp;
    const std::string m_dir = m_temp.path();
};
INSTANTIATE_TEST_SUITE_P(Server, ServerConnection, ::testing::Values(Backend::PostgreSQL), backendName);

TEST_P(ServerConnection, AWorkstationOpensTheServerFromItsDirectory)
{
    const std::string uri = newSchemaUri();
    const std::string password = generateTablePassword();
    {
        auto server = PgStore::open(uri, password);
        UserRecord anna;
        anna.userId = "ANNA";
        anna.userName = "Anna";
        anna.security = "Admin";
        addUser(*server, anna);
        server->insertDriveMap({"Docs", "/srv/docs", ""});
    }
    const std::string ws = m_dir + "/ws";
    const std::string own = m_dir + "/own";
    Catalogue::create(own, "ANNA");
    const std::string ownSettings = loadUserSettings(own).tablePassword;

    // Each refusal writes nothing.
    EXPECT_THAT(threwMessage([&] { connectToServer(ws, uri, generateTablePassword(), "ANNA"); }),
                HasSubstr("does not open the users table"));
    EXPECT_THAT(threwMessage([&] { connectToServer(ws, uri, password, "NOBODY"); }),
                HasSubstr("You have no rights to use the application"));
    EXPECT_THAT(threwMessage([&] { connectToServer(ws, "postgresql://kiv:pw@127.0.0.1/x", password, "ANNA"); }),
                HasSubstr("~/.pgpass"));
    EXPECT_FALSE(std::filesystem::exists(ws + "/wynkiv.ini"));
    EXPECT_THAT(threwMessage([&] { connectToServer(own, uri, password, "ANNA"); }),
                HasSubstr("holds a catalogue of its own"));
    EXPECT_EQ(loadUserSettings(own).tablePassword, ownSettings);

    connectToServer(ws, uri, password, "ANNA");
    const CatalogueLocation location = resolveCatalogueLocation(ws);
    EXPECT_EQ(location.server, uri);
    auto store = openCatalogueStore(location);
    EXPECT_EQ(store->directory(), ws);
    EXPECT_EQ(store->databaseFile(), "");
    EXPECT_TRUE(store->findDriveMap("Docs"));
    EXPECT_EQ(checkUser(*store, "anna").userId, "ANNA");
}

} // namespace
