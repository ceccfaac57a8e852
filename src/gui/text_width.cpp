/*
 * Measures a bounded number of texts to find a column's width, picking the candidates by character
 * count first and measuring them with the font afterwards.
 */
#include "gui/text_width.h"

#include <QFontMetrics>
#include <algorithm>

namespace kiv::gui {

int widestTextWidth(const QFontMetrics& metrics, std::vector<QString> texts)
{
    // With 1,200 texts, nth_element puts the 1,000th longest at index 999 and nothing shorter
    // before it, so erasing from index 1,000 drops the 200 shortest. The 1,000 kept are in no
    // particular order, which the maximum below does not mind, and this costs less than a full
    // sort.
    if (texts.size() > kMeasuredTexts) {
        const auto last = texts.begin() + static_cast<std::ptrdiff_t>(kMeasuredTexts);
        std::nth_element(texts.begin(), last - 1, texts.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        texts.erase(last, texts.end());
    }
    int widest = 0;
    for (const QString& text : texts) {
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    return widest;
}

} // namespace kiv::gui
