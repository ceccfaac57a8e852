#pragma once

// The print preview ("Preview Form"): the pages of a report as the printer will print them, with
// zoom (zoom box, fit to page or width, zoom and hand tools), one or two pages, a grid in inches or
// centimetres, paging, orientation, print scale and margins, printing a page range, and saving as PDF.
// The pages come from PagedReport; every change of orientation, scale or margins lays them out again.

#include "gui/print_preview_pages.h"

#include <QDialog>
#include <QPoint>

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace kiv::gui {

class PreviewPagePanel;

class PreviewWindow : public QDialog
{
    Q_OBJECT

  public:
    // A preview of html; nothing is laid out before start().
    explicit PreviewWindow(const QString& html, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Lays the report out with settings (progress dialog with Cancel) and goes to page 0. False when
    // the user cancelled or the layout failed: the preview is then not to be shown.
    bool start(const PrintSettings& settings);

    // Paging: goes to page (from 0), which may lie beyond the last page (no page is drawn then).
    void goToPage(int page);
    int currentPage() const { return m_page; }
    int pageCount() const { return m_report.pageCount(); }
    // The zoom factor (1 = the paper's size on screen) and the zoom box's current item.
    double zoomFactor() const { return m_factor; }
    void setZoomItem(int index);
    // The zoom tool at a point of the first page panel: left (in) or right (out) click.
    void zoomAt(QPoint panelPoint, bool zoomIn);
    // Orientation, print scale and margins (millimetres); each lays the report out again.
    void setOrientation(QPageLayout::Orientation orientation);
    void setScale(double scale);
    void setMarginsMm(const QMarginsF& margins);
    // The settings the pages were last laid out with.
    const PrintSettings& settings() const { return m_settings; }
    // The laid-out report (for printing and saving).
    PagedReport& report() { return m_report; }

    // Print: the print dialog with a page range, then the chosen pages on the printer.
    void print();
    // Save as PDF: a save dialog, the overwrite question, then the PDF of every page.
    void saveAsPdf();
    // Prints pages from to to (from 1) on printer: a PDF file printer receives the PDF with its
    // text; any other printer gets each page drawn at its resolution.
    void printPages(QPrinter& printer, int from, int to);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    // The first show picks a readable zoom for the window's final size.
    void showEvent(QShowEvent* event) override;
    // Status tips of the tool bar go to the hint line of the status bar.
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildToolBars(QToolBar* pageBar, QToolBar* viewBar);
    QWidget* buildStatusBar();
    bool relayout(const PrintSettings& settings);
    void layoutPages();
    void updateZoomFactor();
    void updatePaging();
    void editMargins();
    void goToPageNumber();
    void chooseStartZoom();

    PagedReport m_report;
    QString m_html;
    PrintSettings m_settings;
    int m_page = 0;
    double m_factor = 1.0;
    bool m_twoPages = false;
    bool m_handTool = false;
    QPoint m_dragStart;
    bool m_dragging = false;
    bool m_startZoomChosen = false;

    QScrollArea* m_scroll;
    QWidget* m_container;
    PreviewPagePanel* m_panels[2];
    QComboBox* m_zoomBox;
    QComboBox* m_orientation;
    QComboBox* m_units;
    QDoubleSpinBox* m_scale;
    QAction* m_fitPage;
    QAction* m_fitWidth;
    QAction* m_grid;
    QAction* m_onePage;
    QAction* m_twoPage;
    QAction* m_hand;
    QAction* m_zoomTool;
    QAction* m_prev;
    QAction* m_next;
    QToolButton* m_first;
    QToolButton* m_previous;
    QToolButton* m_pageNumber;
    QToolButton* m_nextPage;
    QToolButton* m_last;
    QLabel* m_pageLabel;
    QLabel* m_zoomLabel;
    QLabel* m_hint;
};

// Shows the print preview of html modally over parent, started with the current print settings
// (currentPrintSettings) and storing what the user changed when it closes. Nothing is shown when
// the first layout is cancelled.
void showPrintPreview(QWidget* parent, const QString& html);

} // namespace kiv::gui
