/*
 * Paints one page of a report at the widget's size in device pixels and lays an optional grid over
 * it. The setters only store state and ask for a repaint; paintEvent calls PagedReport::renderPage
 * and keeps the picture until the page or the pixel size changes. After a new layout invalidate
 * has to be called, since both may well stay the same.
 */
#include "gui/print_preview_panel.h"

#include "gui/print_preview_pages.h"

#include <QPaintEvent>
#include <QPainter>

namespace kiv::gui {

PreviewPagePanel::PreviewPagePanel(PagedReport& report, QWidget* parent) : QWidget(parent), m_report(report)
{
    // Qt then skips erasing the background, so paintEvent has to cover the whole rect itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PreviewPagePanel::setPage(int page)
{
    if (page != m_page) {
        m_page = page;
        update();
    }
}

void PreviewPagePanel::setGrid(bool on, bool centimetres)
{
    // A change of unit shows only while the grid is on.
    const bool repaint = on != m_grid || (on && centimetres != m_centimetres);
    m_grid = on;
    m_centimetres = centimetres;
    if (repaint) {
        update();
    }
}

void PreviewPagePanel::invalidate()
{
    m_image = {};
    m_imagePage = -1;
    update();
}

void PreviewPagePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_page < 0 || m_page >= m_report.pageCount()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_imagePage != m_page || m_image.size() != pixels) {
        m_image = m_report.renderPage(m_page, pixels);
        m_image.setDevicePixelRatio(ratio);
        m_imagePage = m_page;
    }
    painter.drawImage(0, 0, m_image);
    painter.setPen(Qt::darkGray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_grid) {
        return;
    }
    // Points per grid step: an inch is 72 points, a centimetre 72 / 2.54.
    const QSizeF page = m_report.pageSizePoints();
    if (page.isEmpty()) {
        return;
    }
    const double step = m_centimetres ? 72.0 / 2.54 : 72.0;
    // Points to panel pixels: a page 612 points wide on a 306 pixel panel gives 0.5, so inch lines
    // fall every 36 pixels.
    const double sx = width() / page.width();
    const double sy = height() / page.height();
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    for (double x = step; x < page.width(); x += step) {
        painter.drawLine(QPointF(x * sx, 0), QPointF(x * sx, height()));
    }
    for (double y = step; y < page.height(); y += step) {
        painter.drawLine(QPointF(0, y * sy), QPointF(width(), y * sy));
    }
}

} // namespace kiv::gui
