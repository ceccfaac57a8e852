// The main window frame: layout and names, commands bound to the presenter, the hint line, activation
// after dialogs, the refused user, and failing commands.

#include "gui/help_window.h"
#include "gui/html_view.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "util/error.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <fstream>

using namespace kiv::gui;

namespace {

// Answers the presenter from plain public fields, so a test can change an answer between two
// activations, and counts calls, so a test can tell whether a step ran. Tests declare it ahead of
// the presenter and the window; locals are destroyed in reverse order, so it outlives both.
class FakeSource : public ActivationSource
{
  public:
    std::vector<std::string> extensions;
    // The first flag admits the user: {false, false} makes activation fail. With {true, false} the
    // user gets in, but UsersMaintenance stays disabled.
    UserAccess access{true, true};
    int checks = 0;
    int closings = 0;
    std::string userId(bool, const std::string&) override { return "tester"; }
    std::vector<std::string> folderTypes() override { return {"Project"}; }
    std::vector<std::string> excludedExtensions() override { return extensions; }
    UserAccess checkUser(const std::string&) override
    {
        ++checks;
        return access;
    }
    void windowClosing() override { ++closings; }
};

// Flattens a menu to one list, so a single comparison covers both which entries it has and their
// order. A separator becomes "-", and an entry that opens a submenu goes by the submenu's object
// name, not its action's.
QStringList actionNames(const QMenu* menu)
{
    QStringList names;
    for (QAction* a : menu->actions()) {
        names << (a->isSeparator() ? QString("-") : a->menu() ? a->menu()->objectName() : a->objectName());
    }
    return names;
}

} // namespace

// Each test builds its own source, presenter and window, so no state carries over through them. It
// then changes the presenter or the source and reads the result from the window's actions and
// widgets, or from the prompt record.
class TestMainWindow : public QObject
{
    Q_OBJECT

  private slots:
    // Scripted prompts are recorded instead of waiting for a click. Several tests compare the
    // whole record without clearing it first, so they rely on it being empty when a test starts.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void layoutAndNames()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        QCOMPARE(w.windowTitle(), QString("WynKiv"));
        QVERIFY(w.findChild<QTreeView*>("FolderTree1"));
        QCOMPARE(w.folderTree()->model()->headerData(0, Qt::Horizontal).toString(), QString("Folder tree"));
        QVERIFY(w.findChild<QTreeView*>("DocTree1"));
        QCOMPARE(w.docTree()->model()->headerData(1, Qt::Horizontal).toString(), QString("File name"));
        auto* tabs = w.findChild<QTabWidget*>("PageControl1");
        QVERIFY(tabs);
        QCOMPARE(tabs->tabText(0), QString("Folder Info"));
        // The trailing space is part of the expected caption.
        QCOMPARE(tabs->tabText(1), QString("Extended Metadata "));
        QVERIFY(!tabs->isTabVisible(1));
        w.setMetadataPageVisible(true);
        QVERIFY(tabs->isTabVisible(1));
        // The form's view is made when it is first needed, on the metadata page.
        QVERIFY(!w.findChild<QWidget*>("HTMLViewer1"));
        // Called for its effect alone: the same search by name finds nothing before this call and
        // must find the view after it, so the view has to be a descendant of the window.
        w.metadataViewer();
        QVERIFY(qobject_cast<HtmlView*>(w.findChild<QWidget*>("HTMLViewer1")));
        for (int i = 0; i < 3; ++i) { // no panel of a fixed width: the bar gives way on a small screen
            QVERIFY(w.statusPanel(i)->minimumWidth() < w.statusPanel(i)->maximumWidth());
        }
        // What a narrow window cuts from the catalogue's panel shows on hovering.
        presenter.setProgramDir("kiv@db.example:5432/office, schema sales");
        // The panel's text carries a leading space and a label, while the tool tip holds the bare
        // value.
        QCOMPARE(w.statusPanel(2)->text(), QString(" Catalogue: kiv@db.example:5432/office, schema sales"));
        QCOMPARE(w.statusPanel(2)->toolTip(), QString("kiv@db.example:5432/office, schema sales"));
        QVERIFY(w.findChild<QWidget*>("CommandStrip"));
        QVERIFY(w.findChild<QWidget*>("ShowSubFoldersCheck"));
        QVERIFY(w.findChild<QWidget*>("QuickFilter"));

        auto* populate = w.findChild<QToolButton*>("PopulateButton");
        QCOMPARE(actionNames(populate->menu()), (QStringList{"ImportFolder", "ImportFile", "-", "UpdateList", "CleanUp",
                                                             "-", "WriteListSummaryInfo"}));
        QCOMPARE(populate->statusTip(), QString("Import folder"));
        QCOMPARE(actionNames(w.docListPopup()), (QStringList{"DocListViewMenu", "EditDocProp", "-", "CopyDocs",
                                                             "CutDocs", "PasteDocs", "DeleteDoc", "-", "SendMenu"}));
        QCOMPARE(actionNames(w.folderTreePopup()),
                 (QStringList{"AddFolder", "ResetFolders", "Repopulate", "-", "PasteToFolder"}));
        // The folder tool bar shows two commands under their tool bar captions.
        QCOMPARE(w.actions("AddFolder").size(), 2);
        // A failed size check above returns from the test, so index 1 is in range here.
        QCOMPARE(w.actions("AddFolder")[1]->text(), QString("Add drivemap to folder"));
        QCOMPARE(w.actions("ResetFolders")[1]->text(), QString("Reset folders"));
    }

    void everyCommandWithoutWorkSaysSo()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        // The state set from here to the robot flag has to satisfy the rules of all the commands
        // at once, since the loop expects every action it triggers to be enabled and visible.
        presenter.setUserIsAdmin(true);
        presenter.setCurrentFolder({"Archive", "", ""});
        presenter.setSelectedDocuments(1);
        presenter.setFolderTable(FolderTableState::Edit);
        presenter.setDriveMapNodeSelected(true);
        presenter.setFileList({"Archive\\a.pdf"});
        presenter.settings().useThumbNails = true;
        presenter.settingsChanged();
        presenter.setRobotPresent(true);
        // These three act without a handler being set, so they would not give the "Not available
        // yet" prompt.
        const QStringList ownWork{"Exit", "HelpContents", "About"};
        for (const Command& c : presenter.commands()) {
            const QString name = QString::fromStdString(c.name);
            if (ownWork.contains(name)) {
                continue;
            }
            // Without this the second command would be compared with two recorded texts instead of
            // its own one.
            prompts().clearRecord();
            QAction* a = w.action(name);
            // The pointer is tested first, so a command without an action fails here under its
            // name instead of crashing at the trigger.
            QVERIFY2(a && a->isEnabled() && a->isVisible(), qPrintable(name));
            a->trigger();
            QCOMPARE(prompts().askedTexts(), QStringList{"Not available yet"});
        }
    }

    void shortcutsReachTheirCommands()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        int edits = 0;
        // The handler is in place before both key presses, so the count differs only through the
        // selection: 0 with no document selected, 1 after one is.
        presenter.setHandler("EditDocProp", [&] { ++edits; });
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Qt matches a window's shortcuts only while that window is active.
        w.activateWindow();
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(edits, 0); // no document selected
        presenter.setSelectedDocuments(1);
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(edits, 1);
    }

    void failingCommandShowsItsErrorAndTheWindowGoesOn()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        int runs = 0;
        // The exception must be caught before it leaves the triggered action, because Qt does not
        // support exceptions passing through signal and slot calls. Its text has to reach the user
        // unchanged, as a prompt of the error kind.
        presenter.setHandler("UserOptions", [] { throw kiv::Error("Cannot create file /x/wynkiv.ini"); });
        presenter.setHandler("DriveMapping", [&] { ++runs; });
        presenter.setUserIsAdmin(true);
        w.action("UserOptions")->trigger();
        QCOMPARE(prompts().askedTexts(), QStringList{"Cannot create file /x/wynkiv.ini"});
        QCOMPARE(prompts().record()[0].kind, PromptKind::Error);
        w.action("DriveMapping")->trigger();
        QCOMPARE(runs, 1);
    }

    void rulesFollowTheState()
    {
        FakeSource source;
        // Set before activation, which is when the user's access is read.
        source.access = {true, false};
        MainPresenter presenter(source);
        MainWindow w(presenter);
        QVERIFY(w.activate());
        QVERIFY(!w.action("EditDocProp")->isEnabled());
        QVERIFY(!w.action("UpdateList")->isEnabled()); // the Populate menu's rule
        QVERIFY(!w.action("UsersMaintenance")->isEnabled());
        QCOMPARE(w.action("UsersMaintenance")->statusTip(),
                 QString("Users maintenance (only for users with Admin security)"));

        presenter.setSelectedDocuments(3);
        presenter.setCurrentFolder({"Archive", "Reports", "2004"});
        QVERIFY(w.action("EditDocProp")->isEnabled());
        QVERIFY(w.action("UpdateList")->isEnabled());

        // "Today" and the quick filter swap while the folder record is edited.
        auto* today = w.findChild<QToolButton*>("TodayButton");
        auto* filter = w.findChild<QWidget*>("QuickFilter");
        // isVisible() is true only when all parents are shown too, so without this the later check
        // that "Today" appears could not pass.
        w.show();
        QVERIFY(!today->isVisible());
        QVERIFY(filter->isEnabled());
        presenter.setFolderTable(FolderTableState::Insert);
        QVERIFY(today->isVisible());
        QVERIFY(!filter->isEnabled());
    }

    void fileMenuShowsTheRobotLogOnlyWhenTheRobotExists()
    {
        QTemporaryDir dir;
        FakeSource source;
        MainPresenter presenter(source);
        presenter.setRobotProgram(dir.filePath("kivbot").toStdString());
        MainWindow w(presenter);
        auto* file = w.findChild<QMenu*>("FileMenu");
        // Emitting the signal runs the menu's preparation without opening it. The action's
        // visibility is worked out anew at each emission, so the file created in between shows up
        // at the second one.
        emit file->aboutToShow();
        QVERIFY(!w.action("RobotActivityLog")->isVisible());
        // The temporary stream is closed at the end of this statement, so the file exists before
        // the menu is prepared again.
        std::ofstream(presenter.state().robotProgram) << "robot";
        emit file->aboutToShow();
        QVERIFY(w.action("RobotActivityLog")->isVisible());
    }

    void hintLineShowsASpaceAndTheHint()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Sends the tree the status tip event that hovering over the action would cause; it
        // travels up the parents to the window.
        w.action("ImportFolder")->showStatusText(w.folderTree());
        QCOMPARE(w.hintText(), QString(" Import folder to archive"));
        // An empty tip is how Qt signals that the hint is over. sendEvent delivers at once, so the
        // event can live on the stack and the result can be read on the next line.
        QStatusTipEvent empty{QString()};
        QCoreApplication::sendEvent(w.docTree(), &empty);
        QCOMPARE(w.hintText(), QString());
        QVERIFY(w.statusPanel(0)->isVisible());
    }

    void closingADialogRunsTheActivation()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        QVERIFY(w.activate());
        QVERIFY(presenter.state().excludedExtensions.empty());
        QDialog dialog(&w);
        // execDialog blocks, so the change has to come from a timer that fires in the dialog's own
        // event loop. The extensions change before accept(), and so are there for the activation
        // that follows the closing.
        QTimer::singleShot(50, &dialog, [&] {
            // The dialog changed the excluded extensions meanwhile.
            source.extensions = {".tmp"};
            dialog.accept();
        });
        QCOMPARE(w.execDialog(dialog), int(QDialog::Accepted));
        // Read straight after execDialog returns, so the activation must have finished by then.
        // The list was empty after the first activation.
        QCOMPARE(presenter.state().excludedExtensions, std::vector<std::string>{".tmp"});
        QCOMPARE(presenter.state().folderTypes, std::vector<std::string>{"Project"});
    }

    void exitClosesTheGuideToo()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        HelpWindow* help = HelpWindow::showHelp(0);
        QVERIFY(help->isVisible());
        w.runCommand("Exit");
        QVERIFY(!w.isVisible());
        // No window is left to keep the program running.
        QVERIFY(!help->isVisible());
    }

    void firstShowActivates()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        w.show();
        // Activation may come only after show() has returned, so this keeps processing events
        // until the count is 1 or the wait runs out.
        QTRY_COMPARE(source.checks, 1);
        QCOMPARE(presenter.state().userId, std::string("tester"));
    }

    void refusedUserEndsWithoutTheCloseStep()
    {
        FakeSource source;
        MainPresenter presenter(source);
        MainWindow w(presenter);
        QVERIFY(w.activate());
        w.close();
        QCOMPARE(source.closings, 1);

        // The first window was admitted and its closing counted once. The second shares the
        // presenter and source but is refused, so the count must still be 1 after it closes.
        source.access = {false, false};
        MainWindow refused(presenter);
        // The spy must be connected before activate(), which emits the signal while it runs.
        QSignalSpy spy(&refused, &MainWindow::userRefused);
        QVERIFY(!refused.activate());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(prompts().askedTexts(), QStringList{"You have no rights to use the application"});
        refused.close();
        QCOMPARE(source.closings, 1);
        // Later activations do not ask again.
        QVERIFY(!refused.activate());
        // The refusal is remembered: activate() fails again, but the signal count stays at 1.
        QCOMPARE(spy.size(), 1);
    }
};

// Written out instead of using QTEST_MAIN because the two calls ahead of the QApplication must
// come first; Qt needs the shared OpenGL contexts attribute set before the application object
// exists. The return value is the number of failed tests, so zero means success.
int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestMainWindow t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_main_window.moc"
