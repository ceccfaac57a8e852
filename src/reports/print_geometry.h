#pragma once

// The arithmetic of the print preview, kept free of widgets so that it can be checked alone: zoom
// factors of the zoom box and the zoom tool, the fit-to-page and fit-to-width factors, paging
// enablement, page margins between centimetres and the millimetres of the margins dialog, and the
// range of the print scale.

#include <array>
#include <string_view>

namespace kiv::reports {

// The zoom box items in order; Custom keeps the current factor, the fit items compute one.
enum class ZoomMode { FitToPage, FitToWidth, Custom, Fixed };

struct ZoomItem
{
    std::string_view caption;
    ZoomMode mode;
    double factor; // the factor of a Fixed item, 0 for the others
};

// "Fit To Page", "Fit To Width", "Custom", then "25%" to "400%" with their factors.
const std::array<ZoomItem, 12>& zoomItems();

// The gap in screen pixels kept around the pages of the preview.
inline constexpr int kPageGap = 20;

// Zoom factor (1 = the paper's physical size on screen) at which a page of pageHeight printer pixels
// at printerDpi fills a page area of clientHeight screen pixels at screenDpi, less the gap. Never
// below 0.01, so a tiny window still shows a page.
double fitToPageFactor(int clientHeight, double screenDpi, double pageHeight, double printerDpi);
// The same across the width.
double fitToWidthFactor(int clientWidth, double screenDpi, double pageWidth, double printerDpi);

// The zoom tool: a left click multiplies by 1.5 while the factor is below 20, a right click divides
// by 1.5 while it is above 0.1; otherwise the factor stays.
double zoomToolIn(double factor);
double zoomToolOut(double factor);

// The size in screen pixels, rounded, of printerPixels at printerDpi shown at factor.
int screenPixels(double printerPixels, double printerDpi, double screenDpi, double factor);

// Which paging controls are enabled for page index current (from 0) of count pages.
struct PagingState
{
    bool next = false;       // "Next" and the next and last page buttons
    bool previous = false;   // "Prev" and the previous and first page buttons
    bool pageNumber = false; // the page-number button
};
PagingState pagingState(int current, int count);

// A margin of the page in centimetres as the whole number of millimetres the margins dialog shows
// (nearest), and a dialog value in millimetres as centimetres.
int marginCmToMm(double cm);
double marginMmToCm(int mm);

// The print scale's range and the scale brought into it (a value that is not a number gives 1).
inline constexpr double kMinPrintScale = 0.1;
inline constexpr double kMaxPrintScale = 10.0;
double clampPrintScale(double scale);

} // namespace kiv::reports
