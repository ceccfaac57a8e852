/*
 * Lightens a colour by moving each channel towards 255 in tenths.
 */
#include "util/color.h"

namespace kiv {

Rgb lightenColor(Rgb color, int factor)
{
    if (factor <= 0) {
        return color;
    }
    if (factor > 10) {
        factor = 10;
    }
    // 100 at factor 5 gives 177.
    auto lighten = [factor](uint8_t c) { return static_cast<uint8_t>(c + factor * (255 - c) / 10); };
    return Rgb{lighten(color.r), lighten(color.g), lighten(color.b)};
}

} // namespace kiv
