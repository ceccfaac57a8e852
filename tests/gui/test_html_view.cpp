// The HTML view: form values with submission semantics, refused requests, pages that stay put, find
// and copy, large pages.

#include "gui/html_view.h"
#include "util/error.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using kiv::gui::FormEntries;
using kiv::gui::FormEntry;
using kiv::gui::HtmlView;

namespace {

// Makes the entries readable in a failure message: a value of one, CR, LF, two under the name b
// prints as b=one\r\ntwo with visible backslashes. The value is copied first because replace()
// changes the string it is called on.
QString formatEntries(const FormEntries& entries)
{
    QStringList parts;
    for (const auto& e : entries) {
        parts << e.name + "=" + QString(e.value).replace("\r", "\\r").replace("\n", "\\n");
    }
    return parts.join(" | ");
}

// A local server that counts connections: a refused request never reaches it.
class Listener
{
  public:
    // No port is given, so the system picks a free one. A failed QVERIFY here marks the test as
    // failed but returns only from the constructor.
    Listener() { QVERIFY(m_server.listen(QHostAddress::LocalHost)); }
    // The port is known only once the server listens, which the constructor has seen to.
    QString url(const QString& path) const
    {
        return QString("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }
    // Waiting 0 ms polls once without blocking, and the pending check covers connections that the
    // event loop has already taken in. No connection is ever removed, so the answer stays true
    // after the first contact.
    bool contacted() { return m_server.hasPendingConnections() || m_server.waitForNewConnection(0); }

  private:
    QTcpServer m_server;
};

} // namespace

class TestHtmlView : public QObject
{
    Q_OBJECT

  private slots:
    void formValuesInControlOrder_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("expected");

        // Line breaks in a textarea are LF in the page but come back as CRLF, as in a form
        // submission; the blank line therefore gives two pairs in a row.
        QTest::newRow("text inputs, hidden, textarea with line breaks")
            << "<input name='title' value='Annual report'><input type='hidden' name='wyn:xsd' value='x.xsd'>"
               "<textarea name='notes'>line one\nline two\n\nafter blank</textarea>"
            << "title=Annual report | wyn:xsd=x.xsd | notes=line one\\r\\nline two\\r\\n\\r\\nafter blank";
        // A ticked box without a value attribute gives "on"; an unticked one gives no entry at
        // all, not an empty one.
        QTest::newRow("check boxes only when ticked, value or on")
            << "<input type='checkbox' name='a' value='yes' checked><input type='checkbox' name='b' value='no'>"
               "<input type='checkbox' name='c' checked>"
            << "a=yes | c=on";
        // An option without a value attribute gives its text, and a list with nothing marked as
        // selected gives its first option, here s.
        QTest::newRow("selection lists give the chosen option")
            << "<select name='colour'><option>red</option><option selected>green</option></select>"
               "<select name='size'><option value='s'>Small</option><option value='l'>Large</option></select>"
            << "colour=green | size=s";
        QTest::newRow("radio buttons: the ticked one, in control order")
            << "<input name='first' value='1'><input type='radio' name='kind' value='memo'>"
               "<input type='radio' name='kind' value='letter' checked><input name='last' value='2'>"
            << "first=1 | kind=letter | last=2";
        QTest::newRow("disabled, unnamed and button controls are left out")
            << "<input name='kept' value='k'><input name='off' value='x' disabled><input value='noname'>"
               "<input type='submit' name='go' value='Go'><button name='btn' value='b'>B</button>"
            << "kept=k";
        // The entries must remain a list; a map keyed by name would lose Ann or Bob.
        QTest::newRow("repeated names stay separate entries")
            << "<input name='author' value='Ann'><input name='author' value='Bob'>"
            << "author=Ann | author=Bob";
        QTest::newRow("markup and non-ASCII text come back as typed")
            << "<input name='t' value='&lt;b&gt;Zoë &amp; Ünal&lt;/b&gt;'>"
            << "t=<b>Zoë & Ünal</b>";
    }

    void formValuesInControlOrder()
    {
        QFETCH(QString, form);
        QFETCH(QString, expected);
        HtmlView view;
        // The second form is there to show that only the first one on the page is read: its entry
        // must not turn up in any row.
        QVERIFY(view.loadHtmlAndWait("<html><body><form>" + form +
                                     "</form><form><input name='second' value='no'></form></body></html>"));
        QCOMPARE(formatEntries(view.formData()), expected);
    }

    void valuesTypedIntoTheFormAreRead()
    {
        HtmlView view;
        QVERIFY(view.loadHtmlAndWait("<form><input name='a'><textarea name='b'></textarea>"
                                     "<select name='c'><option>x</option><option>y</option></select></form>"));
        // The user's edits, made through the DOM as typing would make them.
        view.runScriptAndWait("var f = document.forms[0]; f.a.value = 'typed'; f.b.value = 'one\\ntwo';"
                              "f.c.selectedIndex = 1; true");
        // The script sets the textarea with a bare LF and picks index 1, the second option, so
        // CRLF and y are expected.
        const FormEntries expected{{"a", "typed"}, {"b", "one\r\ntwo"}, {"c", "y"}};
        QCOMPARE(view.formData(), expected);
    }

    void pagesTakeTheApplicationsFontAndPalette()
    {
        QPalette dark = QApplication::palette();
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        // Set before the view is created and the page loaded. The palette belongs to the whole
        // application, hence the reset at the end.
        QApplication::setPalette(dark);
        HtmlView view;
        QVERIFY(view.loadHtmlAndWait("<form><p id='plain'>text</p><input name='a'></form>"
                                     "<p id='own' style='font-family: monospace; color: rgb(1, 2, 3)'>x</p>"));
        // Reads the computed style, which is what applies after the view's defaults and the page's
        // own rules have been combined.
        auto style = [&](const char* id, const char* property) {
            return view
                .runScriptAndWait(QString("getComputedStyle(document.getElementById('%1')).%2").arg(id, property))
                .toString();
        };
        // The computed value may be a list of families or carry quotes, so the name is searched
        // for, not compared.
        QVERIFY2(style("plain", "fontFamily").contains(QApplication::font().family()),
                 qPrintable(style("plain", "fontFamily")));
        QCOMPARE(style("plain", "color"), QString("rgb(230, 230, 230)"));
        // A page's own styles still win.
        QCOMPARE(style("own", "fontFamily"), QString("monospace"));
        QCOMPARE(style("own", "color"), QString("rgb(1, 2, 3)"));
        QApplication::setPalette(QPalette());
    }

    void pageWithoutFormGivesNoEntries()
    {
        HtmlView view;
        QVERIFY(view.loadHtmlAndWait("<p>No form here</p>"));
        QVERIFY(view.formData().isEmpty());
        // Clearing must drop both the stored source and the entries, and asking an empty view for
        // its form must still return.
        view.clear();
        QVERIFY(view.html().isEmpty());
        QVERIFY(view.formData().isEmpty());
    }

    void formDataWaitsForAPageStillLoading()
    {
        HtmlView view;
        // This call does not wait for the page, so formData() has to do so itself; reading at once
        // would miss the entry.
        view.loadHtml("<form><input name='late' value='v'></form>");
        const FormEntries expected{{"late", "v"}};
        QCOMPARE(view.formData(), expected);
    }

    void pageScriptsDoNotRunButOursDo()
    {
        HtmlView view;
        QVERIFY(view.loadHtmlAndWait("<html><head><title>stored</title></head><body>"
                                     "<script>document.title = 'page script ran';</script>"
                                     "<form><input name='x' value='1'></form></body></html>"));
        // The title shows which side ran: the page's script would have changed it, while reading
        // it here needs a script of our own to work.
        QCOMPARE(view.runScriptAndWait("document.title").toString(), QString("stored"));
        QCOMPARE(view.formData().size(), 1);

        // Switched on before the page is loaded anew, because an inline script runs while its page
        // is being parsed.
        view.setPageScriptsEnabled(true);
        QVERIFY(view.loadHtmlAndWait("<html><head><title>stored</title></head><body>"
                                     "<script>document.title = 'page script ran';</script></body></html>"));
        QCOMPARE(view.runScriptAndWait("document.title").toString(), QString("page script ran"));
    }

    void networkAndFileRequestsAreRefused()
    {
        Listener server;
        HtmlView view;
        const QString img = server.url("picture.png");
        const QString css = server.url("style.css");
        // A picture on disk that a page could show if file requests went through.
        QTemporaryDir dir;
        const QString picture = dir.filePath("picture.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The picture must really be there: for a missing file the width of 0 checked below would
        // prove nothing.
        QVERIFY(image.save(picture));
        const QString fileUrl = QUrl::fromLocalFile(picture).toString();
        QVERIFY(view.loadHtmlAndWait("<html><head><link rel='stylesheet' href='" + css +
                                     "'></head><body><img id='net' src='" + img + "'><img id='file' src='" + fileUrl +
                                     "'><iframe src='" + server.url("frame") + "'></iframe><p>text</p></body></html>"));
        // Gives a request that slipped through time to reach the server before the connection
        // check.
        QTest::qWait(300);
        QVERIFY(!server.contacted());
        // The list is asked of the class, not of this view, so the test looks for its own
        // addresses in it and does not compare the whole list.
        const QList<QUrl> refused = HtmlView::refusedRequests();
        QVERIFY(refused.contains(QUrl(img)));
        QVERIFY(refused.contains(QUrl(css)));
        // A picture that loaded would report its width of 8; 0 means that no image data arrived.
        QCOMPARE(view.runScriptAndWait("document.getElementById('file').naturalWidth").toInt(), 0);
        QCOMPARE(view.runScriptAndWait("document.getElementById('net').naturalWidth").toInt(), 0);
        // The page itself still shows.
        QVERIFY(view.plainText().contains("text"));
    }

    void formSubmitAndLinksStayOnThePage()
    {
        Listener server;
        HtmlView view;
        QSignalSpy links(&view, &HtmlView::linkClicked);
        const QString page = "<form action='" + server.url("submit") +
                             "' method='post'><input name='kept' value='1'><input type='submit' id='go'></form>"
                             "<a id='away' href='" +
                             server.url("elsewhere") + "'>away</a><form action=''><input name='q'></form>";
        QVERIFY(view.loadHtmlAndWait(page));
        // Kept to show after the three attempts that the view has not navigated.
        const QUrl shown = view.url();

        view.runScriptAndWait("document.getElementById('go').click(); true");
        QTest::qWait(300);
        // The second form has an empty action, which targets the page itself. The server would
        // notice nothing, so the address and source comparisons below have to catch a reload.
        view.runScriptAndWait("document.forms[1].submit(); true");
        QTest::qWait(300);
        view.runScriptAndWait("document.getElementById('away').click(); true");
        QTest::qWait(300);

        QVERIFY(!server.contacted());
        QCOMPARE(view.url(), shown);
        QCOMPARE(view.html(), page);
        const FormEntries expected{{"kept", "1"}};
        // The submit button has no name and the second form is not read, so one entry remains.
        QCOMPARE(view.formData(), expected);
        // Only the link click is reported; the two form submissions raise no signal.
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().first().toUrl(), QUrl(server.url("elsewhere")));
    }

    void findWrapsToTheTop()
    {
        HtmlView view;
        // A small view and 200 filler lines put the two ends of the page far apart, so that
        // scrolling can be measured.
        view.resize(400, 300);
        view.show();
        QString body = "<p>Alpha at the top</p>";
        for (int i = 0; i < 200; ++i) {
            body += "<p>filler line</p>";
        }
        body += "<p id='o1'>Omega at the bottom</p><p id='o2'>Omega once more</p>";
        QVERIFY(view.loadHtmlAndWait(body));
        QVERIFY(view.findTextAndWait("omega"));
        // The selected text may reach the widget after the search has finished, so it is polled.
        // Searching for omega selects Omega, which shows that case is ignored.
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText(), QString("Omega"), 5000);
        // The selection starts in a text node, so its parent is the paragraph that carries the id.
        const QString where = "window.getSelection().anchorNode.parentElement.id";
        QCOMPARE(view.runScriptAndWait(where).toString(), QString("o1"));
        // The same text again moves on to the next match, from o1 to o2.
        QVERIFY(view.findTextAndWait("omega"));
        QCOMPARE(view.runScriptAndWait(where).toString(), QString("o2"));
        // Alpha lies above the current match: found on the pass from the top.
        QVERIFY(view.runScriptAndWait("window.scrollY").toDouble() > 1000);
        QVERIFY(view.findTextAndWait("ALPHA"));
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText(), QString("Alpha"), 5000);
        // Alpha is in the first paragraph, so showing it brings the page back to the very top.
        QCOMPARE(view.runScriptAndWait("window.scrollY").toDouble(), 0.0);
        QVERIFY(!view.findTextAndWait("not in the page"));
    }

    void copyPutsTheSelectionOnTheClipboard()
    {
        HtmlView view;
        view.show();
        QVERIFY(view.loadHtmlAndWait("<p>copy me please</p>"));
        // Emptied first so that text left from before cannot satisfy the check.
        QApplication::clipboard()->clear();
        QVERIFY(view.findTextAndWait("copy me"));
        view.copySelection();
        // The copy reaches the clipboard with a delay, hence the polling with a generous limit.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QString("copy me"), 10000);
    }

    void largePagesLoad()
    {
        // Well beyond the 2 MB limit of pages given as data: URLs.
        QString html = "<html><body>";
        // One row is 109 characters: 3 + 100 + 4 for the paragraph and 2 for the line break. The
        // loop stops after 28,860 rows, at 3,145,752 characters, just over 3 * 1024 * 1024.
        const QString row = "<p>" + QString(100, 'x') + "</p>\r\n";
        while (html.size() < 3 * 1024 * 1024) {
            html += row;
        }
        // The form comes last, so its entry can be read only if the page arrived to its end.
        html += "<p>last line</p><form><input name='end' value='reached'></form></body></html>";
        HtmlView view;
        QVERIFY(view.loadHtmlAndWait(html));
        const FormEntries expected{{"end", "reached"}};
        QCOMPARE(view.formData(), expected);
    }
};

int main(int argc, char** argv)
{
    // Scheme and attribute are both set up before the application object is created; keep that
    // order.
    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestHtmlView t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_html_view.moc"
