/*
 * Draws the program icon and the start-up picture in code from one SVG resource, and shows that
 * picture as a self-deleting window. renderIcon() serves both applicationIcon() and
 * Splash::picture(), and registers the resources before it reads the SVG. A timer or a click ends
 * the splash through close().
 */
#include "gui/splash.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QTimer>

// The resources live in a static library: they must be registered explicitly (outside any namespace).
static void initGuiResources()
{
    static bool done = false;
    if (!done) {
        done = true;
        Q_INIT_RESOURCE(resources);
    }
}

namespace kiv::gui {

namespace {

const char* const kIconResource = ":/wynkiv/wynkiv.svg";

QPixmap renderIcon(int size)
{
    initGuiResources();
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; without this fill, the parts the SVG leaves open would
    // show garbage.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer{QString(kIconResource)};
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

} // namespace

QIcon applicationIcon()
{
    QIcon icon;
    // The SVG is rendered anew at each size, so small icons are not scaled down from a large
    // bitmap.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(renderIcon(size));
    }
    return icon;
}

// picture() runs before the base class is constructed, which works because it is static. It reads
// the application's font and version, so both must be set earlier.
Splash::Splash() : QSplashScreen(picture(), Qt::WindowStaysOnTopHint)
{
    setObjectName("Splash");
    // close() deletes the object, so a Splash has to be created with new, and its pointer is dead
    // after closing.
    setAttribute(Qt::WA_DeleteOnClose);
}

QPixmap Splash::picture()
{
    QPixmap pixmap(420, 250);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, 250);
    background.setColorAt(0, QColor("#2f7fb5"));
    background.setColorAt(1, QColor("#16415f"));
    p.fillRect(pixmap.rect(), background);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so 419 x 249 puts
    // the frame exactly on the edge of the 420 x 250 picture.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));

    p.drawPixmap(28, 61, renderIcon(128));

    p.setPen(Qt::white);
    QFont title = QApplication::font();
    title.setPixelSize(46);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(176, 62, 230, 60), Qt::AlignLeft | Qt::AlignVCenter, "WynKiv");

    QFont subtitle = QApplication::font();
    subtitle.setPixelSize(17);
    p.setFont(subtitle);
    p.drawText(QRect(178, 120, 230, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               "Document catalogue for your folder trees");

    QFont small = QApplication::font();
    small.setPixelSize(12);
    p.setFont(small);
    p.setPen(QColor(255, 255, 255, 190));
    p.drawText(QRect(0, 216, 404, 22), Qt::AlignRight | Qt::AlignVCenter,
               "Version " + QApplication::applicationVersion());
    return pixmap;
}

void Splash::showFor(int ms)
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // On a 1920 x 1080 screen at the origin this is (959, 539) - (209, 124), so the window's
        // corner goes to (750, 415).
        move(screen->geometry().center() - rect().center());
    }
    show();
    raise();
    // With this as the context object, the timer does nothing if a click has already deleted the
    // splash.
    QTimer::singleShot(ms, this, &QWidget::close);
}

void Splash::mousePressEvent(QMouseEvent*)
{
    // The base class would only hide the splash on a click; close() also deletes it.
    close();
}

} // namespace kiv::gui
