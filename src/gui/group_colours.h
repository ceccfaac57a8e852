#pragma once

// The row-group colours of the lists: consecutive rows of one group share a random background,
// lightened by the BrightnessFactor setting, and their text takes whichever of black or white reads
// better on it.

#include <QColor>
#include <random>

namespace kiv::gui {

// Draws the group colours of one list. Each list keeps its own source so that tests can seed it.
class GroupColours
{
  public:
    // A colour with random channels, lightened by brightnessFactor (0 keeps it, 9 is nearly white).
    QColor next(int brightnessFactor);
    // Makes the colours that follow repeatable (tests).
    void seed(unsigned seed) { m_random.seed(seed); }

  private:
    std::mt19937 m_random{std::random_device{}()};
};

// Black or white, whichever reads better on background (the higher contrast ratio).
QColor readableTextColour(const QColor& background);

} // namespace kiv::gui
