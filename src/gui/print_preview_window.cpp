/*
 * Builds the preview dialog, lays the report out and keeps controls, zoom and page panels in step.
 * A change of settings goes through relayout, which paginates and takes over the settings in
 * force, then through layoutPages, which works out the zoom factor, places the panels and ends in
 * updatePaging. That last step derives button states, page label, panel pages and grid from
 * m_page, the page count and the controls, so code that alters one of these has to reach it. start
 * has to succeed before the dialog is shown.
 */
#include "gui/print_preview_window.h"

#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/print_margin_dialog.h"
#include "gui/print_preview_panel.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "reports/print_geometry.h"
#include "util/error.h"
#include "util/help.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kiv::gui {

namespace {

// Positions in reports::zoomItems(), which fills the zoom box in the same order, so a change of
// that list has to be followed here. The custom item needs a mode for which updateZoomFactor
// computes nothing, since zoomAt and setMarginsMm select it to keep m_factor.
constexpr int kCustomItem = 2;
constexpr int kHundredPercentItem = 6;
// Below this zoom chooseStartZoom gives up the whole page for the page's width.
constexpr double kReadableFactor = 0.75;
constexpr double kPointsPerInch = 72.0;
// Cap for pages drawn as images: on a 1200 dpi printer a page of 612 x 792 points is rendered at
// 300 dpi, 2550 x 3300 pixels, and stretched to the paper.
constexpr double kMaxPrintDpi = 300.0;

// QSaveFile replaces the target only in commit, so a failed open, a short write or a failed commit
// leaves an existing file as it was. All three end in the same Error.
void writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw Error("Cannot create file " + toStd(path));
    }
}

// The button has no parent yet; the row layout in buildStatusBar hands it to the status bar
// widget.
QToolButton* statusButton(const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// The panels are made before buildToolBars runs, because that sets their cursors. m_container gets
// no layout of its own: layoutPages sizes it and places the panels by hand.
PreviewWindow::PreviewWindow(const QString& html, QWidget* parent) : QDialog(parent), m_html(html)
{
    setObjectName("PreviewForm");
    setWindowTitle("Preview Form");
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName("PageArea");
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_container = new QWidget;
    m_scroll->setWidget(m_container);
    for (int i = 0; i < 2; ++i) {
        m_panels[i] = new PreviewPagePanel(m_report, m_container);
        m_panels[i]->setObjectName(i == 0 ? "Page1" : "Page2");
        // Brings the mouse events of the pages to eventFilter, so the panels need no mouse code.
        m_panels[i]->installEventFilter(this);
    }
    m_panels[1]->hide();

    auto* bar = new QToolBar;
    bar->setObjectName("ToolBar1");
    auto* viewBar = new QToolBar;
    viewBar->setObjectName("ToolBar2");
    buildToolBars(bar, viewBar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(viewBar);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(buildStatusBar());
    installHelpKey(this, help::PrintPreview);
    resize(1000, 760);
}

PreviewWindow::~PreviewWindow() = default;

// The page, zoom and fit slots hang on triggered and activated, which only the user sets off. Code
// can therefore set the boxes and check marks, as updateZoomFactor does, without running those
// slots again.
void PreviewWindow::buildToolBars(QToolBar* pageBar, QToolBar* viewBar)
{
    // Two rows, so that every control shows on a 1024 pixels wide screen.
    QToolBar* bar = pageBar;
    for (auto* b : {pageBar, viewBar}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    // Holds bar by reference: the switch to viewBar further down sends the later actions to the
    // second row.
    auto action = [&](const char* name, const QString& text, const QString& hint) {
        auto* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    connect(action("PrintButton", "Print", "Print document"), &QAction::triggered, this, guarded([this] { print(); }));
    connect(action("SavePdfButton", "Save as PDF", "Save the pages as a PDF file"), &QAction::triggered, this,
            guarded([this] { saveAsPdf(); }));
    bar->addSeparator();
    m_prev = action("PrevButton", "Prev", "Previous page");
    connect(m_prev, &QAction::triggered, this, [this] { goToPage(m_page - 1); });
    m_next = action("NextButton", "Next", "Next page");
    connect(m_next, &QAction::triggered, this, [this] { goToPage(m_page + 1); });
    bar->addSeparator();

    m_orientation = new QComboBox;
    m_orientation->setObjectName("OrientationCb");
    m_orientation->addItems({"Portrait", "Landscape"});
    m_orientation->setToolTip("Orientation");
    bar->addWidget(m_orientation);
    connect(m_orientation, &QComboBox::activated, this, guarded([this] {
                setOrientation(m_orientation->currentIndex() == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
            }));

    connect(action("MarginsButton", "Margins", "Change margins"), &QAction::triggered, this,
            guarded([this] { editMargins(); }));
    m_scale = new QDoubleSpinBox;
    m_scale->setObjectName("Scale1");
    m_scale->setRange(reports::kMinPrintScale, reports::kMaxPrintScale);
    m_scale->setDecimals(4);
    m_scale->setSingleStep(0.1);
    m_scale->setToolTip("Change document scale");
    bar->addWidget(m_scale);
    connect(m_scale, &QDoubleSpinBox::editingFinished, this, guarded([this] { setScale(m_scale->value()); }));
    bar->addSeparator();
    connect(action("CloseButton", "Close form", "Close form"), &QAction::triggered, this, &QDialog::accept);

    bar = viewBar;
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName("ZoomBox");
    m_zoomBox->setToolTip("Zoom selection");
    for (const auto& item : reports::zoomItems()) {
        m_zoomBox->addItem(QString::fromUtf8(item.caption.data(), static_cast<qsizetype>(item.caption.size())));
    }
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) { setZoomItem(index); });

    auto* fitGroup = new QActionGroup(this);
    // Optional, so that neither action is checked at a fixed or custom zoom. A click on the
    // checked one unchecks it, and updateZoomFactor then checks it again.
    fitGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_fitPage = action("FitPageButton", "Fit page", "Fit To Page");
    m_fitWidth = action("FitWidthButton", "Fit width", "Fit To Width");
    for (auto* a : {m_fitPage, m_fitWidth}) {
        a->setCheckable(true);
        fitGroup->addAction(a);
    }
    connect(m_fitPage, &QAction::triggered, this, [this] { setZoomItem(0); });
    connect(m_fitWidth, &QAction::triggered, this, [this] { setZoomItem(1); });
    bar->addSeparator();
    auto* pagesGroup = new QActionGroup(this);
    m_onePage = action("OnePageButton", "1", "Single page display");
    m_twoPage = action("TwoPageButton", "2", "Two page display");
    for (auto* a : {m_onePage, m_twoPage}) {
        a->setCheckable(true);
        pagesGroup->addAction(a);
    }
    m_onePage->setChecked(true);
    // Both page buttons go to fit to page, because updateZoomFactor drops two-page display at any
    // other zoom. m_twoPages is set first, as the factor depends on it.
    connect(m_onePage, &QAction::triggered, this, [this] {
        m_twoPages = false;
        setZoomItem(0);
    });
    connect(m_twoPage, &QAction::triggered, this, [this] {
        m_twoPages = true;
        setZoomItem(0);
    });
    bar->addSeparator();
    auto* toolGroup = new QActionGroup(this);
    m_hand = action("HandButton", "Hand", "Hand cursor");
    m_zoomTool = action("ZoomButton", "Zoom", "Zoom cursor");
    for (auto* a : {m_hand, m_zoomTool}) {
        a->setCheckable(true);
        toolGroup->addAction(a);
    }
    // Matches m_handTool, which starts as false.
    m_zoomTool->setChecked(true);
    connect(toolGroup, &QActionGroup::triggered, this, [this] {
        m_handTool = m_hand->isChecked();
        for (auto* panel : m_panels) {
            panel->setCursor(m_handTool ? Qt::OpenHandCursor : Qt::CrossCursor);
        }
    });
    for (auto* panel : m_panels) {
        panel->setCursor(Qt::CrossCursor);
    }
    bar->addSeparator();
    m_grid = action("GridButton", "Show grid", "Show grid");
    m_grid->setCheckable(true);
    connect(m_grid, &QAction::toggled, this, [this] { updatePaging(); });
    m_units = new QComboBox;
    m_units->setObjectName("UnitsBox");
    m_units->addItems({"Inches", "Centimeters"});
    m_units->setToolTip("Units selection");
    bar->addWidget(m_units);
    // Connected after addItems, which moves the index from -1 to 0 and would otherwise run
    // updatePaging before buildStatusBar has made its buttons.
    connect(m_units, &QComboBox::currentIndexChanged, this, [this] { updatePaging(); });
}

QWidget* PreviewWindow::buildStatusBar()
{
    auto* status = new QWidget;
    status->setObjectName("StatusBar1");
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(4, 2, 4, 2);
    m_first = statusButton("FirstPageButton", "|<", "First page");
    m_previous = statusButton("PriorPageButton", "<", "Previous page");
    m_pageNumber = statusButton("PageNumberButton", "#", "Go to page number");
    m_nextPage = statusButton("NextPageButton", ">", "Next page");
    m_last = statusButton("LastPageButton", ">|", "Last page");
    connect(m_first, &QToolButton::clicked, this, [this] { goToPage(0); });
    connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(m_page - 1); });
    connect(m_pageNumber, &QToolButton::clicked, this, [this] { goToPageNumber(); });
    connect(m_nextPage, &QToolButton::clicked, this, [this] { goToPage(m_page + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { goToPage(pageCount() - 1); });
    for (auto* b : {m_first, m_previous, m_pageNumber, m_nextPage, m_last}) {
        row->addWidget(b);
    }
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName("PageLabel");
    m_pageLabel->setMinimumWidth(120);
    m_zoomLabel = new QLabel;
    m_zoomLabel->setObjectName("ZoomLabel");
    m_zoomLabel->setMinimumWidth(60);
    m_hint = new QLabel;
    m_hint->setObjectName("HintLabel");
    row->addWidget(m_pageLabel);
    row->addWidget(m_zoomLabel);
    row->addWidget(m_hint, 1);
    return status;
}

// Shows the settings in the controls with the signals of orientation and scale blocked, so the
// only layout here is the one relayout makes. The zoom box starts on its first item.
bool PreviewWindow::start(const PrintSettings& settings)
{
    {
        const QSignalBlocker b1(m_orientation);
        const QSignalBlocker b2(m_scale);
        m_orientation->setCurrentIndex(settings.orientation == QPageLayout::Landscape ? 1 : 0);
        m_scale->setValue(reports::clampPrintScale(settings.scale));
        m_zoomBox->setCurrentIndex(0);
    }
    if (!relayout(settings)) {
        return false;
    }
    goToPage(0);
    layoutPages();
    return true;
}

// Paginates and refreshes the panels but does not resize them; callers follow with layoutPages, as
// the paper's shape may have changed. The panels are invalidated because page number and size can
// stay the same while the content differs.
bool PreviewWindow::relayout(const PrintSettings& settings)
{
    BusyCursor busy;
    const bool ok = m_report.paginate(m_html, settings, this);
    // A cancelled or failed layout keeps the pages made before, with their settings.
    m_settings = m_report.pageCount() > 0 ? m_report.settings() : settings;
    for (auto* panel : m_panels) {
        panel->invalidate();
    }
    updatePaging();
    return ok;
}

void PreviewWindow::goToPage(int page)
{
    // Only the lower end is clamped: pageCount() - 1 of an empty report is -1 and becomes 0.
    m_page = std::max(page, 0);
    updatePaging();
}

void PreviewWindow::updatePaging()
{
    const auto paging = reports::pagingState(m_page, pageCount());
    m_next->setEnabled(paging.next);
    m_nextPage->setEnabled(paging.next);
    m_last->setEnabled(paging.next);
    m_prev->setEnabled(paging.previous);
    m_previous->setEnabled(paging.previous);
    m_first->setEnabled(paging.previous);
    m_pageNumber->setEnabled(paging.pageNumber);
    m_pageLabel->setText(QString::asprintf("Page %d of %d", m_page + 1, pageCount()));
    m_panels[0]->setPage(m_page);
    // With five pages, m_page 3 puts index 4 beside it; m_page 4 has no successor, so the second
    // panel gets -1 and stays blank.
    m_panels[1]->setPage(m_twoPages && m_page + 1 < pageCount() ? m_page + 1 : -1);
    for (auto* panel : m_panels) {
        panel->setGrid(m_grid->isChecked(), m_units->currentIndex() == 1);
    }
}

void PreviewWindow::setZoomItem(int index)
{
    m_zoomBox->setCurrentIndex(index);
    layoutPages();
    // Once more, now that the scroll bars have settled.
    layoutPages();
}

// Sets m_factor from the zoom box's item and brings the fit and page buttons in line with it. An
// item that is neither a fit nor fixed leaves m_factor alone, which is how the zoom tool's factor
// survives layoutPages. A box with nothing selected (-1) counts as item 0.
void PreviewWindow::updateZoomFactor()
{
    const int index = std::max(m_zoomBox->currentIndex(), 0);
    const auto& item = reports::zoomItems()[static_cast<size_t>(index)];
    m_fitPage->setChecked(item.mode == reports::ZoomMode::FitToPage);
    m_fitWidth->setChecked(item.mode == reports::ZoomMode::FitToWidth);
    const QSizeF page = m_report.pageSizePoints();
    const QSize client = m_scroll->maximumViewportSize();
    const double dpi = logicalDpiY();
    if (item.mode == reports::ZoomMode::FitToPage) {
        // The whole page (both pages in two-page display) in the area: by height, and no wider than it.
        const int pages = m_twoPages ? 2 : 1;
        const double byHeight = reports::fitToPageFactor(client.height(), dpi, page.height(), kPointsPerInch);
        // The gap is taken off before the width is shared: if it were 10, an area of 1010 pixels
        // would leave 500 for each of two pages.
        const int width = (client.width() - (pages - 1) * reports::kPageGap) / pages;
        const double byWidth = reports::fitToWidthFactor(width, logicalDpiX(), page.width(), kPointsPerInch);
        m_factor = std::min(byHeight, byWidth);
    } else if (item.mode == reports::ZoomMode::FitToWidth) {
        m_factor = reports::fitToWidthFactor(client.width(), logicalDpiX(), page.width(), kPointsPerInch);
    } else if (item.mode == reports::ZoomMode::Fixed) {
        m_factor = item.factor;
    }
    if (item.mode != reports::ZoomMode::FitToPage) {
        m_twoPages = false;
        // setChecked does not emit triggered, so the one-page slot, which would go back to fit to
        // page, does not run.
        m_onePage->setChecked(true);
    }
}

void PreviewWindow::layoutPages()
{
    updateZoomFactor();
    const QSizeF page = m_report.pageSizePoints();
    const int w = reports::screenPixels(page.width(), kPointsPerInch, logicalDpiX(), m_factor);
    const int h = reports::screenPixels(page.height(), kPointsPerInch, logicalDpiY(), m_factor);
    const int pagesWidth = m_twoPages ? 2 * w + reports::kPageGap : w;
    const QSize client = m_scroll->maximumViewportSize();
    // The container holds the pages and a gap, or fills the area less one pixel if that is larger,
    // so pages that fit bring no scroll bars. Say the gap is 10 and the area 1001 wide: pages 800
    // wide give cw 1000 and x 100, centred; pages 1200 wide give cw 1210 and x 5.
    const int cw = std::max(pagesWidth + reports::kPageGap, client.width() - 1);
    const int ch = std::max(h + reports::kPageGap, client.height() - 1);
    m_container->resize(cw, ch);
    const int x = cw > pagesWidth + reports::kPageGap ? (cw - pagesWidth) / 2 : reports::kPageGap / 2;
    const int y = ch > h + reports::kPageGap ? (ch - h) / 2 : reports::kPageGap / 2;
    m_panels[0]->setGeometry(x, y, w, h);
    m_panels[1]->setGeometry(x + w + reports::kPageGap, y, w, h);
    m_panels[1]->setVisible(m_twoPages);
    m_zoomLabel->setText(QString::number(std::lround(m_factor * 100)) + "%");
    // Comes last, because updateZoomFactor may have ended two-page display, and the second panel's
    // page depends on that.
    updatePaging();
}

// Moves the factor one zoom step and scrolls so that the clicked spot comes to the middle of the
// view. The new factor is stored before layoutPages, which keeps it because the custom item is
// selected; scrolling waits until the container and panel have their new size and place.
void PreviewWindow::zoomAt(QPoint panelPoint, bool zoomIn)
{
    const double before = m_factor;
    m_factor = zoomIn ? reports::zoomToolIn(m_factor) : reports::zoomToolOut(m_factor);
    m_zoomBox->setCurrentIndex(kCustomItem);
    layoutPages();
    // From factor 0.5 to 1.0, a click at x 200 moves to 400; with the panel at 5 and a view 300
    // wide the bar is set to 405 - 150 = 255. The scroll bar itself limits values outside its
    // range.
    const QPointF scaled = QPointF(panelPoint) * (m_factor / before);
    const QPointF inContainer = QPointF(m_panels[0]->pos()) + scaled;
    const QSize view = m_scroll->viewport()->size();
    m_scroll->horizontalScrollBar()->setValue(static_cast<int>(inContainer.x() - view.width() / 2.0));
    m_scroll->verticalScrollBar()->setValue(static_cast<int>(inContainer.y() - view.height() / 2.0));
}

// Turns presses on the two panels into zoom steps or the start of a drag, depending on the tool.
// True marks an event as used up, so the panel does not get it; what is not handled goes on to
// QDialog.
bool PreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panels[0] && watched != m_panels[1]) {
        return QDialog::eventFilter(watched, event);
    }
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse) {
        return QDialog::eventFilter(watched, event);
    }
    const QPoint pos = mouse->position().toPoint();
    if (event->type() == QEvent::MouseButtonPress) {
        if (m_handTool) {
            m_dragging = true;
            m_dragStart = pos;
        } else if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton) {
            zoomAt(pos, mouse->button() == Qt::LeftButton);
        }
        return true;
    }
    if (event->type() == QEvent::MouseMove && m_dragging) {
        // m_dragStart stays fixed because positions are relative to the panel, which moves with
        // the scrolling. Pressed at 300 and dragged to 280, delta is -20 and the bar goes up by
        // 20; the panel shifts left by 20, and the pointer is at 300 on it again.
        const QPoint delta = pos - m_dragStart;
        m_scroll->horizontalScrollBar()->setValue(m_scroll->horizontalScrollBar()->value() - delta.x());
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() - delta.y());
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        m_dragging = false;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool PreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // An empty tip clears the line. Returning true ends the event here, so it does not travel
        // on to a parent window.
        m_hint->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_startZoomChosen) {
        m_startZoomChosen = true;
        // Waits for the event loop, when the window has its real size; the flag keeps a later show
        // from overriding the user's zoom.
        QTimer::singleShot(0, this, &PreviewWindow::chooseStartZoom);
    }
}

void PreviewWindow::chooseStartZoom()
{
    // The whole page, unless that makes the text too small to read on this screen: then the page's
    // width, at most its real size.
    setZoomItem(0);
    // A whole page at 0.8 is kept. At 0.6 the page's width is tried: 0.9 stays, while 1.3 is
    // brought back to the hundred percent item.
    if (m_factor >= kReadableFactor) {
        return;
    }
    setZoomItem(1);
    if (m_factor > 1.0) {
        setZoomItem(kHundredPercentItem);
    }
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The fit zooms depend on the size of the area, and at any other zoom the pages have to be
    // centred anew.
    layoutPages();
}

void PreviewWindow::setOrientation(QPageLayout::Orientation orientation)
{
    // Works on a copy, here and in the two setters below, so that m_settings changes only in
    // relayout and still describes the shown pages after a cancelled layout.
    PrintSettings s = m_settings;
    s.orientation = orientation;
    relayout(s);
    layoutPages();
}

void PreviewWindow::setScale(double scale)
{
    scale = reports::clampPrintScale(scale);
    // editingFinished also comes when the spin box merely loses focus; without this test each such
    // loss would paginate the report again.
    if (scale == m_settings.scale) {
        return;
    }
    PrintSettings s = m_settings;
    s.scale = scale;
    relayout(s);
    layoutPages();
}

void PreviewWindow::setMarginsMm(const QMarginsF& margins)
{
    PrintSettings s = m_settings;
    s.marginsMm = margins;
    relayout(s);
    // Keeps the present factor instead of fitting again; as a zoom other than fit to page it also
    // ends two-page display.
    m_zoomBox->setCurrentIndex(kCustomItem);
    layoutPages();
}

void PreviewWindow::editMargins()
{
    PrintMarginDialog dialog(this);
    // The dialog works in centimetres and the settings in millimetres: 25 mm goes in as 2.5 and
    // comes back as 25.
    dialog.setMarginsCm(m_settings.marginsMm / 10.0);
    if (dialog.exec() == QDialog::Accepted) {
        setMarginsMm(dialog.marginsCm() * 10.0);
    }
}

void PreviewWindow::goToPageNumber()
{
    bool ok = false;
    // The user counts from 1 and m_page from 0, hence the + 1 here and the - 1 below.
    const int page = QInputDialog::getInt(this, "Go to Page Number", "Page number", m_page + 1, 1, pageCount(), 1, &ok);
    if (ok) {
        goToPage(page - 1);
    }
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog is made, so that it opens with the paper, orientation and margins of
    // the preview.
    printer.setPageLayout(m_settings.pageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setMinMax(1, pageCount());
    dialog.setFromTo(1, pageCount());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const bool range = printer.printRange() == QPrinter::PageRange;
    // A page number of 0 means not set: from then becomes 1 and to the last page. The upper end
    // from the dialog counts only if the user chose a page range.
    const int from = std::max(printer.fromPage(), 1);
    const int to = range && printer.toPage() > 0 ? printer.toPage() : pageCount();
    printPages(printer, from, to);
}

// Expects from to be at least 1, since page - 1 goes to renderPage. An end beyond the report is
// cut to the last page, and an empty range, as with a report without pages, prints nothing.
void PreviewWindow::printPages(QPrinter& printer, int from, int to)
{
    to = std::min(to, pageCount());
    if (from > to) {
        return;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        QPageRanges ranges;
        // Ranges left empty stand for the whole report: 1 to 5 of five pages adds nothing, 2 to 5
        // adds a range.
        if (from > 1 || to < pageCount()) {
            ranges.addRange(from, to);
        }
        const QByteArray bytes = m_report.pdfOf(ranges, this);
        // Without bytes no file is written, so an existing one is not replaced by an empty one.
        if (!bytes.isEmpty()) {
            writeWhole(printer.outputFileName(), bytes);
        }
        return;
    }
    BusyCursor busy;
    // Puts the origin at the paper's corner instead of inside the margins, as the image covers the
    // whole sheet.
    printer.setFullPage(true);
    QPainter painter(&printer);
    const QRect paper(QPoint(0, 0), printer.paperRect(QPrinter::DevicePixel).size().toSize());
    const double dpi = std::min<double>(printer.resolution(), kMaxPrintDpi);
    const QSizeF points = m_report.pageSizePoints();
    const QSize pixels(static_cast<int>(points.width() / kPointsPerInch * dpi),
                       static_cast<int>(points.height() / kPointsPerInch * dpi));
    for (int page = from; page <= to; ++page) {
        // The painter opens the first sheet itself; a newPage before it would feed out a blank
        // one. Pages 3 to 5 need two calls.
        if (page > from) {
            printer.newPage();
        }
        painter.drawImage(paper, m_report.renderPage(page - 1, pixels));
    }
}

void PreviewWindow::saveAsPdf()
{
    const auto file = prompts().chooseSaveFile("Save as PDF", {}, "PDF (*.pdf);;All files (*)", "pdf");
    if (!file) {
        return;
    }
    // chooseSaveFile turns off the file dialog's own overwrite question, so it has to be asked
    // here, before the file is written.
    if (QFileInfo::exists(*file) && prompts().askYesNo("Overwrite existing file?") != Answer::Yes) {
        return;
    }
    writeWhole(*file, m_report.pdf());
}

void showPrintPreview(QWidget* parent, const QString& html)
{
    PreviewWindow preview(html, parent);
    if (!preview.start(currentPrintSettings())) {
        return;
    }
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    preview.exec();
    // Reached however the dialog was closed; there is no separate way to discard changed settings.
    // A failed start returns earlier and stores nothing.
    storePrintSettings(preview.settings());
}

} // namespace kiv::gui
