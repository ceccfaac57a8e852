#include "gui/group_colours.h"

#include "util/color.h"

#include <cmath>

namespace kiv::gui {

QColor GroupColours::next(int brightnessFactor)
{
    std::uniform_int_distribution<int> channel(0, 255);
    Rgb c{static_cast<uint8_t>(channel(m_random)), static_cast<uint8_t>(channel(m_random)),
          static_cast<uint8_t>(channel(m_random))};
    c = lightenColor(c, brightnessFactor);
    return QColor(c.r, c.g, c.b);
}

QColor readableTextColour(const QColor& background)
{
    // Relative luminance (sRGB weights); black text above the middle grey of perceived lightness.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double l =
        0.2126 * linear(background.redF()) + 0.7152 * linear(background.greenF()) + 0.0722 * linear(background.blueF());
    // The contrast of black is (l + 0.05) / 0.05, of white 1.05 / (l + 0.05); they are equal at l = 0.179.
    return l > 0.179 ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace kiv::gui
