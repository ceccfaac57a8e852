#pragma once

#include <cstdint>

namespace kiv {

struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// Each channel c becomes c + factor * (255 - c) / 10 (integer division). A factor of 0 or
// less returns the colour unchanged, above 10 counts as 10 (white).
Rgb lightenColor(Rgb color, int factor);

} // namespace kiv
