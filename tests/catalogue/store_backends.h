#pragma once

// Store tests that run once per backend: the SQLite catalogue in memory, and the PostgreSQL
// catalogue in a schema of its own on the test server named by KIV_TEST_PG (make test starts
// one). Without KIV_TEST_PG the PostgreSQL runs are skipped, except under CI=true, where a
// missing server fails them.

#include "catalogue/store.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

enum class Backend { SQLite, PostgreSQL };

// The backend's name in failure messages.
inline void PrintTo(Backend b, std::ostream* os)
{
    *os << (b == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

class StoreTest : public ::testing::TestWithParam<Backend>
{
  protected:
    // Skips the PostgreSQL run when there is no server (fails it under CI=true).
    void SetUp() override;
    // Drops the PostgreSQL schemas of the test; the stores must be gone by then.
    void TearDown() override;
    // A new empty catalogue of the backend under test, with all nine tables; the caller owns it.
    std::unique_ptr<kiv::catalogue::Store> newStore();
    // PostgreSQL: the address of a new empty schema (dropped at the end) for user, or for the
    // server's superuser when user is empty.
    std::string newSchemaUri(const std::string& user = {});
    // PostgreSQL: the address of the schema of uri for another user.
    static std::string uriForUser(const std::string& uri, const std::string& user);
    // PostgreSQL: a connection of the server's superuser, for set-up outside the store.
    std::string serverUri() const { return m_uri; }

  private:
    std::string m_uri;
    std::vector<std::string> m_schemas;
};

// "SQLite" or "PostgreSQL", for test names.
std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// Runs the tests of a StoreTest fixture against both backends.
#define KIV_STORE_TEST_SUITE(Fixture)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Backends, Fixture, ::testing::Values(Backend::SQLite, Backend::PostgreSQL), backendName)
