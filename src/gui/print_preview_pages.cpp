/*
 * Turns report HTML into a PDF and the PDF into page images, and keeps the print settings between
 * previews. paginate loads the HTML into the hidden view, runs the style script, prints through
 * runPrint and opens the resulting bytes in m_pdf, from which renderPage draws. The engine
 * delivers a print through a callback, so runPrint waits in a local event loop and shares a
 * PrintState with that callback. A cancelled print goes on in the engine, and waitForPendingPrint
 * lets it finish before the next print or the destructor.
 */
#include "gui/print_preview_pages.h"

#include "catalogue/settings.h"
#include "gui/html_view.h"
#include "reports/print_geometry.h"

#include <QEventLoop>
#include <QPainter>
#include <QPointer>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <langinfo.h>

namespace kiv::gui {

namespace {

// Not owned; while it is null, settings last only as long as g_session.
catalogue::UserSettings* g_record = nullptr;
PrintSettings g_session;
bool g_cancelNext = false;

// Gives words of 25 characters or more (file names) places to break, after "_", ".", "-", "/" or
// every 20 characters, so that a wide table shrinks to the page instead of being cut at its right
// edge; other text keeps its layout. Then applies the print scale (%1) as CSS zoom.
constexpr const char* kPrintStyleScript = R"(
(function () {
    var root = document.documentElement;
    if (!root.dataset.wynkivBreaks) {
        root.dataset.wynkivBreaks = '1';
        var walker = document.createTreeWalker(document.body || root, NodeFilter.SHOW_TEXT);
        var nodes = [];
        while (walker.nextNode()) {
            if (/\S{25,}/.test(walker.currentNode.nodeValue)) {
                nodes.push(walker.currentNode);
            }
        }
        nodes.forEach(function (node) {
            var text = node.nodeValue, piece = '', fragment = document.createDocumentFragment();
            for (var i = 0; i < text.length; i++) {
                piece += text[i];
                if ('_.-/'.indexOf(text[i]) >= 0 || piece.length >= 20 || i === text.length - 1) {
                    fragment.appendChild(document.createTextNode(piece));
                    if (i < text.length - 1) {
                        fragment.appendChild(document.createElement('wbr'));
                    }
                    piece = '';
                }
            }
            node.parentNode.replaceChild(fragment, node);
        });
    }
    root.style.zoom = '%1';
    return true;
})()
)";

// The paper of the locale, in millimetres; invalid when the locale does not say.
QPageSize localePageSize()
{
#ifdef __GLIBC__
    // For these glibc items nl_langinfo returns the number itself in place of a pointer, so the
    // result is cast and must never be dereferenced.
    const auto width = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_WIDTH)));
    const auto height = static_cast<int>(reinterpret_cast<intptr_t>(nl_langinfo(_NL_PAPER_HEIGHT)));
    if (width > 0 && height > 0) {
        return QPageSize(QSizeF(width, height), QPageSize::Millimeter, {}, QPageSize::FuzzyOrientationMatch);
    }
#endif
    return {};
}

} // namespace

QPageLayout PrintSettings::pageLayout() const
{
    QPageLayout layout(pageSize, orientation, QMarginsF(), QPageLayout::Millimeter);
    // Margins larger than the paper allows are cut to what fits rather than refused.
    layout.setMode(QPageLayout::StandardMode);
    // In StandardMode setMargins refuses margins outside the paper's limits and returns false, for
    // example a left margin of 1000 mm on A4, 210 mm wide. The layout would then keep its zero
    // margins, so they are set again in FullPageMode.
    if (!layout.setMargins(marginsMm)) {
        layout.setMode(QPageLayout::FullPageMode);
        layout.setMargins(marginsMm);
    }
    return layout;
}

void setPrintSettingsRecord(catalogue::UserSettings* record)
{
    g_record = record;
}

PrintSettings currentPrintSettings()
{
    PrintSettings s = g_session;
    // Asked anew each time, so a changed default printer counts for the next preview; the paper
    // stored in g_session is not used.
    s.pageSize = defaultPageSize();
    if (g_record) {
        s.scale = reports::clampPrintScale(g_record->printScale);
        s.marginsMm =
            QMarginsF(g_record->leftMargin, g_record->topMargin, g_record->rightMargin, g_record->bottomMargin);
    }
    return s;
}

void storePrintSettings(const PrintSettings& settings)
{
    g_session = settings;
    if (g_record) {
        g_record->printScale = settings.scale;
        // The record holds whole millimetres: a margin of 12.6 is stored as 13, and the next
        // preview starts with 13.
        g_record->leftMargin = static_cast<int32_t>(std::lround(settings.marginsMm.left()));
        g_record->topMargin = static_cast<int32_t>(std::lround(settings.marginsMm.top()));
        g_record->rightMargin = static_cast<int32_t>(std::lround(settings.marginsMm.right()));
        g_record->bottomMargin = static_cast<int32_t>(std::lround(settings.marginsMm.bottom()));
    }
}

QPageSize defaultPageSize()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull() && printer.defaultPageSize().isValid()) {
        return printer.defaultPageSize();
    }
    const QPageSize local = localePageSize();
    return local.isValid() ? local : QPageSize(QPageSize::A4);
}

PagedReport::PagedReport() : m_view(std::make_unique<HtmlView>())
{
}

PagedReport::~PagedReport()
{
    waitForPendingPrint();
}

void PagedReport::cancelNextPaginationForTest()
{
    g_cancelNext = true;
}

bool PagedReport::paginate(const QString& html, const PrintSettings& settings, QWidget* progressParent)
{
    // The same report with other settings is not loaded again; only the zoom and the layout
    // change. The script marks the document, so the break places are not inserted twice.
    if (html != m_html || m_view->html().isEmpty()) {
        if (!m_view->loadHtmlAndWait(html)) {
            return false;
        }
        m_html = html;
    }
    // QString::number writes a decimal point in every locale, as CSS requires.
    const QString zoom = QString::number(reports::clampPrintScale(settings.scale), 'g', 6);
    m_view->runScriptAndWait(QString(kPrintStyleScript).arg(zoom));
    const QByteArray bytes = runPrint(settings.pageLayout(), {}, progressParent);
    if (bytes.isEmpty()) {
        return false;
    }
    m_settings = settings;
    // m_pdf reads from m_buffer, which reads from m_bytes, so they are closed in that order before
    // the bytes are replaced. QBuffer also ignores setBuffer while it is open.
    m_pdf.close();
    m_buffer.close();
    m_bytes = bytes;
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::ReadOnly);
    m_pdf.load(&m_buffer);
    return m_pdf.status() == QPdfDocument::Status::Ready;
}

QByteArray PagedReport::pdfOf(const QPageRanges& ranges, QWidget* progressParent)
{
    if (ranges.isEmpty()) {
        return m_bytes;
    }
    return runPrint(m_settings.pageLayout(), ranges, progressParent);
}

QByteArray PagedReport::runPrint(const QPageLayout& layout, const QPageRanges& ranges, QWidget* progressParent)
{
    waitForPendingPrint();
    // Shared with the callback, which may run after this method has returned from a cancelled
    // print.
    auto state = std::make_shared<PrintState>();
    m_pending = state;
    QEventLoop loop;
    state->loop = &loop;
    QProgressDialog progress("Preparing the pages...", "Cancel", 0, 0, progressParent);
    progress.setWindowTitle("Print");
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(400);
    bool cancelled = false;
    // Cancel only ends the waiting here; the print stays in m_pending.
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });
    if (g_cancelNext) {
        g_cancelNext = false;
        // As the Cancel button does.
        QTimer::singleShot(0, &progress, [&progress] { emit progress.canceled(); });
    }
    m_view->page()->printToPdf(
        [state](const QByteArray& result) {
            state->bytes = result;
            state->done = true;
            if (state->loop) {
                state->loop->quit();
            }
        },
        layout, ranges);
    // If the callback has already run, its quit came before exec and would be lost, leaving the
    // loop waiting.
    if (!state->done) {
        loop.exec();
    }
    // The loop dies with this method; a late callback must find null here.
    state->loop = nullptr;
    progress.reset();
    // A result that arrived before the loop ended is still used, even if Cancel was pressed.
    if (cancelled && !state->done) {
        return {};
    }
    return state->bytes;
}

void PagedReport::waitForPendingPrint()
{
    // The web engine must finish a print before its page is printed again or destroyed.
    if (!m_pending || m_pending->done) {
        return;
    }
    QEventLoop loop;
    m_pending->loop = &loop;
    // Limits the wait in case the callback does not come.
    QTimer::singleShot(HtmlView::kDefaultTimeoutMs, &loop, &QEventLoop::quit);
    // User input is held back, so a click cannot start something else during the wait.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_pending->loop = nullptr;
}

QSizeF PagedReport::pageSizePoints() const
{
    if (m_pdf.pageCount() > 0) {
        return m_pdf.pagePointSize(0);
    }
    // Before a report is laid out the paper itself gives the size, about 595 x 842 points for
    // portrait A4.
    return m_settings.pageLayout().fullRect(QPageLayout::Point).size();
}

QImage PagedReport::renderPage(int page, QSize size)
{
    if (page < 0 || page >= m_pdf.pageCount() || size.isEmpty()) {
        return {};
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The rendered page can be transparent where nothing is printed; the white beneath stands for
    // the paper.
    image.fill(Qt::white);
    const QImage rendered = m_pdf.render(page, size);
    QPainter painter(&image);
    painter.drawImage(0, 0, rendered);
    return image;
}

} // namespace kiv::gui
