#include "population/work_pool.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

using kiv::population::WorkPool;

namespace {

int threadNice()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
}

// A pool made to stay out of its maker's way runs its jobs at a lower priority; the maker, and
// the threads of a plain pool, keep the maker's.
TEST(WorkPool, NicedPoolRunsBelowItsMaker)
{
    const int mine = threadNice();
    WorkPool plain(1);
    WorkPool niced(2, 5);
    EXPECT_EQ(plain.submit(threadNice).get(), mine);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(niced.submit(threadNice).get(), std::min(mine + 5, 19));
    }
    EXPECT_EQ(threadNice(), mine);
}

} // namespace
