/*
 * Checks colour lightening, temp directory and user lookup, shell opening and help page mapping;
 * the cases are independent, though one temporarily changes the process environment.
 */
#include "util/color.h"
#include "util/help.h"
#include "util/system.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace {

TEST(LightenColor, Table)
{
    using kiv::Rgb;
    struct Case
    {
        Rgb in;
        int factor;
        Rgb out;
    };
    // Expected channels move factor tenths of the way to 255, fraction dropped: 100 at factor 5
    // gives 100 + 77.5, so 177. Factors above 10 saturate at white; zero or negative ones leave
    // the colour unchanged.
    const Case cases[] = {
        {{0, 0, 0}, 7, {178, 178, 178}},       {{0, 0, 0}, 10, {255, 255, 255}}, {{0, 0, 0}, 25, {255, 255, 255}},
        {{10, 20, 30}, 0, {10, 20, 30}},       {{10, 20, 30}, -3, {10, 20, 30}}, {{100, 200, 255}, 5, {177, 227, 255}},
        {{255, 255, 255}, 7, {255, 255, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kiv::lightenColor(c.in, c.factor), c.out) << c.factor;
    }
}

TEST(System, TempDirEndsWithSlashAndFollowsTmpdir)
{
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(kiv::sys::getTempDir(), "/var/tmp/");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(kiv::sys::getTempDir(), "/tmp/");
    // A TMPDIR that was unset at the start stays unset. EXPECT failures don't return early, so
    // this restore still runs.
    if (old) {
        ::setenv("TMPDIR", saved.c_str(), 1);
    }
}

TEST(System, LoginUserIsProcessOwner)
{
    std::string user = kiv::sys::getLoginUser("fallback");
    EXPECT_FALSE(user.empty());
    if (::geteuid() == 0) {
        EXPECT_EQ(user, "root");
    }
    EXPECT_EQ(kiv::sys::getNetworkUser(), user);
}

TEST(System, OpenWithShellReportsMissingFile)
{
    EXPECT_EQ(kiv::sys::openWithShell("/nonexistent/file.pdf"), 2);
    EXPECT_EQ(kiv::sys::openWithShell(""), 2);
}

TEST(Help, ContextsMapToPagesAndUnknownGoesToIndex)
{
    EXPECT_EQ(kiv::help::pageFor(kiv::help::MainWindow), "main-window.html");
    EXPECT_EQ(kiv::help::pageFor(316), "report-viewer.html");
    EXPECT_EQ(kiv::help::pageFor(9999), "index.html");
    std::set<std::string> pages;
    for (const auto& t : kiv::help::topics()) {
        // insert yields false in second for a duplicate, so two topics sharing a page fail here.
        EXPECT_TRUE(pages.insert(t.page).second) << "page used twice: " << t.page;
    }
}

} // namespace
