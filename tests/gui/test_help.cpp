// The user guide: a page per help context, links that resolve, and the help window at a context.

#include "gui/help_window.h"
#include "util/help.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

using namespace kiv;
using kiv::gui::HelpWindow;

namespace {

QString helpDir()
{
    return QString::fromStdString(help::helpDirectory());
}

// A missing or unreadable file gives the same empty string as an empty one, so a caller that cares
// has to test for emptiness itself.
QString readPage(const QString& name)
{
    QFile f(QDir(helpDir()).filePath(name));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

// F1 hands no pointer back to the test, so the window is looked for among the application's
// top-level widgets. The first visible one is returned, so a guide left open by an earlier test
// could be mistaken for the new one.
HelpWindow* shownHelpWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* h = qobject_cast<HelpWindow*>(w); h && h->isVisible()) {
            return h;
        }
    }
    return nullptr;
}

} // namespace

// QTest runs each private slot as a test; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestHelp : public QObject
{
    Q_OBJECT

  private slots:
    void everyContextHasItsPage()
    {
        // Checked first so that a wrong directory is reported by its path instead of as a missing
        // page.
        QVERIFY2(QDir(helpDir()).exists(), qPrintable(helpDir()));
        for (const help::Topic& t : help::topics()) {
            const QString page = readPage(t.page);
            QVERIFY2(!page.isEmpty(), t.page);
            // The dot matches no line break, so a title must stand on one line of the page;
            // otherwise the capture is empty and the comparison fails.
            const QString title = QRegularExpression("<title>(.*)</title>").match(page).captured(1);
            QCOMPARE(title, QString(t.title));
            QVERIFY2(page.contains("href=\"help.css\""), t.page);
        }
    }

    void indexLinksToEveryPage()
    {
        const QString index = readPage("index.html");
        for (const help::Topic& t : help::topics()) {
            if (t.context != help::Contents) {
                QVERIFY2(index.contains(QString("href=\"%1\"").arg(t.page)), t.page);
            }
        }
    }

    void everyLinkResolves()
    {
        // The capture stops at a quote or a #, so users.html#add is checked as users.html, and a
        // link that is only a fragment is not matched at all.
        const QRegularExpression href("href=\"([^\"#]+)");
        for (const QString& name : QDir(helpDir()).entryList({"*.html"})) {
            auto it = href.globalMatch(readPage(name));
            while (it.hasNext()) {
                const QString target = it.next().captured(1);
                QVERIFY2(QFile::exists(QDir(helpDir()).filePath(target)), qPrintable(name + " -> " + target));
            }
        }
    }

    void contextsMapToPages_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::newRow("contents") << 1 << "index.html"
                                  << "WynKiv user guide";
        QTest::newRow("drive maps") << 5 << "drive-maps.html"
                                    << "Drive maps";
        QTest::newRow("main window") << 23 << "main-window.html"
                                     << "The main window";
        QTest::newRow("memo input") << 316 << "report-viewer.html"
                                    << "Reports and long texts";
        // A number without a topic falls back to the contents page.
        QTest::newRow("unknown context") << 999 << "index.html"
                                         << "WynKiv user guide";
    }

    void contextsMapToPages()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(help::pageFor(context)), page);
        HelpWindow window;
        window.showContext(context);
        QCOMPARE(window.currentPage().fileName(), page);
        QCOMPARE(window.browser()->documentTitle(), title);
        QCOMPARE(window.windowTitle(), "WynKiv Help - " + title);
        // The guide's own style sheet is applied.
        QVERIFY(window.browser()->document()->defaultStyleSheet().contains("h1"));
        QVERIFY(window.browser()->toPlainText().contains(title));
    }

    void linksInsideTheGuideAreFollowed()
    {
        HelpWindow window;
        window.showContext(help::Contents);
        // Stands in for a click on a link. Going back works only if showContext has put the index
        // page in the browser's history.
        window.browser()->setSource(QUrl("users.html"));
        QCOMPARE(window.currentPage().fileName(), QString("users.html"));
        window.browser()->backward();
        QCOMPARE(window.currentPage().fileName(), QString("index.html"));
    }

    void helpKeyOpensTheWindowsContext()
    {
        QDialog dialog;
        gui::installHelpKey(&dialog, help::Users);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_F1);
        HelpWindow* help = shownHelpWindow();
        QVERIFY(help);
        QCOMPARE(help->currentPage().fileName(), QString("users.html"));
        // Closed so that a later search for a visible guide cannot find this one.
        help->close();
    }

    void escapeAndCloseKeysCloseTheGuide_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Esc") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    }

    void escapeAndCloseKeysCloseTheGuide()
    {
        QFETCH(QKeySequence, key);
        // The variable hides the namespace of the same name, yet help::Contents still resolves: a
        // name before :: is looked up only among namespaces, types and templates.
        HelpWindow* help = HelpWindow::showHelp(help::Contents);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // Shortcuts fire only in the active window, so being exposed is not enough.
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keySequence(help, key);
        // The pointer is still used here, so the key must hide the window without deleting it at
        // once.
        QVERIFY(!help->isVisible());
    }

    void helpOverAModalDialogBelongsToIt()
    {
        QDialog dialog;
        HelpWindow* help = nullptr;
        // exec() blocks, so the guide is opened from a timer that fires inside the dialog's own
        // event loop. accept() then ends that loop, and the locals captured by reference are still
        // alive.
        QTimer::singleShot(50, &dialog, [&] {
            help = HelpWindow::showHelp(help::DriveMaps);
            dialog.accept();
        });
        dialog.exec();
        QVERIFY(help);
        // Owned by the modal dialog, the help window is not blocked by it.
        QCOMPARE(help->parentWidget(), &dialog);
        QCOMPARE(help->currentPage().fileName(), QString("drive-maps.html"));
        // A widget with a parent is normally embedded in it; this one must stay a window of its
        // own.
        QVERIFY(help->isWindow());
    }
};

int main(int argc, char** argv)
{
    // Qt requires this attribute to be set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHelp t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_help.moc"
