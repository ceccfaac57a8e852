#pragma once

// The thumbnail viewer's enlarged view (PMultiImage1): one picture centred in the panel, drawn at
// its own size or, with "Stretch", filling the panel ("Stretch ratio" keeps its proportions while
// stretching). Its context menu holds the two switches, shown checked when on.

#include "catalogue/records.h"

#include <QImage>
#include <QWidget>

class QAction;

namespace kiv::gui {

// The picture of a stored thumbnail. Throws kiv::Error "The thumbnail of <file name> cannot be
// shown" when its bytes cannot be decoded.
QImage thumbnailImage(const catalogue::ThumbnailRecord& record);

class ThumbnailImageView : public QWidget
{
    Q_OBJECT

  public:
    explicit ThumbnailImageView(QWidget* parent = nullptr);

    void setImage(const QImage& image);
    const QImage& image() const { return m_image; }

    // "Stretch" (both on when the view is made) and "Stretch ratio".
    void setStretch(bool on);
    void setKeepRatio(bool on);
    bool stretch() const { return m_stretch; }
    bool keepRatio() const { return m_keepRatio; }
    QAction* stretchAction() const { return m_stretchAction; }
    QAction* ratioAction() const { return m_ratioAction; }

    // Where the picture is drawn in a panel of size: centred; its own size without Stretch (shrunk
    // with its proportions when it does not fit), the panel with Stretch, the largest size of its
    // proportions that fits with Stretch ratio.
    QRect imageRect(const QSize& panel) const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage m_image;
    bool m_stretch = true;
    bool m_keepRatio = true;
    QAction* m_stretchAction;
    QAction* m_ratioAction;
};

} // namespace kiv::gui
