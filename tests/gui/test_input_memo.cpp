// The memo dialog: the folder report built from the document list as shown; the OK/Cancel contract of showInputMemo,
// the pages shown for a report and for an edited text, the preview following the source, and Save (overwrite question,
// the preview's source written when the editor is empty, a write failure).

#include "browser_fixture.h"
#include "dialog_driver.h"
#include "gui/document_list.h"
#include "gui/document_list_model.h"
#include "gui/html_view.h"
#include "gui/input_memo_dialog.h"
#include "gui/input_memo_reports.h"
#include "gui/prompts.h"
#include "gui/quick_filter_bar.h"
#include "util/error.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using kiv::gui::Answer;
using kiv::gui::HtmlView;
using kiv::gui::InputMemoDialog;
using kiv::gui::prompts;
using kiv::gui::showInputMemo;
using kiv::gui::test::onNextDialog;

namespace {

// Hands back a marker text when the file cannot be opened, so a comparison tells a missing file
// from one written empty. The bytes are read as UTF-8.
QString readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return "<unreadable>";
    }
    return QString::fromUtf8(f.readAll());
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY leaves only this helper when it fails: the failure is recorded, but the calling test
    // goes on. The file is flushed and closed as f goes out of scope, so the old content is on
    // disk before the caller continues.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Looks the tab widget up by its objectName. If that name changes, the result is null and the
// tests dereference it unchecked.
QTabWidget* pages(InputMemoDialog& d)
{
    return d.findChild<QTabWidget*>("PageControl1");
}

} // namespace

class TestInputMemo : public QObject
{
    Q_OBJECT

  private slots:
    // Runs before every test and every data row, so each starts with scripted prompts and none
    // waits for a person at a box.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void okHandsBackTheEditedText()
    {
        QString text = "<xsl:stylesheet/>";
        // The action has to be registered first, because showInputMemo returns only once the
        // dialog is closed. It plays the user, editing and then accepting.
        onNextDialog<InputMemoDialog>([](InputMemoDialog* d) {
            d->editor()->setPlainText("<xsl:stylesheet version=\"1.0\"/>");
            d->accept();
        });
        QVERIFY(showInputMemo(nullptr, "", "XSLT Document", false, ".xsl", text));
        QCOMPARE(text, QString("<xsl:stylesheet version=\"1.0\"/>"));
    }

    void cancelLeavesTheTextAndReportsNotOk()
    {
        QString text = "<html>form</html>";
        onNextDialog<InputMemoDialog>([](InputMemoDialog* d) {
            d->editor()->setPlainText("changed");
            // The editor already holds "changed" at this point, so the test proves that rejecting
            // discards an edit and not merely that an untouched text stays the same.
            d->reject();
        });
        QVERIFY(!showInputMemo(nullptr, "", "HTML Document", false, ".htm", text));
        QCOMPARE(text, QString("<html>form</html>"));
    }

    void pagesFollowTheExtensionAndTheCaptions_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("tabsShown");
        QTest::addColumn<bool>("previewShown");
        QTest::newRow("report") << ".htm" << true << true;
        // Without an extension the tab bar goes away, yet the preview page itself still counts as
        // visible; a schema is the reverse, with tabs but no preview. The two columns are
        // therefore checked separately.
        QTest::newRow("no extension") << "" << false << true;
        QTest::newRow("schema, any case") << ".XSD" << true << false;
    }
    void pagesFollowTheExtensionAndTheCaptions()
    {
        QFETCH(QString, extension);
        QFETCH(bool, tabsShown);
        QFETCH(bool, previewShown);
        InputMemoDialog d;
        d.setUp("Folder report", "HTML Document", false, extension, "<p>x</p>");
        QCOMPARE(d.windowTitle(), QString("Folder report"));
        QCOMPARE(pages(d)->tabText(0), QString("HTML Document"));
        // The dialog is never shown here, so isVisible() would be false for every child.
        // isHidden() reads the tab bar's own flag instead.
        QCOMPARE(!pages(d)->tabBar()->isHidden(), tabsShown);
        QCOMPARE(pages(d)->isTabVisible(1), previewShown);
        QVERIFY(!d.previewActive());
        QVERIFY(!d.editor()->isReadOnly());
    }

    void aReportOpensOnItsPreviewAndThePreviewFollowsTheSource()
    {
        InputMemoDialog d;
        // The spy is connected before setUp, because setUp itself starts loading the preview when
        // its third argument is true.
        QSignalSpy loaded(d.htmlView(), &HtmlView::loaded);
        d.setUp("Folder report", "", true, ".htm", "<p>first version</p>");
        QVERIFY(d.previewActive());
        // An empty caption falls back to "Source" for the first tab.
        QCOMPARE(pages(d)->tabText(0), QString("Source"));
        // wait() needs a signal that arrives after it is called, so the load must finish through
        // the event loop and not inside setUp. The limit is in milliseconds: 30 seconds.
        QVERIFY(loaded.wait(30000));
        QCOMPARE(d.htmlView()->plainText(), QString("first version"));

        d.showPreviewPage(false);
        QCOMPARE(d.sourceText(), QString("<p>first version</p>"));
        d.editor()->setPlainText("<p>second version</p>");
        // Turning back to the preview is what loads the edited text. The wait below takes only a
        // fresh signal, so a preview still holding the first version fails here.
        d.showPreviewPage(true);
        QVERIFY(loaded.wait(30000));
        QCOMPARE(d.htmlView()->plainText(), QString("second version"));
    }

    void saveWritesANewFileWithoutAsking()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.htm");
        InputMemoDialog d;
        d.setUp("Folder report", "", false, ".htm", "<p>report</p>");
        // The path is queued before save(), which uses it as the answer to its file chooser.
        prompts().queueChoice({path});
        d.save();
        QCOMPARE(readAll(path), QString("<p>report</p>"));
        // The single record is the chooser itself, so no overwrite question came up for a file
        // that did not exist. Checking the size first also guards the index below, as a failed
        // QCOMPARE leaves the test.
        QCOMPARE(prompts().record().size(), size_t(1));
        QCOMPARE(prompts().record()[0].text, QString("Save file"));
    }

    void saveAsksBeforeOverwriting_data()
    {
        // The answer travels as an int, which needs no metatype declaration, and is cast back
        // before it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("No keeps the file") << int(Answer::No) << "old";
        QTest::newRow("Yes replaces it") << int(Answer::Yes) << "<p>new</p>";
    }
    void saveAsksBeforeOverwriting()
    {
        QFETCH(int, answer);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("report.htm");
        writeFile(path, "old");
        InputMemoDialog d;
        d.setUp("Folder report", "", false, ".htm", "<p>new</p>");
        prompts().queueChoice({path});
        prompts().queueAnswer(static_cast<Answer>(answer));
        d.save();
        QCOMPARE(readAll(path), expected);
        // The question is expected in both rows; only the file's content depends on the answer.
        QVERIFY(prompts().askedTexts().contains("Overwrite existing file?"));
    }

    void saveWithAnEmptyEditorWritesThePreviewSource()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("report.htm");
        InputMemoDialog d;
        QSignalSpy loaded(d.htmlView(), &HtmlView::loaded);
        d.setUp("Folder report", "", true, ".htm", "<p>shown report</p>");
        QVERIFY(loaded.wait(30000));
        // Clearing comes after the load, so the editor is empty while the preview still has the
        // report. save() then has to take its text from the preview.
        d.editor()->clear();
        prompts().queueChoice({path});
        d.save();
        QCOMPARE(readAll(path), QString("<p>shown report</p>"));
    }

    void theFolderReportFollowsTheListAsShown()
    {
        fixture::Browser b;
        b.addFolder("", "");
        b.addFolder("", "Reports");
        b.addDocument("", "Reports", "Annual.pdf", "Annual report", 1500, kiv::DateTime{2021, 5, 4, 10, 30, 0, 0});
        b.addDocument("", "Reports", "budget.PDF", "The budget", 999, kiv::DateTime{2021, 5, 5, 8, 0, 0, 0});
        b.addDocument("", "Reports", "zeta.txt", "Annual notes", 20, kiv::DateTime{2023, 3, 31, 17, 0, 0, 0});
        b.open();
        kiv::gui::DocumentList& list = b.browser->documentList();
        b.browser->gotoFolder({"Docs", "", "Reports"});
        list.sortByColumn(kiv::gui::ColFileName);
        // A second call on the same column reverses the order, which gives zeta.txt, budget.PDF,
        // Annual.pdf.
        list.sortByColumn(kiv::gui::ColFileName); // descending
        auto* bar = list.filterBar();
        bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText("Title"));
        bar->conditionBox()->setCurrentIndex(bar->conditionBox()->findText("Starts with"));
        // The lower-case value still matches "Annual report" and "Annual notes", so the filter
        // ignores case; "The budget" drops out.
        bar->valueBox()->setText("annual");
        QVERIFY(bar->setFilterDown(true));

        auto data = kiv::reports::folderReportData(*b.cat, list.folder(), b.settings, false, false, kiv::Locale::iso());
        // Puts the report's rows in the list's order and marks the filtered ones. The rows are not
        // removed: budget.PDF keeps its sorted place with hidden set.
        kiv::gui::applyListAsShown(data, list);
        QStringList names;
        QList<bool> hidden;
        for (const auto& row : data.rows) {
            // Cell 1 of a row holds the file name.
            names << QString::fromStdString(row.cells[1]);
            hidden << row.hidden;
        }
        QCOMPARE(names, QStringList({"zeta.txt", "budget.PDF", "Annual.pdf"}));
        QCOMPARE(hidden, QList<bool>({false, true, false}));
        for (int c = 0; c < 8; ++c) {
            QCOMPARE(data.columns[static_cast<size_t>(c)], list.isColumnShown(c));
        }
        const QString text = QString::fromStdString(
            kiv::reports::buildFolderReport(data, false, kiv::reports::ReportContext::current()));
        QVERIFY(text.contains("zeta.txt") && text.contains("Annual.pdf") && !text.contains("budget.PDF"));
        // Both names must be known to be present before this line: indexOf gives -1 for a missing
        // text, which would pass as the smaller position.
        QVERIFY(text.indexOf("zeta.txt") < text.indexOf("Annual.pdf"));
    }

    void aFailedWriteThrowsAndTheDialogKeepsItsText()
    {
        QTemporaryDir dir;
        InputMemoDialog d;
        d.setUp("Folder report", "", false, ".htm", "<p>report</p>");
        // The folder "missing" is never created inside the temporary directory, so the file cannot
        // be opened for writing.
        prompts().queueChoice({dir.filePath("missing/report.htm")});
        QVERIFY_THROWS_EXCEPTION(kiv::Error, d.save());
        QCOMPARE(d.sourceText(), QString("<p>report</p>"));
    }
};

int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    // Qt requires this attribute to be set before the application object is constructed, hence a
    // main of its own instead of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestInputMemo t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_input_memo.moc"
