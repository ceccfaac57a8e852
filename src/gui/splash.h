#pragma once

// The splash shown at start: 420 x 250, centred, above other windows, for 5 seconds or until clicked.

#include <QPixmap>
#include <QSplashScreen>

namespace kiv::gui {

class Splash : public QSplashScreen
{
    Q_OBJECT

  public:
    static constexpr int kShowMs = 5000;

    Splash();
    // The splash picture: the program's icon, name, purpose and version.
    static QPixmap picture();
    // Shows the splash; it closes itself after ms milliseconds or on a click, and is then deleted.
    void showFor(int ms = kShowMs);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The program's icon (from the program's resources), at the usual sizes.
QIcon applicationIcon();

} // namespace kiv::gui
