// The print preview's arithmetic: fit factors, the zoom tool's steps and limits, paging enablement,
// margins between centimetres and millimetres, the print scale's range.

#include "reports/print_geometry.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace kiv::reports;

TEST(PrintGeometry, FitToWidthOfA4At600DpiIn820PixelsIsAbout101Percent)
{
    // 20 of the 820 pixels are kept free. The remaining 800 at 96 dpi are 8.33 inches and the page
    // is 4960 / 600 = 8.27 inches wide, so the factor is about 1.008.
    const double factor = fitToWidthFactor(820, 96, 4960, 600);
    EXPECT_NEAR(factor, 800.0 / 96 / (4960.0 / 600), 1e-12);
    EXPECT_EQ(std::lround(factor * 100), 101);
}

TEST(PrintGeometry, FitToPageUsesHeightAndKeepsAPageInATinyArea)
{
    // A4 at 600 dpi is 7016 pixels high; 1000 - 20 pixels at 96 dpi.
    EXPECT_NEAR(fitToPageFactor(1000, 96, 7016, 600), 980.0 / 96 / (7016.0 / 600), 1e-12);
    // Taking 20 pixels from a height of 5 would give -15, yet the factor must stay positive.
    EXPECT_GT(fitToPageFactor(5, 96, 7016, 600), 0);
}

TEST(PrintGeometry, ZoomToolInStopsOnceTheFactorReaches20)
{
    double factor = 1;
    // The limit is tested before the step, not after it: 1.5^7 = 17.09 is still below 20, so one
    // more step to 25.63 is allowed, and from there the factor no longer changes.
    for (int i = 0; i < 7; ++i) {
        factor = zoomToolIn(factor);
    }
    EXPECT_NEAR(factor, 17.0859375, 1e-9);
    factor = zoomToolIn(factor);
    EXPECT_NEAR(factor, 25.62890625, 1e-9);
    EXPECT_DOUBLE_EQ(zoomToolIn(factor), factor);
}

TEST(PrintGeometry, ZoomToolOutStopsAtOrBelowATenth)
{
    double factor = 1;
    int steps = 0;
    // An unchanged factor marks the end of the range. The cap of 100 steps keeps the test from
    // hanging if that point is never reached.
    while (zoomToolOut(factor) != factor && steps < 100) {
        factor = zoomToolOut(factor);
        ++steps;
    }
    // After five steps the factor is 0.132, still above a tenth, so a sixth is taken.
    EXPECT_EQ(steps, 6); // 1 / 1.5^6 = 0.0878
    EXPECT_LE(factor, 0.1);
    EXPECT_GT(factor * 1.5, 0.1);
}

TEST(PrintGeometry, ZoomItemsInOrderWithTheirFactors)
{
    const auto& items = zoomItems();
    EXPECT_EQ(items[0].caption, "Fit To Page");
    EXPECT_EQ(items[1].caption, "Fit To Width");
    // The two fit modes and the custom entry come first, so the fixed percentages start at index
    // 3.
    EXPECT_EQ(items[2].mode, ZoomMode::Custom);
    const double factors[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
    for (size_t i = 0; i < std::size(factors); ++i) {
        EXPECT_EQ(items[i + 3].mode, ZoomMode::Fixed);
        EXPECT_DOUBLE_EQ(items[i + 3].factor, factors[i]);
        EXPECT_EQ(items[i + 3].caption, std::to_string(std::lround(factors[i] * 100)) + "%");
    }
}

TEST(PrintGeometry, PagingEnablement)
{
    struct Case
    {
        int current, count;
        bool next, previous, pageNumber;
    };
    // The current page counts from 0: of two pages, page 0 can only go forward and page 1 only
    // back. A current page past the end (4 of 3) still allows going back, and with fewer than two
    // pages everything is off.
    const Case cases[] = {
        {0, 1, false, false, false}, {0, 2, true, false, true}, {1, 2, false, true, true},
        {1, 3, true, true, true},    {4, 3, false, true, true}, {0, 0, false, false, false},
    };
    for (const auto& c : cases) {
        const auto s = pagingState(c.current, c.count);
        EXPECT_EQ(s.next, c.next) << c.current << "/" << c.count;
        EXPECT_EQ(s.previous, c.previous) << c.current << "/" << c.count;
        EXPECT_EQ(s.pageNumber, c.pageNumber) << c.current << "/" << c.count;
    }
}

TEST(PrintGeometry, MarginsBetweenCentimetresAndMillimetres)
{
    EXPECT_EQ(marginCmToMm(2.0), 20);
    EXPECT_DOUBLE_EQ(marginMmToCm(15), 1.5);
    // 1.26 cm is 12.6 mm, which rounds to 13; cutting off the fraction would give 12.
    EXPECT_EQ(marginCmToMm(1.26), 13);
    EXPECT_EQ(marginCmToMm(marginMmToCm(1000)), 1000);
}

TEST(PrintGeometry, PrintScaleKeptInItsRange)
{
    EXPECT_DOUBLE_EQ(clampPrintScale(0.01), 0.1);
    EXPECT_DOUBLE_EQ(clampPrintScale(25), 10);
    EXPECT_DOUBLE_EQ(clampPrintScale(1.25), 1.25);
    // NaN fails ordered comparisons with both limits, so it needs its own case and gives 1.
    EXPECT_DOUBLE_EQ(clampPrintScale(std::nan("")), 1);
}

TEST(PrintGeometry, ScreenPixelsOfAPage)
{
    // 4960 / 600 * 96 = 793.6, rounded to 794; at half zoom 396.8 becomes 397.
    EXPECT_EQ(screenPixels(4960, 600, 96, 1), 794);
    EXPECT_EQ(screenPixels(4960, 600, 96, 0.5), 397);
    // A resolution of 0 gives 0 pixels instead of a division by zero.
    EXPECT_EQ(screenPixels(4960, 0, 96, 1), 0);
}
