// The print preview: layout into pages and again after orientation, scale and margins change; paging
// of a one-page report; the margins dialog's millimetres; the print settings seeded from and written
// back to the settings record; the PDF saved and printed holds the report's text.

#include "catalogue/settings.h"
#include "gui/html_view.h"
#include "gui/print_margin_dialog.h"
#include "gui/print_preview_pages.h"
#include "gui/print_preview_window.h"
#include "gui/prompts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kiv::gui;

namespace {

// sections sections, each starting on a new page, each of lines lines 18 px high: 40 lines fit on
// an A4 portrait page with 20 mm margins but not on a landscape one.
QString sectionsHtml(int sections, int lines = 40)
{
    // Margins and line height are fixed so that the height can be calculated: 40 lines of 18 px
    // make 720 px. At 96 px to the inch, A4 with 20 mm margins leaves about 971 px upright and 642
    // px in landscape.
    QString html = "<html><body style='margin:0;font:14px sans-serif'>";
    for (int s = 1; s <= sections; ++s) {
        // The last section gets no page break, which could otherwise add an empty page at the end.
        html += QString("<div style='%1'>").arg(s < sections ? "page-break-after:always" : "");
        for (int l = 1; l <= lines; ++l) {
            html += QString("<p style='margin:0;line-height:18px'>Section %1 line %2</p>").arg(s).arg(l);
        }
        html += "</div>";
    }
    return html + "</body></html>";
}

// Sets the paper size explicitly, because the page counts expected below hold for A4 only. The
// other settings keep their defaults.
PrintSettings a4()
{
    PrintSettings s;
    s.pageSize = QPageSize(QPageSize::A4);
    return s;
}

// The page count and the text of every page of a PDF.
struct PdfContent
{
    int pages = 0;
    QString text;
};

// The buffer is declared before the document that reads from it, so it is destroyed after it. Each
// page's text ends with a line break, which keeps words of neighbouring pages apart.
PdfContent pdfContent(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument pdf;
    pdf.load(&buffer);
    PdfContent content;
    content.pages = pdf.pageCount();
    for (int i = 0; i < pdf.pageCount(); ++i) {
        content.text += pdf.getAllText(i).text() + "\n";
    }
    return content;
}

// A file that cannot be opened gives an empty array. pdfContent then finds no pages, and the test
// fails at its page count.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPrintPreview : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    // Runs after a failed test too. The record registered by the settings test is a local variable
    // there, so the pointer must be cleared before another test can reach it.
    void cleanup()
    {
        prompts().setScripted(false);
        setPrintSettingsRecord(nullptr);
    }

    void threeSectionsMakeThreePagesAndLandscapeMore()
    {
        PreviewWindow preview(sectionsHtml(3));
        QVERIFY(preview.start(a4()));
        QCOMPARE(preview.pageCount(), 3);
        // The definition size of A4 is 210 x 297 mm, which makes about 595.3 x 841.9 points. The
        // checks allow a difference of less than one point for rounding.
        const QSizeF a4Points = QPageSize(QPageSize::A4).definitionSize() / 25.4 * 72;
        QVERIFY(qAbs(preview.report().pageSizePoints().width() - a4Points.width()) < 1);
        QVERIFY(qAbs(preview.report().pageSizePoints().height() - a4Points.height()) < 1);
        preview.setOrientation(QPageLayout::Landscape);
        QCOMPARE(preview.settings().orientation, QPageLayout::Landscape);
        // A section of 720 px no longer fits the 642 px of a landscape page and takes two, so
        // three sections make six pages. The count is read at once, so setOrientation has to
        // finish the layout before it returns.
        QCOMPARE(preview.pageCount(), 6);
        QVERIFY(preview.report().pageSizePoints().width() > preview.report().pageSizePoints().height());
    }

    void scaleAndMarginsLayTheReportOutAgain()
    {
        PreviewWindow preview(sectionsHtml(1, 30));
        QVERIFY(preview.start(a4()));
        QCOMPARE(preview.pageCount(), 1);
        // Thirty lines are 540 px high and fit on one page. Doubled they are 1080 px, more than
        // the 971 px available.
        preview.setScale(2.0);
        QCOMPARE(preview.settings().scale, 2.0);
        QCOMPARE(preview.pageCount(), 2);
        preview.setScale(1.0);
        QCOMPARE(preview.pageCount(), 1);
        // QMarginsF takes left, top, right, bottom. Margins of 100 mm above and below leave 97 mm,
        // about 367 px, so 540 px need two pages. The side margins stay at 20 mm so that no line
        // wraps differently.
        preview.setMarginsMm(QMarginsF(20, 100, 20, 100));
        QCOMPARE(preview.pageCount(), 2);
        QCOMPARE(preview.findChild<QComboBox*>("ZoomBox")->currentText(), QString("Custom"));
    }

    void aOnePageReportDisablesPaging()
    {
        PreviewWindow preview("<p>One page</p>");
        QVERIFY(preview.start(a4()));
        QCOMPARE(preview.findChild<QLabel*>("PageLabel")->text(), QString("Page 1 of 1"));
        // findChild matches the type as well as the name, so actions and tool buttons need
        // separate loops. QVERIFY2 prints the name, which tells which control failed.
        for (const char* name : {"NextButton", "PrevButton"}) {
            QVERIFY2(!preview.findChild<QAction*>(name)->isEnabled(), name);
        }
        for (const char* name :
             {"FirstPageButton", "PriorPageButton", "PageNumberButton", "NextPageButton", "LastPageButton"}) {
            QVERIFY2(!preview.findChild<QToolButton*>(name)->isEnabled(), name);
        }
    }

    void pagingEnablesTheButtonsOfAThreePageReport()
    {
        // Two lines per section would all fit on one page, so the three pages come from the page
        // breaks alone.
        PreviewWindow preview(sectionsHtml(3, 2));
        QVERIFY(preview.start(a4()));
        auto* next = preview.findChild<QAction*>("NextButton");
        auto* prev = preview.findChild<QAction*>("PrevButton");
        QVERIFY(next->isEnabled() && !prev->isEnabled());
        next->trigger();
        next->trigger();
        // currentPage() counts from 0 while the label counts from 1, so the third page is 2 here
        // and "Page 3 of 3" there.
        QCOMPARE(preview.currentPage(), 2);
        QCOMPARE(preview.findChild<QLabel*>("PageLabel")->text(), QString("Page 3 of 3"));
        QVERIFY(!next->isEnabled() && prev->isEnabled());
        preview.findChild<QToolButton*>("FirstPageButton")->click();
        QCOMPARE(preview.currentPage(), 0);
    }

    void cancellingTheFirstLayoutShowsNoPreview()
    {
        PreviewWindow preview(sectionsHtml(2));
        // Has to come before start(), which does the first layout and reports the cancellation by
        // returning false.
        PagedReport::cancelNextPaginationForTest();
        QVERIFY(!preview.start(a4()));
    }

    void zoomToolStopsAboveTwenty()
    {
        PreviewWindow preview("<p>x</p>");
        QVERIFY(preview.start(a4()));
        preview.setZoomItem(6); // 100%
        QCOMPARE(preview.zoomFactor(), 1.0);
        // Each step multiplies the factor by 1.5, and seven steps from 1.0 give 17.0859375.
        for (int i = 0; i < 7; ++i) {
            preview.zoomAt(QPoint(10, 10), true);
        }
        QVERIFY(qAbs(preview.zoomFactor() - 17.0859375) < 1e-9);
        // The limit is compared with the factor before the step. At 17.09 a step is still allowed
        // and leads to 25.63; the second call finds a factor above 20 and changes nothing.
        preview.zoomAt(QPoint(10, 10), true);
        preview.zoomAt(QPoint(10, 10), true);
        QVERIFY(qAbs(preview.zoomFactor() - 25.62890625) < 1e-9);
        // 25.62890625 is shown as a whole percentage, rounded up from 2562.89.
        QCOMPARE(preview.findChild<QLabel*>("ZoomLabel")->text(), QString("2563%"));
    }

    void marginsDialogShowsMillimetres()
    {
        PrintMarginDialog dialog;
        // The dialog takes centimetres in the order left, top, right, bottom, and its boxes show
        // whole millimetres: 1.2 cm becomes 12. Four different values would reveal two swapped
        // sides.
        dialog.setMarginsCm(QMarginsF(1.2, 2.0, 1.3, 1.4));
        QCOMPARE(dialog.findChild<QSpinBox*>("TopMargin")->value(), 20);
        QCOMPARE(dialog.findChild<QSpinBox*>("LeftMargin")->value(), 12);
        QCOMPARE(dialog.findChild<QSpinBox*>("RightMargin")->value(), 13);
        QCOMPARE(dialog.findChild<QSpinBox*>("BottomMargin")->value(), 14);
        dialog.findChild<QSpinBox*>("TopMargin")->setValue(15);
        // Only the edited side changes: 15 mm comes back as 1.5 cm at the top.
        QCOMPARE(dialog.marginsCm(), QMarginsF(1.2, 1.5, 1.3, 1.4));
        QCOMPARE(dialog.findChild<QSpinBox*>("TopMargin")->minimum(), 1);
        QCOMPARE(dialog.findChild<QSpinBox*>("LeftMargin")->minimum(), 0);
    }

    void settingsRecordSeedsThePreviewAndReceivesItsChanges()
    {
        kiv::catalogue::UserSettings record;
        record.printScale = 1.5;
        record.topMargin = 11;
        record.leftMargin = 12;
        record.rightMargin = 13;
        record.bottomMargin = 14;
        // The preview keeps this address and later writes through it, so the record must live as
        // long as it is registered.
        setPrintSettingsRecord(&record);
        PrintSettings s = currentPrintSettings();
        QCOMPARE(s.scale, 1.5);
        // The record names its margins one by one, while QMarginsF begins with the left one, so
        // top 11 and left 12 appear as (12, 11, ...).
        QCOMPARE(s.marginsMm, QMarginsF(12, 11, 13, 14));

        s.scale = 0.75;
        s.marginsMm = QMarginsF(21, 22, 23, 24);
        // Writes into the registered record itself, which is why the local variable can be checked
        // directly afterwards.
        storePrintSettings(s);
        QCOMPARE(record.printScale, 0.75);
        QCOMPARE(record.leftMargin, 21);
        QCOMPARE(record.topMargin, 22);
        QCOMPARE(record.rightMargin, 23);
        QCOMPARE(record.bottomMargin, 24);
    }

    void saveAsPdfHoldsEveryPageWithItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.pdf");
        PreviewWindow preview(sectionsHtml(3, 2));
        QVERIFY(preview.start(a4()));
        // saveAsPdf asks for the file name, so the path has to be queued before the call.
        prompts().queueChoice({path});
        preview.saveAsPdf();
        const auto [pages, text] = pdfContent(readBytes(path));
        QCOMPARE(pages, 3);
        QVERIFY2(text.contains("Section 1 line 1") && text.contains("Section 3 line 2"), qPrintable(text));
    }

    void printingToAPdfFileKeepsThePageRangeAndItsText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("printed.pdf");
        PreviewWindow preview(sectionsHtml(3, 2));
        QVERIFY(preview.start(a4()));
        QPrinter printer;
        // PDF output lets the printing code run without any printer being installed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The page numbers count from 1 and the last one is included, so 2 to 3 prints two pages
        // and leaves out section 1.
        preview.printPages(printer, 2, 3);
        const auto [pages, text] = pdfContent(readBytes(path));
        QCOMPARE(pages, 2);
        QVERIFY2(text.contains("Section 2 line 1") && !text.contains("Section 1"), qPrintable(text));
    }
};

int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    // Qt reads this attribute when the application object is created, so it has to be set before
    // that.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestPrintPreview t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_print_preview.moc"
