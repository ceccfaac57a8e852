// The drive map dialogs: adding through the edit dialog, the duplicate name, editing with fixed fields,
// and the deletion rules.

#include "catalogue/catalogue.h"
#include "gui/dialog_driver.h"
#include "gui/drive_map_dialog.h"
#include "gui/help_window.h"
#include "gui/prompts.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace kiv::gui;
using namespace kiv::gui::test;
using kiv::catalogue::DriveMapRecord;

namespace {

// Finds the button by its object name and clicks it. The click runs the connected slot before it
// returns, so callers can check the outcome on the next line. A missing button is reported under
// its name, but QVERIFY2 only leaves this helper: the calling test is marked failed and still runs
// on.
void click(QWidget* dialog, const char* button)
{
    auto* b = dialog->findChild<QToolButton*>(button);
    QVERIFY2(b, button);
    b->click();
}

// Looks the edit up by object name. Callers use the result without a null check, so the name must
// match a child of the dialog exactly.
QLineEdit* edit(QWidget* dialog, const char* name)
{
    return dialog->findChild<QLineEdit*>(name);
}

// Answers the next edit dialog: types the values given (a null text leaves an edit alone) and presses
// OK, or Cancel.
void answerEditDialog(const char* name, const char* path, const char* network, bool ok = true)
{
    // Captures by value because the lambda runs after this function has returned, when the dialog
    // opens. Only the pointers are copied, so the texts must live until then, which string
    // literals do.
    onNextDialog<DriveMapEditDialog>([=](DriveMapEditDialog* d) {
        if (name) {
            edit(d, "DriveMap1")->setText(name);
        }
        if (path) {
            edit(d, "FolderPath1")->setText(path);
        }
        if (network) {
            edit(d, "NetworkPath1")->setText(network);
        }
        // accept() may refuse the input and leave the dialog open, as it does in
        // duplicateNameIsRefused(). With ok set, the values passed must therefore be ones the
        // dialog takes.
        ok ? d->accept() : d->reject();
    });
}

} // namespace

class TestDriveMapDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test calls this before each test function and before each data row. The tests compare the
    // whole list of recorded prompts, so they count on a record that starts empty.
    void init() { prompts().setScripted(true); }
    // Runs after a failed test too, so scripted mode does not outlast the test that needed it.
    void cleanup() { prompts().setScripted(false); }

    void addStoresWhatWasTyped()
    {
        // Declared before the dialog, which takes it by reference, so that it is destroyed after
        // the dialog.
        auto cat = memoryCatalogue();
        DriveMapDialog dialog(*cat);
        QCOMPARE(dialog.windowTitle(), QString("Drive mapping"));
        QCOMPARE(dialog.model()->headerData(2, Qt::Horizontal).toString(), QString("Network Path"));

        // The answer has to be set up before the click, because the edit dialog opens and is
        // answered while the click is still running.
        answerEditDialog("Archive", "/srv/archive", "//server/archive");
        click(&dialog, "AddBtn");
        const auto stored = cat->findDriveMap("Archive");
        // Stops the test here if nothing was stored, since the lines below dereference the result.
        QVERIFY(stored);
        QCOMPARE(stored->path, std::string("/srv/archive"));
        QCOMPARE(stored->networkPath, std::string("//server/archive"));
        QCOMPARE(dialog.model()->rowCount(), 1);
        // The new record is also the current row after adding. It is the only one, so that is row
        // 0.
        QCOMPARE(dialog.grid()->currentIndex().row(), 0);

        // Cancel stores nothing.
        answerEditDialog("Other", "/srv/other", nullptr, false);
        click(&dialog, "AddBtn");
        QVERIFY(!cat->findDriveMap("Other"));
        // Covers both rounds: neither the successful add nor the cancelled one may bring up a
        // message.
        QVERIFY(prompts().record().empty());
    }

    void newDriveMapCanBeTypedInWholeAndTheNameIsCut()
    {
        // The dialog is driven directly, without a catalogue or a list dialog behind it. The
        // variable hides the edit() helper, hence the findChild calls below.
        DriveMapEditDialog edit;
        // An empty record has no name or path set yet, so nothing is fixed and all three edits
        // must be enabled. Compare editFixesTheNameAndEveryPathAlreadySet().
        edit.setRecord({});
        QCOMPARE(edit.windowTitle(), QString("Drive mapping Edit"));
        for (const char* name : {"DriveMap1", "FolderPath1", "NetworkPath1"}) {
            QVERIFY2(edit.findChild<QLineEdit*>(name)->isEnabled(), name);
        }
        // Types key by key, as a user would. Of the 16 letters A to P the first 12 are kept, so
        // the name ends at L.
        QTest::keyClicks(edit.findChild<QLineEdit*>("DriveMap1"), "ABCDEFGHIJKLMNOP");
        QCOMPARE(edit.record().driveMap, std::string("ABCDEFGHIJKL"));

        // The browse button puts the chosen folder into its edit.
        prompts().queueChoice({"/srv/chosen"});
        edit.findChild<QToolButton*>("FolderBtn")->click();
        QCOMPARE(edit.record().path, std::string("/srv/chosen"));
        // A cancelled choice must not clear the edit: the folder from the first choice is still
        // there to show it.
        prompts().queueCancel();
        edit.findChild<QToolButton*>("FolderBtn")->click();
        QCOMPARE(edit.record().path, std::string("/srv/chosen"));
    }

    void duplicateNameIsRefused()
    {
        auto cat = memoryCatalogue();
        cat->insertDriveMap({"Archive", "/srv/archive", ""});
        DriveMapDialog dialog(*cat);
        // OK with a name in use: the message, and the edit dialog is still open with the input as typed.
        bool stillOpen = false;
        QString keptName;
        QString keptPath;
        // Captures by reference so that the findings outlive the dialog. The checks are made on
        // these copies after the click, not on the dialog itself.
        onNextDialog<DriveMapEditDialog>([&](DriveMapEditDialog* d) {
            // Differs from the stored "Archive" only in case, so the test also shows that names
            // are compared without regard to case. The message quotes the name as typed.
            edit(d, "DriveMap1")->setText("archive");
            edit(d, "FolderPath1")->setText("/srv/elsewhere");
            d->accept();
            stillOpen = d->isVisible();
            keptName = edit(d, "DriveMap1")->text();
            keptPath = edit(d, "FolderPath1")->text();
            // The refused accept() left the dialog open, so it has to be closed here for the add
            // to end.
            d->reject();
        });
        click(&dialog, "AddBtn");
        QVERIFY(stillOpen);
        QCOMPARE(keptName, QString("archive"));
        QCOMPARE(keptPath, QString("/srv/elsewhere"));
        QCOMPARE(prompts().askedTexts(), QStringList{"Drive map: archive already defined"});
        QCOMPARE(prompts().record()[0].kind, PromptKind::Error);
        // One record with its old path means that the refused input was neither added nor written
        // over the existing mapping.
        QCOMPARE(cat->driveMaps().size(), size_t(1));
        QCOMPARE(cat->findDriveMap("Archive")->path, std::string("/srv/archive"));
    }

    void editFixesTheNameAndEveryPathAlreadySet()
    {
        auto cat = memoryCatalogue();
        cat->insertDriveMap({"Archive", "/srv/archive", ""});
        DriveMapDialog dialog(*cat);
        // EditBtn works on the selected row, and the only record is in row 0.
        dialog.grid()->selectRow(0);
        // Shows that the edit dialog came up at all. Without it, a click that opened nothing would
        // skip every check in the lambda.
        bool checked = false;
        onNextDialog<DriveMapEditDialog>([&](DriveMapEditDialog* d) {
            checked = true;
            QCOMPARE(edit(d, "DriveMap1")->text(), QString("Archive"));
            // The record has a name and a folder path but an empty network path. The first two are
            // therefore fixed, together with the folder's browse button, while the network edit
            // and its button stay usable.
            QVERIFY(!edit(d, "DriveMap1")->isEnabled());
            QVERIFY(!edit(d, "FolderPath1")->isEnabled());
            QVERIFY(!d->findChild<QToolButton*>("FolderBtn")->isEnabled());
            QVERIFY(edit(d, "NetworkPath1")->isEnabled());
            QVERIFY(d->findChild<QToolButton*>("NetworkBtn")->isEnabled());
            edit(d, "NetworkPath1")->setText("//server/archive");
            d->accept();
        });
        click(&dialog, "EditBtn");
        QVERIFY(checked);
        const auto stored = cat->findDriveMap("Archive");
        QCOMPARE(stored->path, std::string("/srv/archive"));
        QCOMPARE(stored->networkPath, std::string("//server/archive"));
        // Column 2 is the network path. The grid must show the new value without the dialog being
        // reopened.
        QCOMPARE(dialog.model()->data(dialog.model()->index(0, 2)).toString(), QString("//server/archive"));
    }

    // Each row is one run of deletion(). The column names and types must match its QFETCH lines.
    void deletion_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("deleted");
        // The refusal is the only prompt expected here, so the user is not asked to confirm a
        // deletion that cannot happen.
        QTest::newRow("in use") << true << -1 << QStringList{"Drive mapping is in use and cannot be deleted here."}
                                << false;
        QTest::newRow("answered No") << false << int(Answer::No) << QStringList{"Delete drive mapping?"} << false;
        QTest::newRow("answered Yes") << false << int(Answer::Yes) << QStringList{"Delete drive mapping?"} << true;
    }

    void deletion()
    {
        QFETCH(bool, inUse);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, deleted);
        auto cat = memoryCatalogue();
        cat->insertDriveMap({"Archive", "/srv/archive", ""});
        cat->insertDriveMap({"Backup", "/srv/backup", ""});
        // A folder record that names "Archive" as its drive map is what puts the mapping in use.
        if (inUse) {
            kiv::catalogue::FolderRecord folder;
            folder.driveMap = "Archive";
            folder.folder = "Reports";
            cat->insertFolder(folder);
        }
        DriveMapDialog dialog(*cat);
        // Row 0 has to be "Archive" for the checks below to hold. "Backup" is there to show that
        // only the selected mapping goes.
        dialog.grid()->selectRow(0);
        // An answer is queued only where the question is expected; -1 is a marker and must not be
        // turned into an Answer.
        if (answer >= 0) {
            prompts().queueAnswer(Answer(answer));
        }
        click(&dialog, "DeleteBtn");
        QCOMPARE(prompts().askedTexts(), asked);
        // The negated lookup is true when the record is gone. With "Yes" that equals deleted and
        // one of the two rows is left; otherwise both remain.
        QCOMPARE(!cat->findDriveMap("Archive"), deleted);
        QVERIFY(cat->findDriveMap("Backup"));
        QCOMPARE(dialog.model()->rowCount(), deleted ? 1 : 2);
    }

    void helpShowsTheDriveMapPage()
    {
        auto cat = memoryCatalogue();
        DriveMapDialog dialog(*cat);
        click(&dialog, "HelpBtn");
        HelpWindow* help = nullptr;
        // The dialog gives no access to the window it opens, so the window is looked for among the
        // application's top-level widgets. If none is found, help stays null and the QVERIFY below
        // ends the test.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* h = qobject_cast<HelpWindow*>(w)) {
                help = h;
            }
        }
        QVERIFY(help);
        QVERIFY(help->currentPage().toLocalFile().endsWith("drive-maps.html"));
        help->close();
    }
};

int main(int argc, char** argv)
{
    // Must exist before any test builds a widget. The exit code is the result of qExec, which is 0
    // only if no test failed.
    QApplication app(argc, argv);
    TestDriveMapDialog t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_drive_map_dialog.moc"
