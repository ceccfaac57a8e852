#pragma once

// One page of the print preview on screen: the page rendered to the panel's size, and the grid.

#include <QImage>
#include <QWidget>

namespace kiv::gui {

class PagedReport;

class PreviewPagePanel : public QWidget
{
    Q_OBJECT

  public:
    // report must outlive the panel.
    PreviewPagePanel(PagedReport& report, QWidget* parent = nullptr);

    // The page shown (from 0); a page that does not exist leaves the panel blank.
    void setPage(int page);
    int page() const { return m_page; }
    // The grid: lines every inch, or every centimetre with centimetres on.
    void setGrid(bool on, bool centimetres);
    // Forgets the rendered picture (after the report was laid out again).
    void invalidate();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PagedReport& m_report;
    int m_page = -1;
    bool m_grid = false;
    bool m_centimetres = false;
    QImage m_image;
    int m_imagePage = -1;
};

} // namespace kiv::gui
