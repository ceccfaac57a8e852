// The activity log viewer "KIV Robot activity log": the logs folder made when missing, showing a day's
// file, Refresh, and Delete with its question.

#include "catalogue/activity_log.h"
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

// Writes text as the file name in the logs folder below dir, replacing a file already there. The
// file is opened without text translation, so the line ends reach the disk exactly as given, and
// it is closed on return, before a dialog reads it. A failed QVERIFY leaves only this helper, not
// the calling test.
void writeLog(const QString& dir, const QString& name, const QByteArray& text)
{
    QDir(dir).mkpath("logs");
    QFile f(dir + "/logs/" + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

// Each test builds its own temporary directory and dialog, so no log files carry over from one
// test to the next.
class TestActivityLogDialog : public QObject
{
    Q_OBJECT

  private slots:
    // With scripted prompts the delete question takes its answer from the queue instead of waiting
    // for a user.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void missingLogsFolderIsMadeAndNothingCanBeDeleted()
    {
        QTemporaryDir dir;
        // The dialog gets the parent directory and adds "logs" itself, as writeLog does.
        ActivityLogDialog dialog(dir.path().toStdString());
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("KIV Robot activity log"));
        QVERIFY(QFileInfo(dir.filePath("logs")).isDir());
        QCOMPARE(dialog.fileList()->count(), 0);
        QVERIFY(!dialog.deleteButton()->isEnabled());
    }

    void showsTheChosenDayAndRefreshes()
    {
        QTemporaryDir dir;
        // This file has a CRLF and no final line end, the next one a single LF at its end. The
        // view is expected to show both with plain line feeds and exactly one at the end.
        writeLog(dir.path(), "activity20050131.log", "2005-01-31 10:00:00: Scan started\r\n2005-01-31 10:05:00: Done");
        writeLog(dir.path(), "activity20050201.log", "2005-02-01 09:00:00: Scan started\n");
        // Lies in the same folder but must not be listed, hence the count of 2 below.
        writeLog(dir.path(), "notes.txt", "not a log");
        ActivityLogDialog dialog(dir.path().toStdString());
        dialog.show();
        QCOMPARE(dialog.fileList()->count(), 2);
        QVERIFY(dialog.deleteButton()->isEnabled());
        // The latest day is shown first.
        QCOMPARE(dialog.fileList()->currentItem()->text(), QString("activity20050201.log"));
        QCOMPARE(dialog.textView()->toPlainText(), QString("2005-02-01 09:00:00: Scan started\n"));

        // Row 0 is the older day, as the list runs from oldest to newest.
        dialog.fileList()->setCurrentRow(0);
        QCOMPARE(dialog.textView()->toPlainText(),
                 QString("2005-01-31 10:00:00: Scan started\n2005-01-31 10:05:00: Done\n"));

        // The robot writes a new day meanwhile; Refresh shows it and keeps the chosen file.
        writeLog(dir.path(), "activity20050202.log", "2005-02-02 09:00:00: Scan started");
        dialog.findChild<QToolButton*>("RefreshBtn")->click();
        QCOMPARE(dialog.fileList()->count(), 3);
        QCOMPARE(dialog.fileList()->currentItem()->text(), QString("activity20050131.log"));
        QVERIFY(dialog.textView()->toPlainText().startsWith("2005-01-31 10:00:00"));
    }

    void deleteAsksFirst()
    {
        QTemporaryDir dir;
        writeLog(dir.path(), "activity20050131.log", "2005-01-31 10:00:00: a");
        writeLog(dir.path(), "activity20050201.log", "2005-02-01 10:00:00: b");
        ActivityLogDialog dialog(dir.path().toStdString());
        dialog.show();
        dialog.fileList()->setCurrentRow(0);

        // The answer has to be queued before the click, because the question is asked during it.
        prompts().queueAnswer(Answer::No);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        QVERIFY(QFile::exists(dir.filePath("logs/activity20050131.log")));

        prompts().queueAnswer(Answer::Yes);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        // The record keeps both questions, the declined one and the accepted one.
        QCOMPARE(prompts().askedTexts(),
                 (QStringList{"Delete activity log for specified day?", "Delete activity log for specified day?"}));
        QVERIFY(!QFile::exists(dir.filePath("logs/activity20050131.log")));
        QVERIFY(QFile::exists(dir.filePath("logs/activity20050201.log")));
        QCOMPARE(dialog.fileList()->count(), 1);
        // After a delete the other day stays listed but its text is not loaded; Delete remains
        // enabled because the list is not empty.
        QVERIFY(dialog.textView()->toPlainText().isEmpty());
        QVERIFY(dialog.deleteButton()->isEnabled());

        dialog.fileList()->setCurrentRow(0);
        prompts().queueAnswer(Answer::Yes);
        dialog.findChild<QToolButton*>("DeleteBtn")->click();
        QCOMPARE(dialog.fileList()->count(), 0);
        QVERIFY(!dialog.deleteButton()->isEnabled());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestActivityLogDialog t;
    // qExec returns the number of failed tests, so the exit code is 0 only when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "test_activity_log_dialog.moc"
