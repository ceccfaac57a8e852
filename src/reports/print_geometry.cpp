/*
 * Computes preview zoom, pixel sizes, paging state, margins and print scale from plain numbers,
 * with no state but the constant zoom table. Both fit functions share fitFactor, and the factor
 * they give is what screenPixels expects.
 */
#include "reports/print_geometry.h"

#include <algorithm>
#include <cmath>

namespace kiv::reports {

namespace {

constexpr double kMinFitFactor = 0.01;

double fitFactor(int clientPixels, double screenDpi, double pagePixels, double printerDpi)
{
    if (screenDpi <= 0 || pagePixels <= 0 || printerDpi <= 0) {
        return 1.0;
    }
    // Compares lengths in inches: 980 pixels less the gap of 20 at 96 dpi are 10 inches, a page of
    // 3000 pixels at 600 dpi is 5, so the factor is 2. A window smaller than the gap gives a
    // negative value, which the minimum replaces.
    const double factor = (clientPixels - kPageGap) / screenDpi / (pagePixels / printerDpi);
    return std::max(factor, kMinFitFactor);
}

} // namespace

const std::array<ZoomItem, 12>& zoomItems()
{
    static const std::array<ZoomItem, 12> items{{
        {"Fit To Page", ZoomMode::FitToPage, 0},
        {"Fit To Width", ZoomMode::FitToWidth, 0},
        {"Custom", ZoomMode::Custom, 0},
        {"25%", ZoomMode::Fixed, 0.25},
        {"50%", ZoomMode::Fixed, 0.5},
        {"75%", ZoomMode::Fixed, 0.75},
        {"100%", ZoomMode::Fixed, 1},
        {"125%", ZoomMode::Fixed, 1.25},
        {"150%", ZoomMode::Fixed, 1.5},
        {"200%", ZoomMode::Fixed, 2},
        {"300%", ZoomMode::Fixed, 3},
        {"400%", ZoomMode::Fixed, 4},
    }};
    return items;
}

double fitToPageFactor(int clientHeight, double screenDpi, double pageHeight, double printerDpi)
{
    return fitFactor(clientHeight, screenDpi, pageHeight, printerDpi);
}

double fitToWidthFactor(int clientWidth, double screenDpi, double pageWidth, double printerDpi)
{
    return fitFactor(clientWidth, screenDpi, pageWidth, printerDpi);
}

double zoomToolIn(double factor)
{
    // The limit is tested before the step, so a result may pass it: 19 becomes 28.5, and then
    // stays.
    return factor < 20 ? factor * 1.5 : factor;
}

double zoomToolOut(double factor)
{
    return factor > 0.1 ? factor / 1.5 : factor;
}

int screenPixels(double printerPixels, double printerDpi, double screenDpi, double factor)
{
    if (printerDpi <= 0) {
        return 0;
    }
    return static_cast<int>(std::lround(screenDpi * factor * printerPixels / printerDpi));
}

PagingState pagingState(int current, int count)
{
    PagingState s;
    // With a count of 0 or 1 and current 0, all three flags are false.
    s.next = current + 1 < count;
    s.previous = current > 0;
    s.pageNumber = count >= 2;
    return s;
}

int marginCmToMm(double cm)
{
    // Rounding loses fractions of a millimetre: 2.54 cm gives 25, which converts back to 2.5.
    return static_cast<int>(std::lround(cm * 10));
}

double marginMmToCm(int mm)
{
    return mm / 10.0;
}

double clampPrintScale(double scale)
{
    // Tested first because std::clamp would let NaN through. Infinities also give 1, not the
    // nearer limit.
    if (!std::isfinite(scale)) {
        return 1.0;
    }
    return std::clamp(scale, kMinPrintScale, kMaxPrintScale);
}

} // namespace kiv::reports
