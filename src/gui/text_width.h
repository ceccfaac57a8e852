#pragma once

// The width of the widest of many texts, for fitting a list's columns to them without measuring
// every row of a long list.

#include <QString>
#include <cstddef>
#include <vector>

class QFontMetrics;

namespace kiv::gui {

// The texts measured at most by widestTextWidth.
constexpr size_t kMeasuredTexts = 1000;

// The width metrics gives the widest of texts (0 for none). Of more than kMeasuredTexts texts only
// the kMeasuredTexts longest in characters are measured: measuring shapes the text, and measuring
// each of 100,000 file names took a third of a second, while the widest name is among the longest.
int widestTextWidth(const QFontMetrics& metrics, std::vector<QString> texts);

} // namespace kiv::gui
