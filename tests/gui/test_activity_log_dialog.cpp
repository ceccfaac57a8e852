// The activity log viewer "KIV Robot activity log": the logs folder made when missing, showing a day's
// file, Refresh, and Delete with its question.

#include "catalogue/activity_log.h"
#include "catalogue/catalogue.h"
#include "gui/activity_log_dialog.h"
#include "gui/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kiv::gui;

namespace {

// Writes one file into the logs folder of catalogue directory dir, making the folder first because
// catalogueIn removes it. WriteOnly replaces a file of the same name, and the QFile closes when
// the helper returns, so the text is on disk before a dialog reads it. A failed QVERIFY leaves
// only this helper; the calling test goes on.
void writeLog(const QString& dir, const QString& name, const QByteArray& text)
{
    QDir(dir).mkpath("logs");
    QFile f(dir + "/logs/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A catalogue in dir, without the logs folder its creation makes.
std::unique_ptr<kiv::catalogue::Catalogue> catalogueIn(const QTemporaryDir& dir)
{
    auto cat = kiv::catalogue::Catalogue::create(dir.filePath("cat").toStdString(), "TESTER");
    QDir(dir.filePath("cat/logs")).removeRecursively();
    return cat;
}

} // namespace

// Each test builds its own temporary directory, catalogue and dialog, so files never carry over;
// the scripted prompts are the state they share.
class TestActivityLogDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Scripted prompts take their answers from a queue, so no question box waits for a user.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void missingLogsFolderIsMadeAndNothingCanBeDeleted()
    {
        QTemporaryDir dir;
        auto cat = catalogueIn(dir);
        ActivityLogDialog dialog(*cat);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("KIV Robot activity log"));
        // catalogueIn removed this folder, so finding it here shows that opening the dialog made
        // it.
        QVERIFY(QFileInfo(dir.filePath("cat/logs")).isDir());
        QCOMPARE(dialog.fileList()->count(), 0);
        QVERIFY(!dialog.deleteButton()->isEnabled());
    }

    void showsTheChosenDayAndRefreshes()
    {
        QTemporaryDir dir;
        auto cat = catalogueIn(dir);
        // Mixed input on purpose: a CRLF between the lines and no line end after the last. The
        // view is expected to show plain LF and a closing newline.
        writeLog(dir.filePath("cat"), "activity20050131.log",
                 "2005-01-31 10:00:00: Scan started\r\n2005-01-31 10:05:00: Done");
        writeLog(dir.filePath("cat"), "activity20050201.log", "2005-02-01 09:00:00: Scan started\n");
        // Lies in the same folder but must not be listed: three files are written and the count
        // below is 2.
        writeLog(dir.filePath("cat"), "notes.txt", "not a log");
        ActivityLogDialog dialog(*cat);
        dialog.show();
        QCOMPARE(dialog.fileList()->count(), 2);
        QVERIFY(dialog.deleteButton()->isEnabled());
        // The latest day is shown first.
        QCOMPARE(dialog.fileList()->currentItem()->text(), QString("activity20050201.log"));
        QCOMPARE(dialog.textView()->toPlainText(), QString("2005-02-01 09:00:00: Scan started\n"));

        // Row 0 is the oldest day, as the list runs in ascending date order.
        dialog.fileList()->setCurrentRow(0);
        QCOMPARE(dialog.textView()->toPlainText(),
                 QString("2005-01-31 10:00:00: Scan started\n2005-01-31 10:05:00: Done\n"));

        // The robot writes a new day meanwhile; Refresh shows it and keeps the chosen file.
        writeLog(dir.filePath("cat"), "activity20050202.log", "2005-02-02 09:00:00: Scan started");
        // The new day would be the latest, yet the selection must stay on 20050131 instead of
        // jumping to it.
        dialog.findChild<QToolButton*>("RefreshBtn")->click();
        QCOMPARE(dialog.fileList()->count(), 3);
        QCOMPARE(dialog.fileList()->currentItem()->text(), QString("activity20050131.log"));
        QVERIFY(dialog.textView()->toPlainText().startsWith("2005-01-31 10:00:00"));
    }

    void deleteAsksFirst()
    {
        QTemporaryDir dir;
        auto cat = catalogueIn(dir);
        writeLog(dir.filePath("cat"), "activity20050131.log", "2005-01-31 10:00:00: a");
        writeLog(dir.filePath("cat"), "activity20050201.log", "2005-02-01 10:00:00: b");
        ActivityLogDialog dialog(*cat);
        dialog.show();
        dialog.fileList()->setCurrentRow(0);

        // The answer has to be queued before the click, because click() runs the handler, question
        // included, before it returns.
        prompts().queueAnswer(Answer::No);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        QVERIFY(QFile::exists(dir.filePath("cat/logs/activity20050131.log")));

        // The row is not chosen again: answering No must leave the selection in place for this
        // second click.
        prompts().queueAnswer(Answer::Yes);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        // The record accumulates, so the declined and the accepted question both appear.
        QCOMPARE(prompts().askedTexts(),
                 (QStringList{"Delete activity log for specified day?", "Delete activity log for specified day?"}));
        QVERIFY(!QFile::exists(dir.filePath("cat/logs/activity20050131.log")));
        QVERIFY(QFile::exists(dir.filePath("cat/logs/activity20050201.log")));
        QCOMPARE(dialog.fileList()->count(), 1);
        // After a deletion no file's text is shown, though one file remains and keeps Delete
        // enabled.
        QVERIFY(dialog.textView()->toPlainText().isEmpty());
        QVERIFY(dialog.deleteButton()->isEnabled());

        // Choosing the remaining file and deleting it empties the list, which must disable the
        // button.
        dialog.fileList()->setCurrentRow(0);
        prompts().queueAnswer(Answer::Yes);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        QCOMPARE(dialog.fileList()->count(), 0);
        QVERIFY(!dialog.deleteButton()->isEnabled());
    }
};

// Widgets need a QApplication before any test runs; the exit code is nonzero when tests fail.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestActivityLogDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_activity_log_dialog.moc"
