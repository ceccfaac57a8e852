/*
 * Decodes stored thumbnail bytes to a QImage and paints one such picture centred in a widget. The
 * two switches live both as flags and as checkable actions of the context menu, and either route
 * ends in the same setter. imageRect works out the geometry from the flags and the picture without
 * painting, and paintEvent draws what it returns.
 */
#include "gui/thumbnail_image_view.h"

#include "thumbnails/thumbnail_image.h"

#include <QAction>
#include <QPainter>

namespace kiv::gui {

QImage thumbnailImage(const catalogue::ThumbnailRecord& record)
{
    const std::string_view bytes(reinterpret_cast<const char*>(record.blob.data()), record.blob.size());
    const thumbnails::DecodedImage decoded = thumbnails::decodeThumbnail(bytes, record.fileName);
    // This QImage borrows the decoded buffer. A line takes four bytes per pixel, so a picture 80
    // pixels wide has lines of 320 bytes.
    const QImage view(reinterpret_cast<const uchar*>(decoded.rgba.data()), decoded.width, decoded.height,
                      decoded.width * 4, QImage::Format_RGBA8888);
    return view.copy(); // the pixels outlive the decoded buffer
}

ThumbnailImageView::ThumbnailImageView(QWidget* parent)
    : QWidget(parent), m_stretchAction(new QAction("Stretch", this)), m_ratioAction(new QAction("Stretch ratio", this))
{
    setObjectName("PMultiImage1");
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setMinimumSize(80, 80);
    m_stretchAction->setCheckable(true);
    m_stretchAction->setChecked(m_stretch);
    m_ratioAction->setCheckable(true);
    m_ratioAction->setChecked(m_keepRatio);
    addAction(m_stretchAction);
    addAction(m_ratioAction);
    // Connected after the initial setChecked calls, so construction does not run the setters.
    connect(m_stretchAction, &QAction::toggled, this, &ThumbnailImageView::setStretch);
    connect(m_ratioAction, &QAction::toggled, this, &ThumbnailImageView::setKeepRatio);
}

void ThumbnailImageView::setImage(const QImage& image)
{
    m_image = image;
    update();
}

// Called from code, setChecked emits toggled and enters this method a second time with the same
// value; that inner setChecked changes nothing, so it ends there.
void ThumbnailImageView::setStretch(bool on)
{
    m_stretch = on;
    m_stretchAction->setChecked(on);
    update();
}

void ThumbnailImageView::setKeepRatio(bool on)
{
    m_keepRatio = on;
    m_ratioAction->setChecked(on);
    update();
}

// For a 160 x 120 picture in a 260 x 260 panel: with both switches on it becomes 260 x 195 at (0,
// 32), with Stretch alone 260 x 260 at (0, 0), and without Stretch it stays 160 x 120 at (50, 70).
// No picture or an empty panel gives an empty rectangle, which paintEvent takes as nothing to
// draw.
QRect ThumbnailImageView::imageRect(const QSize& panel) const
{
    if (m_image.isNull() || panel.isEmpty()) {
        return {};
    }
    QSize size = m_image.size();
    if (m_stretch && !m_keepRatio) {
        size = panel;
    } else if (m_stretch || size.width() > panel.width() || size.height() > panel.height()) {
        size.scale(panel, Qt::KeepAspectRatio);
    }
    return QRect(QPoint((panel.width() - size.width()) / 2, (panel.height() - size.height()) / 2), size);
}

QSize ThumbnailImageView::sizeHint() const
{
    return {260, 260};
}

void ThumbnailImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect target = imageRect(size());
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
}

} // namespace kiv::gui
