/*
 * Gives each parameterised store test its backend: an in-memory SQLite catalogue, or a PostgreSQL
 * catalogue in a schema created for it. SetUp reads the server's address into m_uri, and newStore
 * passes through newSchemaUri, which creates a schema and notes it in m_schemas. TearDown drops
 * the noted schemas. A SQLite run leaves both fields empty and never connects.
 */
#include "store_backends.h"

#include "catalogue/catalogue.h"
#include "catalogue/pg_db.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"

#include <atomic>
#include <cstdlib>
#include <fmt/format.h>
#include <random>
#include <unistd.h>

using namespace kiv::catalogue;

namespace {

std::string serverAddress()
{
    const char* uri = std::getenv("KIV_TEST_PG");
    return uri ? uri : "";
}

bool underCi()
{
    const char* ci = std::getenv("CI");
    // Only the exact text "true" counts; "1" or an unset CI leads to a skip instead of a failure.
    return ci && std::string(ci) == "true";
}

// A schema name no other test process uses at the same time.
std::string freshSchemaName()
{
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The process ID separates processes on one machine and the counter the calls within one; the
    // random part helps where two machines share a server.
    return fmt::format("kivtest_{}_{}_{}", ::getpid(), ++counter, rd() % 100000);
}

// uri with the schema first on the search path (the connection option of libpq).
std::string uriWithSchema(const std::string& uri, const std::string& schema)
{
    // The option becomes a further parameter when the address has a "?" already. Its inner equals
    // sign is written %3D, since it belongs to the value of options.
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

void StoreTest::SetUp()
{
    if (GetParam() == Backend::SQLite) {
        return;
    }
    m_uri = serverAddress();
    if (m_uri.empty()) {
        if (underCi()) {
            FAIL() << "KIV_TEST_PG names no PostgreSQL server, which CI requires (make test starts one)";
        }
        GTEST_SKIP() << "KIV_TEST_PG is not set: no PostgreSQL server to test against (make test starts one)";
    }
}

std::unique_ptr<Store> StoreTest::newStore()
{
    if (GetParam() == Backend::SQLite) {
        return Catalogue::openInMemory();
    }
    return PgStore::open(newSchemaUri(), generateTablePassword());
}

std::string StoreTest::newSchemaUri(const std::string& user)
{
    const std::string schema = freshSchemaName();
    detail::PgConnection admin(m_uri);
    admin.exec(fmt::format("CREATE SCHEMA \"{}\"", schema));
    // Noted only after the CREATE succeeded, so TearDown does not try to drop a schema that was
    // never made.
    m_schemas.push_back(schema);
    const std::string uri = uriWithSchema(m_uri, schema);
    return user.empty() ? uri : uriForUser(uri, user);
}

std::string StoreTest::uriForUser(const std::string& uri, const std::string& user)
{
    // uri must contain "://". All between it and the "@" is replaced, a password included:
    // "root:pw@host/db" becomes "bob@host/db" for bob. Without an "@" the user is put in front of
    // the host.
    const size_t start = uri.find("://") + 3;
    const size_t at = uri.find('@', start);
    return uri.substr(0, start) + user + (at == std::string::npos ? "@" + uri.substr(start) : uri.substr(at));
}

void StoreTest::TearDown()
{
    if (m_schemas.empty()) {
        return;
    }
    // A new connection, as the one that created the schemas ended with newSchemaUri. CASCADE
    // removes the tables along with each schema.
    detail::PgConnection admin(m_uri);
    for (const auto& schema : m_schemas) {
        admin.exec(fmt::format("DROP SCHEMA \"{}\" CASCADE", schema));
    }
}
