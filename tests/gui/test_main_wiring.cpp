// The shipped program's wiring over a catalogue on disk: the commands it binds, the user check that
// comes before anything of the catalogue is shown, and options that reach the window at once.

#include "catalogue/settings.h"
#include "gui/config_dialog.h"
#include "gui/dialog_driver.h"
#include "gui/prompts.h"
#include "gui/wired_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QTest>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;

using test::Wired;

class TestMainWiring : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    // The commands the shipped program binds; every other command says "Not available yet".
    void theProgramBindsTheseCommands()
    {
        Wired w;
        QStringList bound;
        for (const Command& c : w.presenter->commands()) {
            if (w.presenter->hasHandler(c.name)) {
                bound << QString::fromStdString(c.name);
            }
        }
        // clang-format off
        const QStringList expected{
            "DriveMapping", "ThumbnailImages", "FolderTypeConfig", "DocTypeConfig", "UserOptions", "UsersMaintenance", "RobotActivityLog",
            "Exit",
            "FolderFullTextSearch", "FolderMetadataSearch", "DocFullTextSearch", "DocMetadataSearch",
            "StatusUnchecked", "StatusRescan", "StatusChecked", "OrganiseSavedSearches",
            "HelpContents", "About",
            "ImportFolder", "ImportFile", "UpdateList", "CleanUp", "WriteListSummaryInfo",
            "ViewDoc", "Summaryinfo", "WriteSummaryInfo", "EditDocProp", "DeleteDoc", "CopyDocs", "CutDocs",
            "PasteDocs", "SendToFolder", "SendAsEmail",
            "AddFolder", "RemoveDrive", "ResetFolders", "Repopulate", "PasteToFolder", "PrintFolder", "PrintFolder2",
            "SetToday"};
        // clang-format on
        QCOMPARE(bound, expected);
    }

    // A refused user sees the refusal and nothing of the catalogue: the window is neither filled nor shown.
    void aRefusedUserSeesNothingOfTheCatalogue_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("disabled user") << "clerk" << false;
        QTest::newRow("unknown user") << "stranger" << false;
        QTest::newRow("known user") << "tester" << true;
    }

    void aRefusedUserSeesNothingOfTheCatalogue()
    {
        QFETCH(QString, login);
        QFETCH(bool, admitted);
        Wired w(login.toStdString());
        QCOMPARE(startMainWindow(w.context()), admitted);
        QCOMPARE(w.window->isVisible(), admitted);
        QCOMPARE(w.window->folderTree()->model()->rowCount() > 0, admitted);
        QCOMPARE(prompts().askedTexts().contains(MainPresenter::kRefusedMessage), !admitted);
        w.window->close();
    }

    // Options saved in the options dialog reach the window at once: the "Files in sub-folders" box
    // and the list follow, group colours switch, and a click on the box afterwards does what it shows.
    void savedOptionsReachTheWindowAtOnce()
    {
        Wired w;
        QVERIFY(startMainWindow(w.context()));
        w.selectTop();
        QCOMPARE(w.listedNames(), QStringList{"a.pdf"});
        QCheckBox* box = w.window->showSubFoldersCheck();
        QVERIFY(!box->isChecked());

        test::onNextDialog<ConfigDialog>([](ConfigDialog* d) {
            d->findChild<QCheckBox*>("ShowSubFoldersCheck")->setChecked(true);
            d->findChild<QCheckBox*>("RandomColorsCheck")->setChecked(false);
            d->findChild<QAbstractButton*>("SaveBtn")->click();
        });
        w.window->runCommand("UserOptions");
        QVERIFY(box->isChecked());
        QCOMPARE(w.listedNames(), (QStringList{"a.pdf", "b.pdf"}));
        auto& model = w.browser->documentList().model();
        QVERIFY(!model.data(model.index(1, 1), Qt::BackgroundRole).isValid());

        // The box unchecks on the first click (it used to flip the setting back to what it showed).
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(!w.presenter->state().settings.showSubFolders);
        QCOMPARE(w.listedNames(), QStringList{"a.pdf"});
        w.window->close();
    }
};

QTEST_MAIN(TestMainWiring)
#include "test_main_wiring.moc"
