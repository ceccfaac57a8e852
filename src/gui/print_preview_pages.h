#pragma once

// The pages of a report as the printer makes them: the report's HTML is laid out by the web engine
// into a PDF (QWebEnginePage::printToPdf with the paper, margins and orientation, the print scale
// applied as CSS zoom), which QtPdf then renders page by page for the preview and the printer.

#include <QBuffer>
#include <QByteArray>
#include <QEventLoop>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPdfDocument>
#include <QString>
#include <memory>

class QWidget;

namespace kiv::catalogue {
struct UserSettings;
}

namespace kiv::gui {

class HtmlView;

// What a report is printed with. Margins in millimetres.
struct PrintSettings
{
    double scale = 1.0;
    QMarginsF marginsMm{20, 20, 20, 20}; // left, top, right, bottom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QPageSize pageSize{QPageSize::A4};

    // The page layout these settings give.
    QPageLayout pageLayout() const;
};

// The settings record whose PrintScale and margins seed every preview and receive what the user
// changed in it (the main window's record); nullptr (the start) keeps the defaults in memory only.
// The record must outlive every preview.
void setPrintSettingsRecord(catalogue::UserSettings* record);
// The print settings to start a preview with: the record's scale and margins, the default paper
// and orientation (see defaultPageSize), or what the last preview left when there is no record.
PrintSettings currentPrintSettings();
// Keeps what a preview ended with: scale and margins go to the record, orientation for the session.
void storePrintSettings(const PrintSettings& settings);
// The paper of the default printer (CUPS); without a printer the locale's paper (LC_PAPER); A4
// when neither is known.
QPageSize defaultPageSize();

// One report laid out into pages. Owns a hidden HTML view that holds the report while it lives.
class PagedReport
{
  public:
    PagedReport();
    ~PagedReport();
    PagedReport(const PagedReport&) = delete;
    PagedReport& operator=(const PagedReport&) = delete;

    // Lays html out with settings. While the web engine works a progress dialog over progressParent
    // offers Cancel. Returns false when the user cancelled or the engine failed; the pages laid out
    // before stay then.
    bool paginate(const QString& html, const PrintSettings& settings, QWidget* progressParent = nullptr);
    // The PDF of the pages in ranges (every page for empty ranges) of the report last laid out, made
    // again by the web engine so that its text stays text. Empty when it failed or was cancelled.
    QByteArray pdfOf(const QPageRanges& ranges, QWidget* progressParent = nullptr);

    int pageCount() const { return m_pdf.pageCount(); }
    // The size of a page in points (1/72 inch); every page has the size of the layout's paper.
    QSizeF pageSizePoints() const;
    // Page page drawn into an image of size (white paper); a null image for a page that does not exist.
    QImage renderPage(int page, QSize size);
    // The PDF of every page, as laid out last.
    const QByteArray& pdf() const { return m_bytes; }
    const PrintSettings& settings() const { return m_settings; }

    // Tests: the next progress dialog is cancelled as soon as it exists.
    static void cancelNextPaginationForTest();

  private:
    // A print of the web engine: its result, and the loop waiting for it (null when none waits).
    struct PrintState
    {
        QByteArray bytes;
        bool done = false;
        QEventLoop* loop = nullptr;
    };
    void waitForPendingPrint();
    QByteArray runPrint(const QPageLayout& layout, const QPageRanges& ranges, QWidget* progressParent);

    std::unique_ptr<HtmlView> m_view;
    std::shared_ptr<PrintState> m_pending;
    QString m_html;
    PrintSettings m_settings;
    QByteArray m_bytes;
    QBuffer m_buffer;
    QPdfDocument m_pdf;
};

} // namespace kiv::gui
