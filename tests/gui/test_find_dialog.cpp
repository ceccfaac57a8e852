// The find dialog and FindDialogFind over a text editor and over the HTML view.

#include "gui/find_dialog.h"
#include "gui/html_view.h"
#include "gui/prompts.h"
#include "gui/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace kiv::gui;

namespace {

// Turns the search, which reports through a receiver, into a plain call. It waits up to 30
// seconds, and no answer in that time also gives false. Tests that expect false therefore check
// the prompts as well, to tell the cases apart.
bool findAndWait(const FindOptions& options, QWidget* target)
{
    PendingResult<bool> result;
    findDialogFind(options, target, result.receiver());
    return result.wait(30000).value_or(false);
}

} // namespace

class TestFindDialog : public QObject
{
    Q_OBJECT

  private slots:
    // With scripted prompts the messages of a search are recorded and can be compared afterwards.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void editorSearchFollowsTheOptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("down");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("expectedPosition"); // start of the selected match, -1 for not found

        // Text: "Report reports REPORT\nreporting report" (positions 0, 7, 15, 22, 32).
        QTest::newRow("down, any case, from the start") << "report" << false << false << true << 0 << 0;
        // Starting at 1 is already past the beginning of the match at 0, so the next one is inside
        // "reports" at 7.
        QTest::newRow("down from after the first") << "report" << false << false << true << 1 << 7;
        QTest::newRow("match case skips capitals") << "REPORT" << false << true << true << 1 << 15;
        // From 16 the word at 15 is behind the start and "reporting" at 22 is longer than the
        // text, which leaves the last word at 32.
        QTest::newRow("whole word skips longer words") << "report" << true << false << true << 16 << 32;
        // The only whole word spelled "Report" is at 0, before the start, and the search does not
        // go round to it.
        QTest::newRow("whole word and case together") << "Report" << true << true << true << 1 << -1;
        // The text is 38 characters long, so 38 is its end and the nearest match going up is the
        // last word.
        QTest::newRow("up from the end") << "report" << false << false << false << 38 << 32;
        QTest::newRow("up with whole word") << "reports" << true << false << false << 38 << 7;
        // The one match in this case is at 15, just before the start at 16.
        QTest::newRow("no wrap at the end") << "REPORT" << false << true << true << 16 << -1;
    }

    void editorSearchFollowsTheOptions()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeWord);
        QFETCH(bool, matchCase);
        QFETCH(bool, down);
        QFETCH(int, start);
        QFETCH(int, expectedPosition);
        QPlainTextEdit editor("Report reports REPORT\nreporting report");
        // textCursor() returns a copy, so the move has no effect on the editor until the cursor is
        // set back.
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(start);
        editor.setTextCursor(cursor);

        const bool found = findAndWait({text, wholeWord, matchCase, down}, &editor);
        QCOMPARE(found, expectedPosition >= 0);
        if (found) {
            QCOMPARE(editor.textCursor().selectionStart(), expectedPosition);
            // Compared in lower case because a search in any case may select other spellings:
            // "report" started at 0 selects "Report".
            QCOMPARE(editor.textCursor().selectedText().toLower(), text.toLower());
            QVERIFY(prompts().record().empty());
        } else {
            QCOMPARE(prompts().askedTexts(), QStringList{"Text: " + text + " not found"});
        }
    }

    void emptyTextIsNeverSearched()
    {
        QPlainTextEdit editor("some text");
        // Default options carry an empty text. It is refused with its own message, not with "not
        // found", and the selection is left alone.
        QVERIFY(!findAndWait({}, &editor));
        QCOMPARE(prompts().askedTexts(), QStringList{"Search field must not be blank"});
        QVERIFY(!editor.textCursor().hasSelection());
    }

    void otherTargetsAreIgnored()
    {
        QLineEdit line("text");
        // The line edit does contain the text, so false comes from the kind of target. Neither it
        // nor a null target may bring up a message.
        QVERIFY(!findAndWait({"text"}, &line));
        QVERIFY(!findAndWait({"text"}, nullptr));
        QVERIFY(prompts().record().empty());
    }

    void htmlViewSearchWrapsAndIgnoresCase()
    {
        HtmlView view;
        view.show();
        // The page must have finished loading, or the search would run over an empty view.
        QVERIFY(view.loadHtmlAndWait("<p>Alpha first</p><p>then omega</p>"));
        // Match case is set, yet "OMEGA" finds "omega": the option has no effect on an HTML view.
        QVERIFY(findAndWait({"OMEGA", false, true, true}, &view));
        // Only above the current match: found on the second pass from the top.
        QVERIFY(findAndWait({"alpha", true, true, false}, &view));
        // Polled, as the view may report its selection later than the search result.
        QTRY_COMPARE_WITH_TIMEOUT(view.selectedText(), QString("Alpha"), 5000);
        QVERIFY(prompts().record().empty());
        QVERIFY(!findAndWait({"gamma"}, &view));
        QCOMPARE(prompts().askedTexts(), QStringList{"Text: gamma not found"});
    }

    void dialogSearchesItsTarget()
    {
        QWidget owner;
        // Owned by the parent widget, which deletes it. The dialog is expected to take that same
        // parent, not the editor.
        auto* editor = new QPlainTextEdit("first line\nsecond line", &owner);
        owner.show();
        FindDialog* dialog = FindDialog::showFor(editor);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(dialog->objectName(), QString("FindDialog1"));
        QSignalSpy searched(dialog, &FindDialog::searched);

        dialog->findChild<QLineEdit*>("findText")->setText("LINE");
        dialog->findChild<QCheckBox*>("matchCase")->setChecked(false);
        dialog->findChild<QPushButton*>("findNextButton")->click();
        // The count is checked straight after the click, so a search in an editor has to answer
        // before the click returns.
        QCOMPARE(searched.size(), 1);
        QCOMPARE(searched.at(0).at(0).toBool(), true);
        // "LINE" matches in any case at 6 in the first line. The next click goes on behind that
        // match and finds the one at 18, and a third finds nothing and does not wrap.
        QCOMPARE(editor->textCursor().selectionStart(), 6);
        dialog->findChild<QPushButton*>("findNextButton")->click();
        QCOMPARE(editor->textCursor().selectionStart(), 18);
        dialog->findChild<QPushButton*>("findNextButton")->click();
        QCOMPARE(searched.at(2).at(0).toBool(), false);
        QCOMPARE(prompts().askedTexts(), QStringList{"Text: LINE not found"});

        // Searching up from the end of the text.
        dialog->findChild<QRadioButton*>("directionUp")->setChecked(true);
        dialog->findChild<QPushButton*>("findNextButton")->click();
        // The result is 6 and not 18: the match at 18, still selected after the failed search, is
        // not found a second time.
        QCOMPARE(editor->textCursor().selectionStart(), 6);
    }

    void dialogClearsItsOptionsForAnHtmlView()
    {
        QWidget owner;
        auto* view = new HtmlView(&owner);
        owner.show();
        QVERIFY(view->loadHtmlAndWait("<p>Mixed CASE words</p>"));
        FindDialog* dialog = FindDialog::showFor(view);
        QCOMPARE(dialog->target(), view);
        // Both options are switched on so that the checks at the end can see the dialog clear
        // them.
        dialog->setOptions({"case", true, true, true});
        QSignalSpy searched(dialog, &FindDialog::searched);
        dialog->findNext();
        // wait() only counts a signal that arrives after it is called. This works because the HTML
        // view answers later, from the event loop, unlike the editor in the test above.
        QVERIFY(searched.wait(30000));
        QCOMPARE(searched.at(0).at(0).toBool(), true);
        QVERIFY(!dialog->options().wholeWord);
        QVERIFY(!dialog->options().matchCase);
    }
};

int main(int argc, char** argv)
{
    // The scheme and the shared OpenGL contexts have to be set up before the application object is
    // built. That is why this test has its own main() and does not use QTEST_MAIN.
    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestFindDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_find_dialog.moc"
