// The population dialog "Populate KIV from folder": the checks of OK, adding a new drive map, the drive
// map choice, the run with its meter, and Abort during the run.

#include "catalogue/catalogue.h"
#include "gui/dialog_driver.h"
#include "gui/populate_dialog.h"
#include "gui/prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace kiv::gui;
using namespace kiv::gui::test;
using kiv::catalogue::FolderKey;

namespace {

// A folder tree: Reports/ with count text files, and one file at the top.
void makeTree(const QString& root, int count)
{
    // The folder has to exist before the loop below, because QFile::open creates a missing file
    // but not a missing directory.
    QDir(root).mkpath("Reports");
    for (int i = 0; i < count; ++i) {
        // The index is padded with zeros to three digits, so i = 7 gives Reports/report007.txt.
        QFile f(QString("%1/Reports/report%2.txt").arg(root).arg(i, 3, 10, QChar('0')));
        // On failure QVERIFY by default returns from the function it stands in, so makeTree has to
        // stay void. The calling test is not stopped by that return and goes on with an incomplete
        // tree.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    QFile top(root + "/readme.txt");
    QVERIFY(top.open(QIODevice::WriteOnly));
    top.write("top");
}

// Finds the dialog's widgets by object name at each call and owns nothing. The names are a
// contract with the dialog: after a rename there, findChild returns null and the test crashes on
// the pointer.
struct Form
{
    PopulateDialog* dialog;
    QComboBox* drive() const { return dialog->findChild<QComboBox*>("DriveMap1"); }
    QLineEdit* folder() const { return dialog->findChild<QLineEdit*>("FolderPath1"); }
    QLineEdit* network() const { return dialog->findChild<QLineEdit*>("NetworkPath1"); }
    QPushButton* ok() const { return dialog->findChild<QPushButton*>("OkBtn"); }
    QPushButton* cancel() const { return dialog->findChild<QPushButton*>("CancelBtn"); }
    QProgressBar* meter() const { return dialog->findChild<QProgressBar*>("OvcMeter1"); }
};

// Adds the documents filed directly in the drive map's top folder to those in the folders below
// it. For makeTree(path, 3) that is 1 for readme.txt plus 3 reports, so 4.
size_t documentCount(const kiv::catalogue::Catalogue& cat, const std::string& driveMap)
{
    size_t n = cat.folderDocuments({driveMap, "", ""}).size();
    n += cat.documentsBelow({driveMap, "", ""}).size();
    return n;
}

} // namespace

// Each test works on its own in-memory catalogue and its own dialog, so the tests do not depend on
// the order they run in.
class TestPopulateDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs init and cleanup around each test function and also around each data row,
    // cleanup even after a failed check. In scripted mode a question takes its answer from the
    // queue, so no box waits for a user.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    // Each row spoils exactly one input and leaves the others acceptable, so the message shows
    // which check stopped the dialog.
    void failedChecksKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("drive");
        QTest::addColumn<QString>("folder"); // "TREE": the test's folder tree
        // Becomes PopulationInputs::useNetwork. The test never fills in the network path, so true
        // alone is enough to make that check fail.
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("message");
        QTest::newRow("no drive map") << ""
                                      << "TREE" << false << "Drive mapping must be specified";
        QTest::newRow("no folder path") << "Docs"
                                        << "" << false << "Folder path must be specified";
        QTest::newRow("no network path") << "Docs"
                                         << "TREE" << true << "Network path must be specified";
        // makeTree creates only Reports below the root, so this path is well formed but leads
        // nowhere.
        QTest::newRow("missing folder") << "Docs"
                                        << "TREE/nowhere" << false << "Folder path does not exists";
    }

    void failedChecksKeepTheDialogOpen()
    {
        QFETCH(QString, drive);
        QFETCH(QString, folder);
        QFETCH(bool, network);
        QFETCH(QString, message);
        QTemporaryDir tree;
        makeTree(tree.path(), 2);
        auto cat = memoryCatalogue();
        kiv::population::PopulationInputs in;
        in.useNetwork = network;
        PopulateDialog dialog(*cat, in);
        dialog.show();
        Form f{&dialog};
        f.drive()->setEditText(drive);
        // QString::replace changes folder itself, so the comparison after the click is made with
        // the expanded path and not with the word TREE.
        f.folder()->setText(folder.replace("TREE", tree.path()));
        f.ok()->click();
        // The name Docs is unknown to this empty catalogue, yet the failure message is the only
        // text asked: the checks come before the question about adding a drive map.
        QCOMPARE(prompts().askedTexts(), QStringList{message});
        QVERIFY(dialog.isVisible());
        QCOMPARE(f.drive()->currentText(), drive);
        QCOMPARE(f.folder()->text(), folder);
        QVERIFY(f.ok()->isEnabled());
        // No run result, no drive map and a hidden meter together show that the dialog stopped
        // before it changed or started anything.
        QVERIFY(!dialog.runResult());
        QVERIFY(cat->driveMaps().empty());
        QVERIFY(!f.meter()->isVisible());
    }

    void newDriveMapIsAddedOnlyAfterYes()
    {
        QTemporaryDir tree;
        makeTree(tree.path(), 3);
        auto cat = memoryCatalogue();
        PopulateDialog dialog(*cat, {});
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Populating KIV from folder"));
        QVERIFY(!dialog.findChild<QLineEdit*>("ParentFolders1")->isVisible());
        Form f{&dialog};
        f.drive()->setEditText("Docs");
        f.folder()->setText(tree.path());

        // The question is asked inside click(), so its answer has to be in the queue beforehand.
        prompts().queueAnswer(Answer::No);
        f.ok()->click();
        QCOMPARE(prompts().askedTexts(), QStringList{"Add drive mapping to the database?"});
        QVERIFY(dialog.isVisible()); // No keeps the dialog open
        QVERIFY(!cat->findDriveMap("Docs"));

        // The inputs are left as they were after No, so the same button now goes through to the
        // run. click() returns only when the run is over and the dialog has closed.
        prompts().queueAnswer(Answer::Yes);
        f.ok()->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(cat->findDriveMap("Docs")->path, tree.path().toStdString());
        QVERIFY(cat->findFolder({"Docs", "", ""}));
        QVERIFY(cat->findFolder({"Docs", "", "Reports"}));
        // Three reports and readme.txt.
        QCOMPARE(documentCount(*cat, "Docs"), size_t(4));
        QVERIFY(cat->findDocument({"Docs", "", "", "readme.txt"}));
        // The dialog is closed but still alive as a local variable, so its widgets can still be
        // read.
        QCOMPARE(f.meter()->value(), 100);
        QVERIFY(!cat->inTransaction());
        QCOMPARE(dialog.runResult()->status, kiv::population::RunStatus::Completed);
    }

    void choosingADriveMapShowsItsPathsFixed()
    {
        QTemporaryDir tree;
        auto cat = memoryCatalogue();
        // The fields are the name, the folder path and the network path; the last two are what the
        // dialog is expected to show.
        cat->insertDriveMap({"Docs", tree.path().toStdString(), "//server/docs"});
        kiv::population::PopulationInputs in;
        in.driveMap = "Docs";
        in.folderPath = tree.path().toStdString();
        // Given with a backslash and expected in the field with a forward slash, as Reports/2004.
        in.parentFolders = "Reports\\2004";
        PopulateDialog dialog(*cat, in);
        dialog.show();
        Form f{&dialog};
        QCOMPARE(f.folder()->text(), tree.path());
        QCOMPARE(f.network()->text(), QString("//server/docs"));
        // The paths of a known drive map come from the catalogue, so they are shown but cannot be
        // edited here.
        QVERIFY(!f.folder()->isEnabled());
        QVERIFY(!dialog.findChild<QToolButton*>("NetworkBtn")->isEnabled());
        auto* parent = dialog.findChild<QLineEdit*>("ParentFolders1");
        QVERIFY(parent->isVisible());
        QCOMPARE(parent->text(), QString("Reports/2004"));

        // A name the catalogue does not know lets both paths be typed.
        f.drive()->setEditText("Docs2");
        QVERIFY(f.folder()->isEnabled());
        QVERIFY(f.network()->isEnabled());
        QVERIFY(dialog.findChild<QToolButton*>("FolderBtn")->isEnabled());
        // findText matches the whole text by default, so it picks Docs. Returning to a known name
        // has to put the stored path back and lock the field again.
        f.drive()->setCurrentIndex(f.drive()->findText("Docs"));
        QVERIFY(!f.folder()->isEnabled());
        QCOMPARE(f.folder()->text(), tree.path());
    }

    void thumbnailModeSaysSo()
    {
        auto cat = memoryCatalogue();
        kiv::population::PopulationInputs in;
        in.thumbnailMode = true;
        PopulateDialog dialog(*cat, in);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QString("Updating thumbnails from folder"));
        // Cancel while idle just closes.
        Form{&dialog}.cancel()->click();
        // With no run in progress Cancel must not ask whether to abort, so the prompt record stays
        // empty.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(prompts().record().empty());
    }

    void abortDuringTheRun_data()
    {
        // The answer travels through the table as an int, a type QFETCH already knows, and is cast
        // back to Answer when it is queued.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("Yes stops the run") << int(Answer::Yes) << true;
        QTest::newRow("No lets it finish") << int(Answer::No) << false;
    }

    void abortDuringTheRun()
    {
        QFETCH(int, answer);
        QFETCH(bool, stopped);
        const int files = 40;
        QTemporaryDir tree;
        makeTree(tree.path(), files);
        auto cat = memoryCatalogue();
        // With the drive map already in the catalogue, OK asks nothing about adding one, and the
        // abort question is the only prompt of the test.
        cat->insertDriveMap({"Docs", tree.path().toStdString(), ""});
        kiv::population::PopulationInputs in;
        in.driveMap = "Docs";
        PopulateDialog dialog(*cat, in);
        // Has to be set before the run. The press queued below arrives only if the run lets events
        // through while it works, and this small tree leaves little time for that.
        dialog.setEventInterval(0);
        dialog.show();
        Form f{&dialog};

        // Half way through, Abort is pressed; the window is responsive meanwhile.
        bool pressed = false;
        bool runningState = false;
        // The meter changes many times during the run. The pressed flag lets only the first value
        // of 50 or more schedule the click, so the question comes once.
        connect(f.meter(), &QProgressBar::valueChanged, &dialog, [&](int value) {
            if (value < 50 || pressed) {
                return;
            }
            pressed = true;
            // The zero timer puts the click off until the run next processes events. Abort then
            // arrives as a user's click would, and not from inside the meter's own signal.
            QTimer::singleShot(0, &dialog, [&] {
                // (The run commits in batches of about a second, so whether a transaction is open at
                // this moment depends on the machine's speed: it is not checked.)
                runningState = dialog.isRunning() && !f.ok()->isEnabled() && f.cancel()->text() == "Abort" &&
                               f.meter()->isVisible();
                prompts().queueAnswer(Answer(answer));
                f.cancel()->click();
            });
        });
        // Blocks until the run has ended, so the handlers above have finished with the local
        // variables they hold by reference.
        f.ok()->click();
        QVERIFY(pressed);
        QVERIFY(runningState);
        QCOMPARE(prompts().askedTexts(), QStringList{"Abort process?"});
        // Expected for both rows: once Abort has been pressed the dialog ends with Aborted, even
        // if No lets the run finish. Only the status in runResult() tells the two apart.
        QCOMPARE(dialog.result(), PopulateDialog::Aborted);
        // The records read before the abort are in the catalogue: the window shows it again.
        QVERIFY(PopulateDialog::mayHaveChanged(dialog.result()));
        QVERIFY(!PopulateDialog::mayHaveChanged(QDialog::Rejected));
        QVERIFY(!cat->inTransaction());
        const size_t stored = documentCount(*cat, "Docs");
        if (stopped) {
            QCOMPARE(dialog.runResult()->status, kiv::population::RunStatus::Aborted);
            // What was written before the abort is kept.
            QVERIFY(stored > 0);
            // Where the run stops depends on timing, so the count is only bounded: at least 1 and
            // below 40, out of the 41 files in the tree.
            QVERIFY(stored < size_t(files));
        } else {
            QCOMPARE(dialog.runResult()->status, kiv::population::RunStatus::Completed);
            QCOMPARE(stored, size_t(files + 1));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPopulateDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_populate_dialog.moc"
