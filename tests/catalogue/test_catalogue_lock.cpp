// A catalogue-wide lock is held by one taker at a time, on a catalogue file and on a server alike;
// the second taker learns who holds it, and the lock is free again once its holder lets go.

#include "catalogue/catalogue_lock.h"
#include "catalogue_fixture.h"
#include "store_backends.h"

#include <gtest/gtest.h>
#include <string>

using namespace kiv::catalogue;

namespace {

class CatalogueLockTest : public StoreTest
{
  protected:
    CatalogueLocation location()
    {
        if (GetParam() == Backend::PostgreSQL) {
            return {m_dir.path(), newSchemaUri()};
        }
        return {m_dir.path(), {}};
    }

  private:
    TempDir m_dir;
};

TEST_P(CatalogueLockTest, OneHolderAtATimeAndTheSecondLearnsWho)
{
    const CatalogueLocation where = location();
    std::string heldBy = "stale";
    auto first = takeCatalogueLock(where, "kivbot", "111 first.example", &heldBy);
    ASSERT_TRUE(first);
    EXPECT_EQ(heldBy, "");

    auto second = takeCatalogueLock(where, "kivbot", "222 second.example", &heldBy);
    EXPECT_FALSE(second);
    EXPECT_EQ(heldBy, "111 first.example");

    // Another name is another lock.
    EXPECT_TRUE(takeCatalogueLock(where, "other", "333 third.example", &heldBy));

    first.reset();
    auto again = takeCatalogueLock(where, "kivbot", "222 second.example", &heldBy);
    EXPECT_TRUE(again);
}

KIV_STORE_TEST_SUITE(CatalogueLockTest);

} // namespace
