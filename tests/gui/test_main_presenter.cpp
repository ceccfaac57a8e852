// The main window's logic without widgets: enabling and visibility rules, hints, command execution and
// the activation steps.

#include "gui/main_presenter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <set>

using namespace kiv::gui;

namespace {

// An activation source whose answers the test sets.
class FakeSource : public ActivationSource
{
  public:
    std::string login = "jsmith";
    std::vector<std::string> types;
    std::vector<std::string> extensions;
    // The first flag lets the user in, the second grants admin rights. Both are on by default, so
    // a test only states the access it wants to withhold.
    UserAccess access{true, true};
    // Collects every id handed to checkUser, which lets a test see that the login arrives with its
    // spelling unchanged.
    std::vector<std::string> checkedIds;
    int closings = 0;

    // Both arguments are ignored: the answer is the login the test set.
    std::string userId(bool, const std::string&) override { return login; }
    std::vector<std::string> folderTypes() override { return types; }
    std::vector<std::string> excludedExtensions() override { return extensions; }
    // The answer does not depend on the id, so a test chooses the outcome through access alone.
    UserAccess checkUser(const std::string& id) override
    {
        checkedIds.push_back(id);
        return access;
    }
    void windowClosing() override { ++closings; }
};

// Each value stands for one change to a fresh presenter, made by apply(). The numbers show up in
// the data row names, so reordering the values renames the rows.
enum Fact {
    Nothing,
    DriveMapSet,
    DocumentSelected,
    FolderBrowse,
    FolderEdit,
    FolderInsert,
    DriveMapNode,
    FileListFilled,
    Thumbnails,
    NotAdmin,
};

// Brings about one fact through the presenter's public calls, leaving the rest of its state as it
// was. Nothing changes no state and gives the rows to compare against.
void apply(MainPresenter& p, Fact fact)
{
    switch (fact) {
    case Nothing:
        break;
    case DriveMapSet:
        p.setCurrentFolder({"Archive", "Reports", "2004"});
        break;
    case DocumentSelected:
        p.setSelectedDocuments(2);
        break;
    case FolderBrowse:
        p.setFolderTable(FolderTableState::Browse);
        break;
    case FolderEdit:
        p.setFolderTable(FolderTableState::Edit);
        break;
    case FolderInsert:
        p.setFolderTable(FolderTableState::Insert);
        break;
    case DriveMapNode:
        p.setDriveMapNodeSelected(true);
        break;
    case FileListFilled:
        p.setFileList({"Archive\\Reports\\a.pdf"});
        break;
    case Thumbnails:
        // settings() gives access to the presenter's own settings, so this assignment goes around
        // setSettings; settingsChanged() follows to tell the presenter about it.
        p.settings().useThumbNails = true;
        p.settingsChanged();
        break;
    case NotAdmin:
        p.setUserIsAdmin(false);
        break;
    }
}

} // namespace

// Lets Fact be used as a test data column and fetched again. The macro has to stand outside any
// namespace and after the enum is complete.
Q_DECLARE_METATYPE(Fact)

class TestMainPresenter : public QObject
{
    Q_OBJECT

  private slots:
    // Most commands get a row with Nothing and a row with one fact. As only that fact differs, a
    // change in the result is due to it.
    void enablingRules_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Fact>("fact");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("visible");

        // The row name joins the command and the number of the fact, such as "ImportFolder 1" for
        // DriveMapSet. The command is turned into a QString because streamed values must match the
        // column types exactly. Visible is the default, so only commands that can be hidden state
        // it.
        auto row = [](const char* command, Fact fact, bool enabled, bool visible = true) {
            QTest::addRow("%s %d", command, int(fact)) << QString(command) << fact << enabled << visible;
        };
        // A current drive map.
        row("ImportFolder", Nothing, false);
        row("ImportFolder", DriveMapSet, true);
        row("ImportFile", Nothing, false);
        row("ImportFile", DriveMapSet, true);
        row("WriteListSummaryInfo", Nothing, false);
        row("WriteListSummaryInfo", DriveMapSet, true);
        row("UpdateList", Nothing, true); // the command itself: always
        // A selected document row.
        for (const char* c : {"EditDocProp", "DeleteDoc", "ViewDoc", "Summaryinfo", "WriteSummaryInfo", "CutDocs",
                              "SendToFolder", "SendAsEmail"}) {
            row(c, Nothing, false);
            // One fact serves all eight commands: a selection of two documents, so none of them is
            // limited to a single document.
            row(c, DocumentSelected, true);
        }
        // Unlike CutDocs, copying is enabled with no document selected.
        row("CopyDocs", Nothing, true);
        // The file list.
        row("PasteDocs", Nothing, false);
        // A filled file list is enough here; the rule does not also ask for a current folder.
        row("PasteDocs", FileListFilled, true);
        row("PasteToFolder", Nothing, false);
        row("PasteToFolder", FileListFilled, true);
        // The folder table.
        row("PrintFolder", Nothing, false);
        row("PrintFolder", FolderBrowse, true);
        row("PrintFolder2", Nothing, false);
        // The two print commands are tried with different states, Browse for the one and Edit for
        // the other, to show that printing does not depend on browsing alone.
        row("PrintFolder2", FolderEdit, true);
        row("SetToday", Nothing, false, false);
        row("SetToday", FolderBrowse, false, false);
        // Here both answers change together: the command is hidden as well as disabled until the
        // folder is being edited or inserted, and Browse is not enough.
        row("SetToday", FolderEdit, true, true);
        row("SetToday", FolderInsert, true, true);
        // The tree's selected node.
        row("RemoveDrive", Nothing, false);
        row("RemoveDrive", DriveMapNode, true);
        // Settings and rights.
        row("ThumbnailImages", Nothing, true, false);
        // Enabled and visible are separate answers. Without the setting this command is hidden
        // while isEnabled still says true, so a caller must ask both.
        row("ThumbnailImages", Thumbnails, true, true);
        // No robot program has been set on this presenter, so the command stays hidden.
        row("RobotActivityLog", Nothing, true, false);
        for (const char* c : {"DriveMapping", "FolderTypeConfig", "DocTypeConfig", "UsersMaintenance"}) {
            row(c, Nothing, true);
            // Admin rights are in place before the fact is applied, so this row takes them away.
            row(c, NotAdmin, false);
        }
        row("CleanUp", DriveMapSet, true);
        row("UserOptions", NotAdmin, true);
        row("Exit", NotAdmin, true);
        // An unknown name is answered with false twice and is not an error.
        row("NoSuchCommand", Nothing, false, false);
    }

    void enablingRules()
    {
        QFETCH(QString, command);
        QFETCH(Fact, fact);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        FakeSource source;
        MainPresenter presenter(source);
        // Rights come before the fact. In the other order NotAdmin would be undone, and without
        // them the admin commands would be disabled in every row.
        presenter.setUserIsAdmin(true);
        apply(presenter, fact);
        QCOMPARE(presenter.isEnabled(command.toStdString()), enabled);
        QCOMPARE(presenter.isVisible(command.toStdString()), visible);
    }

    void settersNotifyOnlyWhenTheValueChanges()
    {
        FakeSource source;
        MainPresenter presenter(source);
        int changes = 0;
        presenter.setChangeListener([&] { ++changes; });
        presenter.setSelectedDocuments(2);
        presenter.setSelectedDocuments(2);
        // The second call carried the same count, so two calls make one notification.
        QCOMPARE(changes, 1);
        presenter.setCurrentFolder({"Archive", "", "A"});
        presenter.setCurrentFolder({"Archive", "", "A"});
        presenter.setCurrentFolder({"Archive", "", "B"});
        // Of the three folder calls the repeated "A" is silent, which adds two to the one counted
        // before.
        QCOMPARE(changes, 3);
        presenter.setFolderTable(FolderTableState::Closed); // the initial value
        presenter.setTreeFollow(false);
        QCOMPARE(changes, 3);
        // This is a copy, so changing it below leaves the presenter's own settings alone until
        // setSettings is called. Handing back an equal copy must not notify.
        kiv::catalogue::UserSettings settings = presenter.state().settings;
        presenter.setSettings(settings);
        QCOMPARE(changes, 3);
        // Flipped instead of set to true, so the value differs whatever the default is.
        settings.useThumbNails = !settings.useThumbNails;
        presenter.setSettings(settings);
        QCOMPARE(changes, 4);
        QCOMPARE(presenter.state().settings.useThumbNails, settings.useThumbNails);
        QCOMPARE(presenter.state().selectedDocuments, 2);
        QCOMPARE(presenter.state().currentFolder.folder, std::string("B"));
    }

    void removeDriveNeedsBothTheNodeAndAdminRights()
    {
        FakeSource source;
        MainPresenter presenter(source);
        // The node stays selected for the whole test, so the change in the answers comes from the
        // rights alone.
        presenter.setDriveMapNodeSelected(true);
        presenter.setUserIsAdmin(false);
        QVERIFY(!presenter.isEnabled("RemoveDrive"));
        // The reason is appended to the command's own hint while the user lacks the rights, and is
        // gone once they are given.
        QCOMPARE(presenter.hint("RemoveDrive"),
                 std::string("Remove drive mapping from WynKiv (only for users with Admin security)"));
        presenter.setUserIsAdmin(true);
        QVERIFY(presenter.isEnabled("RemoveDrive"));
        QCOMPARE(presenter.hint("RemoveDrive"), std::string("Remove drive mapping from WynKiv"));
        // A command without a hint of its own names itself.
        presenter.setUserIsAdmin(false);
        // With no hint of its own, the command's caption is used, and the same reason is appended
        // to it.
        QCOMPARE(presenter.hint("UsersMaintenance"),
                 std::string("Users maintenance (only for users with Admin security)"));
    }

    // The menu has a stricter rule than the command. UpdateList is enabled without a drive map
    // when asked through isEnabled, but its item in this menu is not.
    void populateMenuItemsNeedADriveMap_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("withoutDriveMap");
        QTest::addColumn<bool>("withDriveMap");
        QTest::newRow("Update") << "UpdateList" << false << true;
        QTest::newRow("Clean-up") << "CleanUp" << false << true;
        QTest::newRow("Write summary info for list") << "WriteListSummaryInfo" << false << true;
        QTest::newRow("Import folder follows its own rule") << "ImportFolder" << false << true;
    }

    void populateMenuItemsNeedADriveMap()
    {
        QFETCH(QString, command);
        QFETCH(bool, withoutDriveMap);
        QFETCH(bool, withDriveMap);
        FakeSource source;
        MainPresenter presenter(source);
        presenter.setUserIsAdmin(true);
        QCOMPARE(presenter.isEnabledInPopulateMenu(command.toStdString()), withoutDriveMap);
        // The same presenter is asked before and after, so the drive map is the only difference.
        apply(presenter, DriveMapSet);
        QCOMPARE(presenter.isEnabledInPopulateMenu(command.toStdString()), withDriveMap);
    }

    void pasteHintFollowsTheFileListMode()
    {
        FakeSource source;
        MainPresenter presenter(source);
        QCOMPARE(presenter.hint("PasteDocs"), std::string("Paste selected files to this folder"));
        presenter.setFileList({"A\\x.pdf"});
        // The list is filled once and only the mode changes from here on, so the two hints below
        // differ by the mode. The second is read from PasteToFolder to show that both paste
        // commands follow it.
        presenter.setFileListMode(FileListMode::Cut);
        QCOMPARE(presenter.hint("PasteDocs"), std::string("Cut and paste file list"));
        presenter.setFileListMode(FileListMode::Copy);
        QCOMPARE(presenter.hint("PasteToFolder"), std::string("Copy and paste file list"));
    }

    void commandTableHasTheCaptionsAndHints()
    {
        FakeSource source;
        MainPresenter presenter(source);
        struct Expect
        {
            const char* name;
            const char* caption;
            const char* hint;
        };
        // A selection from the command table, not all of it: a command missing here is not a
        // failure.
        const Expect expected[] = {
            {"ImportFolder", "Import folder", "Import folder to archive"},
            {"UpdateList", "Update", "Update file list from archive folder"},
            {"EditDocProp", "Edit", "Edit document properties"},
            {"DeleteDoc", "Delete", "Delete selected documents from harddisk"},
            {"Summaryinfo", "Summary information", "View file summary information"},
            {"WriteListSummaryInfo", "Write summary info for list", "Write summary info for document list"},
            {"SetToday", "Today", "Set today's date"},
            {"PrintFolder2", "with document metadata", "Print folder with document list including metadata"},
            {"RemoveDrive", "Remove", "Remove drive mapping from WynKiv"},
            {"ThumbnailImages", "Thumbnail images", "View thumbnail images"},
            {"DocTypeConfig", "Document type", "Document type metadata configuration"},
            {"StatusRescan", "Rescan", "Check for documents marked for rescanning"},
            {"Exit", "Exit", "Exit application"},
        };
        for (const auto& e : expected) {
            const Command* c = presenter.command(e.name);
            // command() returns a pointer that can be null, so this check has to come before the
            // fields are read. On failure it prints the name looked for.
            QVERIFY2(c, e.name);
            QCOMPARE(c->caption, std::string(e.caption));
            QCOMPARE(c->hint, std::string(e.hint));
        }
        // Names are unique: each is an action's objectName.
        std::set<std::string> names;
        for (const auto& c : presenter.commands()) {
            // insert() reports false in second when the name is already in the set, and the
            // message then names the duplicate.
            QVERIFY2(names.insert(c.name).second, c.name.c_str());
        }
    }

    void executeRunsHandlersOrSaysNotAvailable()
    {
        FakeSource source;
        MainPresenter presenter(source);
        presenter.setUserIsAdmin(true);
        std::vector<std::pair<std::string, std::string>> messages;
        // The sink records the messages instead of showing them, so the test can count them and
        // read their captions.
        presenter.setMessageSink(
            [&](const std::string& text, const std::string& caption) { messages.emplace_back(text, caption); });
        int ran = 0;
        presenter.setHandler("DriveMapping", [&] { ++ran; });

        QVERIFY(presenter.execute("DriveMapping"));
        QCOMPARE(ran, 1);
        QVERIFY(messages.empty());

        // With no handler set, execute still returns true and sends one message under the
        // command's caption. True therefore means that the command was allowed, not that it did
        // its work.
        QVERIFY(presenter.execute("UserOptions"));
        QCOMPARE(messages.size(), size_t(1));
        QCOMPARE(messages[0].first, std::string("Not available yet"));
        QCOMPARE(messages[0].second, std::string("User options"));

        // Disabled or hidden commands do not run.
        QVERIFY(!presenter.execute("EditDocProp"));
        // This one is enabled but hidden, as the thumbnail setting is off, so execute must look at
        // visibility too.
        QVERIFY(!presenter.execute("ThumbnailImages"));
        presenter.setUserIsAdmin(false);
        // The handler is still set; losing the rights is enough to stop it. The counts below show
        // that a refusal neither runs it nor sends a message.
        QVERIFY(!presenter.execute("DriveMapping"));
        QCOMPARE(ran, 1);
        QCOMPARE(messages.size(), size_t(1));
    }

    void activationReadsUserTypesAndExtensions()
    {
        FakeSource source;
        source.login = "JSmith";
        source.types = {"Project", "Customer"};
        source.extensions = {".tmp", ".BAK", "", ".bak", ".log"};
        MainPresenter presenter(source);
        int changes = 0;
        presenter.setChangeListener([&] { ++changes; });

        QVERIFY(presenter.activate());
        const MainState& s = presenter.state();
        QCOMPARE(s.userId, std::string("JSmith"));
        // The id is checked exactly as the source gave it, with no change of case.
        QCOMPARE(source.checkedIds, std::vector<std::string>{"JSmith"});
        QVERIFY(s.userIsAdmin);
        QCOMPARE(s.folderTypes, source.types);
        // Five entries become three: the empty one is dropped, and ".bak" repeats ".BAK" when case
        // is ignored, so the spelling met first stays. The result is sorted.
        QCOMPARE(s.excludedExtensions, (std::vector<std::string>{".BAK", ".log", ".tmp"}));
        // User, rights, types and extensions all change in one activation, yet the listener is
        // called once.
        QCOMPARE(changes, 1);

        // Extensions added to the table meanwhile take effect at the next activation.
        source.extensions = {".swp", ".TMP"};
        source.access = {true, false};
        QVERIFY(presenter.activate());
        // The new list is merged into the old one: ".swp" is added, ".TMP" is already there as
        // ".tmp", and ".BAK" and ".log" stay although the source no longer gives them.
        QCOMPARE(presenter.state().excludedExtensions, (std::vector<std::string>{".BAK", ".log", ".swp", ".tmp"}));
        // Rights are read again at each activation, so a user who was an admin before loses them
        // here.
        QVERIFY(!presenter.state().userIsAdmin);
        QVERIFY(!presenter.isEnabled("UsersMaintenance"));
    }

    void activationRefusesUnknownOrDisabledUsers()
    {
        FakeSource source;
        source.access = {false, true}; // no record, or a disabled one: the source refuses both
        MainPresenter presenter(source);
        QVERIFY(!presenter.activate());
        // The source answered with the admin flag set, but a refused user does not receive it.
        QVERIFY(!presenter.state().userIsAdmin);
        QCOMPARE(std::string(MainPresenter::kRefusedMessage), std::string("You have no rights to use the application"));
    }

    void robotCommandShownOnlyWhenTheRobotExists()
    {
        QTemporaryDir dir;
        FakeSource source;
        MainPresenter presenter(source);
        presenter.setRobotProgram(dir.filePath("kivbot").toStdString());
        // The test calls this before each look at the command, as the application would on opening
        // the menu; the path itself is set once and stays the same.
        presenter.fileMenuOpening();
        QVERIFY(!presenter.isVisible("RobotActivityLog"));
        // The temporary stream is closed at the end of this statement, so the file exists before
        // the menu opens. It is not marked executable, which shows that its presence is enough.
        std::ofstream(presenter.state().robotProgram) << "#!/bin/sh\n";
        presenter.fileMenuOpening();
        QVERIFY(presenter.isVisible("RobotActivityLog"));
        QFile::remove(dir.filePath("kivbot"));
        presenter.fileMenuOpening();
        QVERIFY(!presenter.isVisible("RobotActivityLog"));
    }

    void hintLine()
    {
        // A leading space is put before the text, but an empty hint stays empty and does not
        // become a lone space.
        QCOMPARE(MainPresenter::hintLine("Exit application"), std::string(" Exit application"));
        QCOMPARE(MainPresenter::hintLine(""), std::string());
    }

    void closingReachesTheSource()
    {
        FakeSource source;
        MainPresenter presenter(source);
        presenter.windowClosing();
        QCOMPARE(source.closings, 1);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A core application is enough because no widget is created, so these tests need no display.
    QCoreApplication app(argc, argv);
    TestMainPresenter t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_main_presenter.moc"
