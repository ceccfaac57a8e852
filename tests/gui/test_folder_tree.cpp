// The folder tree and the Folder Info page: nodes loaded on demand, selecting a node, the tree following
// the folder table, the out-of-date question, the deletion rule, Reset, Remove drive map, Re-populate,
// the navigator.

#include "browser_fixture.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/folder_info_page.h"
#include "gui/folder_tree.h"
#include "gui/navigator.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItem>
#include <QToolButton>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;

namespace {

// Reads just the direct children the node holds now and loads nothing, so a folder that was never
// expanded gives an empty list even if the catalogue has sub-folders for it.
QStringList captions(QStandardItem* node)
{
    QStringList list;
    for (int r = 0; r < node->rowCount(); ++r) {
        list << node->child(r)->text();
    }
    return list;
}

// The top level of the model holds the drive maps, so this lists them in the order shown.
QStringList topCaptions(FolderTree& tree)
{
    QStringList list;
    for (int r = 0; r < tree.model()->rowCount(); ++r) {
        list << tree.model()->item(r)->text();
    }
    return list;
}

// The name must be the object name of a line edit inside the window: findChild() returns null for
// an unknown name, and the result is used without a check.
QString lineText(MainWindow& w, const char* name)
{
    return w.findChild<QLineEdit*>(name)->text();
}

QString comboText(MainWindow& w, const char* name)
{
    return w.findChild<QComboBox*>(name)->currentText();
}

// Drive map Docs: the root record, Reports (with sub-folder 2023) and Letters; drive map Other with
// only a folder Misc (no root record).
void addStandardFolders(Browser& b)
{
    // Empty parent and empty folder name form the key of a drive map's root record. Docs has one
    // and Other does not, which decides whether selecting the drive map node opens a record or
    // closes the folder table.
    b.addFolder("", "");
    b.addFolder("", "Reports", "All reports");
    b.addFolder("Reports", "2023", "Reports of 2023");
    b.addFolder("", "Letters", "Letters");
    b.cat->insertDriveMap({"Other", b.temp.path().toStdString() + "/other", ""});
    // The fixture's addFolder() files its records under Docs, so the folder for Other is inserted
    // into the catalogue directly.
    catalogue::FolderRecord misc;
    misc.driveMap = "Other";
    misc.folder = "Misc";
    b.cat->insertFolder(misc);
}

} // namespace

// Every test fills the catalogue first and opens the browser afterwards, then works on nodes that
// exist only once their parent was loaded. The usual order is therefore driveMapNode(),
// loadSubFolderNodes(), childNamed(), selectNode().
class TestFolderTree : public QObject
{
    Q_OBJECT

  private slots:
    // Runs before each test, cleanup() after it. With scripted prompts a question takes the queued
    // answer and is recorded, instead of opening a box that would block the run.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void nodesLoadOnDemand()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QCOMPARE(topCaptions(tree), QStringList({"Docs", "Other"}));

        QStandardItem* docs = tree.driveMapNode("Docs");
        // Not loaded yet, but the view offers to expand it.
        QCOMPARE(docs->rowCount(), 0);
        // hasChildren() answers from the catalogue while rowCount() counts loaded nodes. The view
        // draws its expander from the first, which is how a node can be opened before its children
        // exist.
        QVERIFY(tree.model()->hasChildren(docs->index()));
        // Expanding (as a double click does) loads one level.
        b.window->folderTree()->expand(docs->index());
        // Letters comes before Reports although it was added later: the loaded nodes are in name
        // order. Only this level is loaded, so Reports still has no rows.
        QCOMPARE(captions(docs), QStringList({"Letters", "Reports"}));
        // The lookup ignores letter case; the folder's name is Reports.
        QStandardItem* reports = FolderTree::childNamed(docs, "reports");
        QVERIFY(reports);
        QCOMPARE(reports->rowCount(), 0);
        QVERIFY(tree.model()->hasChildren(reports->index()));
        QStandardItem* letters = FolderTree::childNamed(docs, "Letters");
        // Letters has no sub-folders in the catalogue, so the view must not offer to expand it.
        QVERIFY(!tree.model()->hasChildren(letters->index()));

        // A folder added to the catalogue after its parent was loaded shows only after a reload.
        b.addFolder("", "Later");
        QCOMPARE(captions(docs).size(), 2);
        // A reload replaces the children with what the catalogue holds now, which puts Later in
        // its place by name rather than at the end.
        tree.reloadSubFolderNodes(docs);
        QCOMPARE(captions(docs), QStringList({"Later", "Letters", "Reports"}));
    }

    void singleClickLoadsWithTheSetting()
    {
        Browser b;
        addStandardFolders(b);
        // Set before open(), so the browser starts with single click in force.
        b.settings.singleClick = true;
        b.open();
        QTreeView* view = b.window->folderTree();
        b.window->resize(1000, 700);
        b.window->show();
        // The click below needs real coordinates. Until the window is shown and laid out,
        // visualRect() may not give the place where the node is drawn.
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        QStandardItem* docs = b.browser->folderTree().driveMapNode("Docs");
        // The centre of the item's rectangle lies on its text, not on the expander to its left, so
        // it is the click on the node that loads and expands it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(docs->index()).center());
        QCOMPARE(docs->rowCount(), 2);
        QVERIFY(view->isExpanded(docs->index()));
    }

    void nodeKeysAndPaths()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        // childNamed() sees loaded nodes only, so each level has to be loaded before a node in it
        // can be looked up.
        tree.loadSubFolderNodes(docs);
        QStandardItem* reports = FolderTree::childNamed(docs, "Reports");
        tree.loadSubFolderNodes(reports);
        QStandardItem* y2023 = FolderTree::childNamed(reports, "2023");
        QVERIFY(y2023);
        // Levels count from the drive map at 0: Reports is 1 and 2023 is 2.
        QCOMPARE(FolderTree::level(y2023), 2);
        QCOMPARE(FolderTree::driveMapOf(y2023), std::string("Docs"));
        // The path leaves out the drive map and joins the folders with a backslash. nodeKey()
        // splits the same path at its last part, giving parent folders "Reports" and folder
        // "2023".
        QCOMPARE(FolderTree::ownPath(y2023), std::string("Reports\\2023"));
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping: without them the commas in the key would split it into several macro
        // arguments.
        QVERIFY((FolderTree::nodeKey(y2023) == catalogue::FolderKey{"Docs", "Reports", "2023"}));
        QVERIFY((FolderTree::nodeKey(docs) == catalogue::FolderKey{"Docs", "", ""}));
    }

    // Every node of a kind shows the one icon the tree took from the style: asking the style per node
    // read its image files again for each of them (minutes for a folder of 50,000 sub-folders).
    void nodesOfAKindShareOneIcon()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        QStandardItem* other = tree.driveMapNode("Other");
        tree.loadSubFolderNodes(docs);
        tree.loadSubFolderNodes(other);
        QStandardItem* letters = FolderTree::childNamed(docs, "Letters");
        QStandardItem* reports = FolderTree::childNamed(docs, "Reports");
        QStandardItem* misc = FolderTree::childNamed(other, "Misc");
        // Checked before the icons are read, so a missing node fails here with a message instead
        // of a null access further down.
        QVERIFY(letters && reports && misc);
        QVERIFY(!docs->icon().isNull());
        QVERIFY(!letters->icon().isNull());
        // Copies of one QIcon share a cache key, while icons built separately from the same image
        // get different ones. Equal keys thus prove that the icon was reused, not merely that it
        // looks the same.
        QCOMPARE(other->icon().cacheKey(), docs->icon().cacheKey());
        QCOMPARE(reports->icon().cacheKey(), letters->icon().cacheKey());
        QCOMPARE(misc->icon().cacheKey(), letters->icon().cacheKey());
        // Drive maps and folders must still differ, or one icon for all nodes would pass the
        // checks above.
        QVERIFY(letters->icon().cacheKey() != docs->icon().cacheKey());
    }

    void selectingANodeShowsItsFolder()
    {
        Browser b;
        addStandardFolders(b);
        b.addDocument("", "Reports", "a.pdf", "Annual");
        b.addDocument("", "Reports", "b.pdf", "Budget");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        // One selection drives everything checked below: the current record, the fields of the
        // page, the document list and the presenter's state.
        tree.selectNode(FolderTree::childNamed(docs, "Reports"));

        QVERIFY(b.browser->currentRecord());
        QCOMPARE(b.browser->tableState(), FolderTableState::Browse);
        QCOMPARE(lineText(*b.window, "FolderTitleEdit"), QString("All reports"));
        QCOMPARE(comboText(*b.window, "FolderEdit"), QString("Reports"));
        QCOMPARE(comboText(*b.window, "DriveEdit"), QString("Docs"));
        QCOMPARE(b.browser->documentList().model().rowCount(), 2);
        // Held by reference on purpose: the checks after the next selection read the updated state
        // through s without fetching it again.
        const MainState& s = b.presenter.state();
        QVERIFY((s.currentFolder == FolderKey{"Docs", "", "Reports"}));
        QCOMPARE(s.rootPath, b.root);
        QVERIFY(!s.driveMapNodeSelected);
        // The command is meant for drive map nodes, so it stays disabled while a folder is
        // selected.
        QVERIFY(!b.presenter.isEnabled("RemoveDrive"));

        // A drive map node without a root record closes the folder table; the list stays as it was.
        tree.selectNode(tree.driveMapNode("Other"));
        QVERIFY(!b.browser->currentRecord());
        QCOMPARE(b.browser->tableState(), FolderTableState::Closed);
        QCOMPARE(lineText(*b.window, "FolderTitleEdit"), QString());
        QCOMPARE(b.browser->documentList().model().rowCount(), 2);
        QVERIFY((s.currentFolder == FolderKey{"Other", "", ""}));
        QVERIFY(s.driveMapNodeSelected);
        QVERIFY(b.presenter.isEnabled("RemoveDrive"));
    }

    void treeFollowsTheTable()
    {
        Browser b;
        addStandardFolders(b);
        // Q1 lies three levels below the drive map, so reaching it means loading Docs, Reports and
        // 2023 in turn.
        b.addFolder("Reports\\2023", "Q1");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        QCOMPARE(docs->rowCount(), 0);

        // Positioned from elsewhere (the folder search): the nodes along the path load and the node is
        // selected, without selecting the intermediate folders' records.
        b.browser->gotoFolder({"Docs", "Reports\\2023", "Q1"});
        QStandardItem* selected = tree.selectedNode();
        QVERIFY(selected);
        QCOMPARE(selected->text(), QString("Q1"));
        QCOMPARE(FolderTree::ownPath(selected), std::string("Reports\\2023\\Q1"));
        // The ancestors are expanded as well as loaded, since the selected node would otherwise
        // not be visible.
        QVERIFY(b.window->folderTree()->isExpanded(FolderTree::childNamed(docs, "Reports")->index()));
        QCOMPARE(b.browser->currentRecord()->folder, std::string("Q1"));

        // The tree has the focus: it does not follow (the flag is cleared by a selection).
        b.presenter.setTreeFollow(false);
        tree.selectNode(docs);
        // An empty folder name is the root record of Docs: the node has one, so the table stays
        // open on it.
        QCOMPARE(b.browser->currentRecord()->folder, std::string());
        QVERIFY(!b.presenter.state().treeFollow);

        // A navigator button other than Insert sets the flag: Refresh re-shows and keeps the tree in step.
        b.browser->folderInfo().navigator()->press(Navigator::Refresh);
        QVERIFY(b.presenter.state().treeFollow);
        // The current record is the root record, so following the table leads back to the node
        // already selected.
        QCOMPARE(tree.selectedNode(), docs);
    }

    void syncFailsWithoutTheIntermediateFolder()
    {
        Browser b;
        addStandardFolders(b);
        // A folder whose parent folder has no record cannot be reached in the tree.
        b.addFolder("Orphans\\Deep", "Leaf");
        b.open();
        // gotoFolder() makes the record current first and then walks the tree, so the error comes
        // after the table has moved. The walk stops at Docs, the last node it could reach.
        QVERIFY(!runGuardedQuiet([&] { b.browser->gotoFolder({"Docs", "Orphans\\Deep", "Leaf"}); }));
        QCOMPARE(lastError(), QString(FolderTree::kSyncFailed));
        // The record stays current; the selection stays where the synchronisation stopped.
        QCOMPARE(b.browser->currentRecord()->folder, std::string("Leaf"));
        QCOMPARE(b.browser->folderTree().selectedNode()->text(), QString("Docs"));
    }

    void outOfDateQuestion()
    {
        Browser b;
        addStandardFolders(b);
        catalogue::FolderRecord letters = *b.cat->findFolder({"Docs", "", "Letters"});
        // Older than the date given to the directory below; that difference is what raises the
        // question.
        letters.date = DateTime::date(2019, 1, 1);
        b.cat->updateFolder(letters);
        // A new file on disk that the catalogue does not know yet.
        std::ofstream(b.dirOf("", "Letters") + "/new.txt") << "new";
        // Has to come after the file is written, because creating a file changes the modification
        // time of its directory and would undo the date set here.
        fixture::setModified(b.dirOf("", "Letters"), DateTime::date(2024, 3, 4));
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);

        // No: asked again each time the folder becomes current.
        for (int i = 0; i < 2; ++i) {
            prompts().clearRecord();
            prompts().queueAnswer(Answer::No);
            // Moving to Docs and back makes Letters current anew in each round; selecting the node
            // that is already selected would not count as a change.
            tree.selectNode(docs);
            tree.selectNode(FolderTree::childNamed(docs, "Letters"));
            QCOMPARE(prompts().askedTexts(), QStringList({CatalogueBrowser::kOutOfDateQuestion}));
            // Answering No must leave the old date in the record, as that is what makes the next
            // visit ask again.
            QCOMPARE(b.cat->findFolder({"Docs", "", "Letters"})->date, DateTime::date(2019, 1, 1));
        }
        // Yes: the record takes the directory's date and the folder is updated from disk.
        prompts().clearRecord();
        prompts().queueAnswer(Answer::Yes);
        tree.selectNode(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));
        QCOMPARE(prompts().askedTexts(), QStringList({CatalogueBrowser::kOutOfDateQuestion}));
        QCOMPARE(b.cat->findFolder({"Docs", "", "Letters"})->date, DateTime::date(2024, 3, 4));
        // The update went beyond the date: the file that existed only on disk now has a document
        // record and shows up in the list.
        QVERIFY(b.cat->findDocument({"Docs", "", "Letters", "new.txt"}));
        QCOMPARE(b.browser->documentList().model().rowCount(), 1);
        // Now up to date: no question.
        prompts().clearRecord();
        tree.selectNode(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));
        QVERIFY(prompts().askedTexts().isEmpty());
    }

    void deletingAFolderWithAnUnexpandedSubFolderIsRefused()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        QStandardItem* reports = FolderTree::childNamed(docs, "Reports");
        tree.selectNode(reports);
        QCOMPARE(reports->rowCount(), 0); // 2023 was never loaded

        // The tree shows no child under Reports, so the refusal has to come from the catalogue. A
        // check of the loaded nodes alone would let the folder go and leave 2023 without its
        // parent.
        QVERIFY(!runGuardedQuiet([&] { b.browser->deleteFolder(); }));
        QCOMPARE(lastError(), QString(CatalogueBrowser::kHasSubFolders));
        QVERIFY(b.cat->findFolder({"Docs", "", "Reports"}));
        // The refusal comes before anything is touched: both the record and the directory are
        // still there.
        QVERIFY(std::filesystem::is_directory(b.dirOf("", "Reports")));

        // The drive map node: refused while other folders exist.
        tree.selectNode(docs);
        QVERIFY(!runGuardedQuiet([&] { b.browser->deleteFolder(); }));
        QCOMPARE(lastError(), QString(CatalogueBrowser::kHasSubFolders));
        QVERIFY(b.cat->findFolder({"Docs", "", ""}));
    }

    void deletingALeafFolder()
    {
        Browser b;
        addStandardFolders(b);
        b.addDocument("", "Letters", "note.txt");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));

        // Cancelled at the confirmation: nothing happens.
        prompts().queueAnswer(Answer::No);
        // Declining is not an error, so the guarded call still returns true. The results in the
        // catalogue and on disk are what tell this case from a completed deletion.
        QVERIFY(runGuardedQuiet([&] { b.browser->deleteFolder(); }));
        QVERIFY(b.cat->findFolder({"Docs", "", "Letters"}));
        QVERIFY(std::filesystem::exists(b.dirOf("", "Letters") + "/note.txt"));

        prompts().queueAnswer(Answer::Yes);
        QVERIFY(runGuardedQuiet([&] { b.browser->deleteFolder(); }));
        QVERIFY(!std::filesystem::exists(b.dirOf("", "Letters")));
        // The documents' records must go together with the folder's, or they would point to a
        // folder the catalogue no longer has.
        QVERIFY(!b.cat->findFolder({"Docs", "", "Letters"}));
        QVERIFY(!b.cat->findDocument({"Docs", "", "Letters", "note.txt"}));
        // The node went and its parent became current.
        QVERIFY(!FolderTree::childNamed(docs, "Letters"));
        QCOMPARE(tree.selectedNode(), docs);
        QCOMPARE(b.browser->currentRecord()->folder, std::string());
        // To the Trash, not gone for good.
        QVERIFY(std::filesystem::exists(b.temp.path().toStdString() + "/data/Trash/files/Letters/note.txt"));
    }

    void deletingAFolderWhoseDirectoryIsGoneDeletesOnlyRecords()
    {
        Browser b;
        addStandardFolders(b);
        // The false leaves the folder without a directory on disk; the document gets no file
        // either.
        b.addFolder("", "Vanished", "", false);
        b.addDocument("", "Vanished", "x.pdf", "", 1, DateTime::date(2020, 1, 1), false);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Vanished"));
        QVERIFY(runGuardedQuiet([&] { b.browser->deleteFolder(); }));
        // No answer was queued and none was needed: with no directory to remove, the records are
        // deleted without a confirmation.
        QVERIFY(prompts().askedTexts().isEmpty());
        QVERIFY(!b.cat->findFolder({"Docs", "", "Vanished"}));
        QVERIFY(!b.cat->findDocument({"Docs", "", "Vanished", "x.pdf"}));
    }

    void resetAndRemoveDriveMap()
    {
        Browser b;
        addStandardFolders(b);
        b.addDocument("", "Reports", "a.pdf");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        // RemoveDrive acts on the selected node and is enabled only for a drive map, so the node
        // is selected first.
        tree.selectNode(tree.driveMapNode("Docs"));
        QVERIFY(b.presenter.isEnabled("RemoveDrive"));

        // No: nothing removed.
        prompts().queueAnswer(Answer::No);
        // execute() returns true although the answer is No: it tells that the command ran, not
        // that something was removed. The drive map is looked up to see that.
        QVERIFY(b.presenter.execute("RemoveDrive"));
        QCOMPARE(prompts().askedTexts(), QStringList({CatalogueBrowser::kRemoveDriveQuestion}));
        // The question names the drive map and Enter answers No.
        QCOMPARE(prompts().record()[0].detail, QString("Drive map: Docs"));
        QVERIFY(prompts().record()[0].defaultNo);
        QVERIFY(b.cat->findDriveMap("Docs"));

        prompts().queueAnswer(Answer::Yes);
        QVERIFY(b.presenter.execute("RemoveDrive"));
        QVERIFY(!b.cat->findDriveMap("Docs"));
        QVERIFY(!b.cat->findFolder({"Docs", "", "Reports"}));
        QVERIFY(!b.cat->findDocument({"Docs", "", "Reports", "a.pdf"}));
        // Files stay; the tree was reset without the drive map's node.
        QVERIFY(std::filesystem::exists(b.dirOf("", "Reports") + "/a.pdf"));
        QCOMPARE(topCaptions(tree), QStringList({"Other"}));
        // The selection pointed into the drive map just removed, so the reset also closes the
        // table, empties the document list and clears the current folder.
        QCOMPARE(b.browser->tableState(), FolderTableState::Closed);
        QCOMPARE(b.browser->documentList().model().rowCount(), 0);
        QVERIFY(b.presenter.state().currentFolder.driveMap.empty());
    }

    void typesAndDriveMapsAddedElsewhereAreOfferedAgain()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        QVERIFY(!b.browser->folderInfo().folderTypeChoices().contains("Invoices"));

        // kiv (another connection) adds a folder type and a drive map: Reset offers them.
        catalogue::TypeConfigRecord type;
        type.typeName = "Invoices";
        // Written to the catalogue behind the page's back, as another program would do it. The
        // page keeps its list of types until something makes it read them again.
        b.cat->insertTypeRecord(catalogue::TypeKind::Folder, type);
        QVERIFY(b.presenter.execute("ResetFolders"));
        QVERIFY(b.browser->folderInfo().folderTypeChoices().contains("Invoices"));

        // So does coming back to the window from another program.
        type.typeName = "Contracts";
        b.cat->insertTypeRecord(catalogue::TypeKind::Folder, type);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        QEvent activate(QEvent::WindowActivate);
        // sendEvent() delivers the event before it returns, so the choices can be checked at once,
        // without depending on the window system to activate the window.
        QApplication::sendEvent(b.window.get(), &activate);
        QVERIFY(b.browser->folderInfo().folderTypeChoices().contains("Contracts"));
    }

    void headerSortTogglesTheSelectedNodesChildren()
    {
        Browser b;
        // The names mix upper and lower case, and gamma gets children of its own so that the sort
        // can be checked one level further down.
        b.addFolder("", "");
        for (const char* name : {"beta", "Alpha", "gamma"}) {
            b.addFolder("", name);
        }
        b.addFolder("gamma", "z");
        b.addFolder("gamma", "a");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        // Sorting rearranges nodes that are loaded, so gamma's children are loaded first to take
        // part in it.
        tree.loadSubFolderNodes(FolderTree::childNamed(docs, "gamma"));
        tree.selectNode(docs);
        tree.toggleSort(); // unsorted: ascending, letter case ignored, every level below
        QCOMPARE(captions(docs), QStringList({"Alpha", "beta", "gamma"}));
        // Each further call reverses the direction: ascending, descending, ascending again. The
        // selection stays on Docs, whose children are the ones sorted.
        tree.toggleSort();
        QCOMPARE(captions(docs), QStringList({"gamma", "beta", "Alpha"}));
        QCOMPARE(captions(FolderTree::childNamed(docs, "gamma")), QStringList({"z", "a"}));
        tree.toggleSort();
        QCOMPARE(captions(docs), QStringList({"Alpha", "beta", "gamma"}));
    }

    void repopulateAndAddFolderOpenThePopulationDialog()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        std::vector<PopulationRequest> requests;
        bool accept = false;
        // This function takes the dialog's place and records the request. Its return value says
        // whether the dialog was closed with OK. It holds accept by reference, so setting the
        // variable later in the test changes the next answer.
        b.browser->setPopulationDialog([&](const PopulationRequest& r) {
            requests.push_back(r);
            // The population adds a folder below Reports.
            if (requests.size() == 1) {
                // Added while the dialog is supposedly open, so the new folder can reach the tree
                // only by a reload afterwards.
                b.addFolder("Reports", "New");
            }
            return accept;
        });
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        QStandardItem* reports = FolderTree::childNamed(docs, "Reports");
        tree.loadSubFolderNodes(reports);
        tree.selectNode(reports);
        QCOMPARE(captions(reports), QStringList({"2023"}));

        QVERIFY(b.presenter.execute("Repopulate"));
        QCOMPARE(requests.size(), size_t(1));
        QCOMPARE(requests[0].driveMap, std::string("Docs"));
        // The start path is the selected node's own path without the drive map. The root path
        // comes from the drive map's record.
        QCOMPARE(requests[0].startPath, std::string("Reports"));
        QCOMPARE(requests[0].rootPath, b.root);
        QVERIFY(requests[0].networkPath.empty());
        // Reloaded and shown again.
        QCOMPARE(captions(reports), QStringList({"2023", "New"}));
        QCOMPARE(b.browser->currentRecord()->folder, std::string("Reports"));

        // Add folder: a Reset only when the dialog closed with OK.
        accept = true;
        // A third drive map is added directly to the catalogue. It appears at the top level only
        // if the reset after OK really reads the drive maps again.
        b.cat->insertDriveMap({"Third", b.root, ""});
        catalogue::FolderRecord third;
        third.driveMap = "Third";
        b.cat->insertFolder(third);
        QVERIFY(b.presenter.execute("AddFolder"));
        QCOMPARE(requests.size(), size_t(2));
        // AddFolder starts without a drive map, even though a node in Docs is selected; it does
        // not take over the selection as Repopulate does.
        QVERIFY(requests[1].driveMap.empty());
        QCOMPARE(topCaptions(tree), QStringList({"Docs", "Other", "Third"}));
        QCOMPARE(b.browser->tableState(), FolderTableState::Closed);
    }

    void navigatorEditInsertAndCancel()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));
        Navigator* nav = b.browser->folderInfo().navigator();
        auto* title = b.window->findChild<QLineEdit*>("FolderTitleEdit");
        // While browsing, the fields are read-only and Post is disabled. Edit and Insert unlock
        // them, Post and Cancel lock them again.
        QVERIFY(title->isReadOnly());
        QVERIFY(!nav->button(Navigator::Post)->isEnabled());

        // Edit and Post: the record changes; the key fields stay read-only.
        QVERIFY(nav->press(Navigator::Edit));
        QCOMPARE(b.presenter.state().folderTable, FolderTableState::Edit);
        QVERIFY(b.presenter.isEnabled("SetToday"));
        QVERIFY(!title->isReadOnly());
        // The folder's name is part of the record's key, which Edit must not change. Insert is the
        // state in which the key fields can be filled in.
        QVERIFY(b.window->findChild<QComboBox*>("FolderEdit")->lineEdit()->isReadOnly());
        title->setText("Outgoing letters");
        // The command changes the field on the page; the record gets today's date with the Post
        // that follows.
        QVERIFY(b.presenter.execute("SetToday"));
        QCOMPARE(lineText(*b.window, "DateEdit"),
                 QString::fromStdString(str::dateTimeToStrFmt("", DateTime::now().dateOnly())));
        QVERIFY(nav->press(Navigator::Post));
        QCOMPARE(b.cat->findFolder({"Docs", "", "Letters"})->folderTitle, std::string("Outgoing letters"));
        QCOMPARE(b.cat->findFolder({"Docs", "", "Letters"})->date, DateTime::now().dateOnly());
        QVERIFY(title->isReadOnly());

        // Cancel puts the fields back.
        nav->press(Navigator::Edit);
        title->setText("Changed");
        nav->press(Navigator::Cancel);
        QCOMPARE(title->text(), QString("Outgoing letters"));
        QCOMPARE(b.cat->findFolder({"Docs", "", "Letters"})->folderTitle, std::string("Outgoing letters"));

        // Insert: choosing the drive map offers the root's directories as parent folders, a parent folder
        // its directories as folders.
        std::filesystem::create_directories(b.root + "/Reports/Drafts");
        QVERIFY(nav->press(Navigator::Insert));
        auto* drive = b.window->findChild<QComboBox*>("DriveEdit");
        auto* parent = b.window->findChild<QComboBox*>("ParentFoldersEdit");
        auto* folder = b.window->findChild<QComboBox*>("FolderEdit");
        QVERIFY(!parent->lineEdit()->isReadOnly());
        // Selecting the drive map fills the parent box with the directories of its root, here
        // Letters and Reports. The key boxes must be filled in this order, as each one decides
        // what the next one offers.
        drive->setCurrentIndex(drive->findText("Docs"));
        QCOMPARE(parent->count(), 2);
        QVERIFY(parent->findText("Reports") >= 0);
        parent->setEditText("Reports");
        // The two entries are 2023 and Drafts, the directories inside Reports.
        QCOMPARE(folder->count(), 2);
        QVERIFY(folder->findText("Drafts") >= 0);
        folder->setEditText("Drafts");
        title->setText("Drafts of reports");
        prompts().queueAnswer(Answer::No); // the new folder's directory is newer than its (empty) date
        QVERIFY(nav->press(Navigator::Post));
        // Looked up by its full key, which shows that drive map, parent folders and folder were
        // each taken from the right box.
        const auto inserted = b.cat->findFolder({"Docs", "Reports", "Drafts"});
        QVERIFY(inserted);
        QCOMPARE(inserted->folderTitle, std::string("Drafts of reports"));
        QCOMPARE(b.browser->currentRecord()->folder, std::string("Drafts"));
        QVERIFY((b.presenter.state().currentFolder == FolderKey{"Docs", "Reports", "Drafts"}));
        // The tree followed the new record.
        QCOMPARE(tree.selectedNode()->text(), QString("Drafts"));
        // Nothing in this test clears the record, so an empty result covers every step from the
        // first Edit on.
        QCOMPARE(lastError(), QString());
    }

    void postingWithoutADriveNamesTheField()
    {
        Browser b;
        addStandardFolders(b);
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));
        Navigator* nav = b.browser->folderInfo().navigator();
        QVERIFY(nav->press(Navigator::Insert));
        auto* drive = b.window->findChild<QComboBox*>("DriveEdit");
        drive->setCurrentIndex(-1);
        // An editable box can hold typed text while no entry is selected, so its text is cleared
        // separately to make sure the drive is empty.
        if (drive->isEditable()) {
            drive->setEditText(QString());
        }
        b.browser->folderInfo().setFolder("Loose");
        nav->press(Navigator::Post);
        // The field as the page calls it, not the table's column name.
        QCOMPARE(lastError(), QString("Field 'Drive' must have a value"));
        // A failed Post leaves the table in Insert with the entries kept, so the user can add the
        // drive and post again.
        QCOMPARE(b.browser->tableState(), FolderTableState::Insert);
    }

    void insertChoicesFollowTheHiddenFilesSetting()
    {
        Browser b;
        addStandardFolders(b);
        // Two directories that are hidden for different reasons: one by its leading dot, the other
        // by its name alone.
        std::filesystem::create_directories(b.root + "/lost+found");
        std::filesystem::create_directories(b.root + "/.cache");
        b.open();
        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Letters"));
        Navigator* nav = b.browser->folderInfo().navigator();
        auto* drive = b.window->findChild<QComboBox*>("DriveEdit");
        auto* parent = b.window->findChild<QComboBox*>("ParentFoldersEdit");
        // Reads the box anew at each call, so the same lambda serves before and after the setting
        // changes.
        auto choices = [parent] {
            QStringList shown;
            for (int i = 0; i < parent->count(); ++i) {
                shown << parent->itemText(i);
            }
            return shown;
        };

        // Without IncludeHiddenFiles: neither dot names nor lost+found, as population lists them.
        QVERIFY(nav->press(Navigator::Insert));
        drive->setCurrentIndex(drive->findText("Docs"));
        QCOMPARE(choices(), QStringList({"Letters", "Reports"}));
        QVERIFY(nav->press(Navigator::Cancel));

        // The setting applies when the box is filled the next time, so Insert is started again and
        // the drive chosen anew.
        b.browser->setIncludeHiddenFiles(true);
        QVERIFY(nav->press(Navigator::Insert));
        // A combo box signals a change only when the index really changes. Going to -1 first makes
        // sure that choosing Docs again refills the parent box.
        drive->setCurrentIndex(-1);
        drive->setCurrentIndex(drive->findText("Docs"));
        // The order ignores letter case: lost+found stands between Letters and Reports, where an
        // order by character code would put it last.
        QCOMPARE(choices(), QStringList({".cache", "Letters", "lost+found", "Reports"}));
    }

  private:
    // Runs f as a command does; the error box's text is kept for lastError().
    bool runGuardedQuiet(const std::function<void()>& f)
    {
        // Clearing first makes lastError() speak of this call alone. The clearing must leave
        // queued answers in place, since tests queue them before calling this.
        prompts().clearRecord();
        return runGuarded(f);
    }
    QString lastError() const
    {
        // Goes from the newest entry back, so the latest error wins and questions recorded after
        // it are skipped. Without any error the result is an empty string, which a test can
        // compare against.
        for (auto it = prompts().record().rbegin(); it != prompts().record().rend(); ++it) {
            if (it->kind == PromptKind::Error) {
                return it->text;
            }
        }
        return {};
    }
};

// The tests create real widgets, so main() has to set up an application object before the first
// one runs. The moc output is included below because the class with Q_OBJECT is declared in this
// .cpp and not in a header.
QTEST_MAIN(TestFolderTree)
#include "test_folder_tree.moc"
