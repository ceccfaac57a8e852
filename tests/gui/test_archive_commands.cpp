// The archive commands of the "Populate" menu as the program binds them: Import folder, Import file,
// Update (also from the out-of-date question), Clean-up, Write summary info for list, and drops of local
// files onto the folder tree. Prompts are answered in advance; progress is watched (and cancelled)
// through the step observer.

#include "browser_fixture.h"
#include "catalogue/catalogue.h"
#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/document_list.h"
#include "gui/folder_tree.h"
#include "gui/main_wiring.h"
#include "gui/work_progress.h"
#include "population/file_names.h"
#include "population/population_run.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStandardItem>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>

using namespace kiv;
using namespace kiv::gui;

Q_DECLARE_METATYPE(kiv::gui::Answer)
Q_DECLARE_METATYPE(std::vector<kiv::gui::Answer>)

namespace {

namespace fs = std::filesystem;

const DateTime kSourceDate = DateTime::date(2024, 3, 5);

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeText(const std::string& path, const std::string& text, const DateTime& modified)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
    fixture::setModified(path, modified);
}

// The browser fixture wired as the program wires it. The session shares the fixture's catalogue (the
// fixture's helpers keep writing to it); population runs started by the commands run at once, without
// their dialog, and are recorded.
struct Wired : fixture::Browser
{
    std::unique_ptr<CatalogueSession> session;
    std::vector<PopulationRequest> populations;
    int steps = 0;

    std::string outside; // a directory outside the drive map, for sources

    Wired() { outside = temp.path().toStdString() + "/outside"; }
    ~Wired()
    {
        WorkProgress::setStepObserver(nullptr);
        browser.reset();
        window.reset();
        (void)cat.release(); // owned by the session
    }

    void wire()
    {
        open();
        session = std::make_unique<CatalogueSession>(std::unique_ptr<catalogue::Catalogue>(cat.get()));
        wireMainWindow({*window, *session, *browser});
        browser->setPopulationDialog([this](const PopulationRequest& request) {
            populations.push_back(request);
            population::PopulationRun run(*cat, populationInputs(presenter.state(), *session, request.driveMap,
                                                                 request.rootPath, request.startPath));
            run.setWorkerThreads(1);
            return run.run().has_value();
        });
        WorkProgress::setStepObserver([this](WorkProgress&, int64_t, int64_t) { ++steps; });
    }

    // Selects the tree node of a folder of drive map Docs below its root ("" for the root node).
    QStandardItem* select(const std::string& folder)
    {
        QStandardItem* node = browser->folderTree().driveMapNode("Docs");
        if (!folder.empty()) {
            browser->folderTree().loadSubFolderNodes(node);
            node = FolderTree::childNamed(node, folder);
        }
        browser->folderTree().selectNode(node);
        return node;
    }

    QStringList listedNames()
    {
        QStringList names;
        DocumentListModel& model = browser->documentList().model();
        for (int r = 0; r < model.rowCount(); ++r) {
            names << model.row(r).fileName;
        }
        names.sort();
        return names;
    }

    bool hasRecord(const std::string& folder, const std::string& fileName, const std::string& driveMap = "Docs")
    {
        return cat->findDocument({driveMap, "", folder, fileName}).has_value();
    }

    // Folder F of drive map Docs: a record whose file is gone (gone.txt) and one whose file exists.
    void addFolderWithVanishedFile()
    {
        addFolder("", "");
        addFolder("", "F");
        addDocument("", "F", "gone.txt", "", 100, DateTime::date(2021, 5, 4), false);
        addDocument("", "F", "here.txt");
    }

    int askedCount(const QString& text) const { return static_cast<int>(prompts().askedTexts().count(text)); }
};

void queue(const std::vector<Answer>& answers)
{
    for (Answer a : answers) {
        prompts().queueAnswer(a);
    }
}

// The first prompt whose text holds part.
const PromptRecord* findAsked(const QString& part)
{
    for (const PromptRecord& r : prompts().record()) {
        if (r.text.contains(part)) {
            return &r;
        }
    }
    return nullptr;
}

// A drag of urls over (and onto) a point of the tree's viewport; returns whether it was accepted.
bool sendDrag(QTreeView* view, QEvent::Type type, const QPoint& at, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    if (type == QEvent::Drop) {
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        return enter.isAccepted();
    }
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    return move.isAccepted();
}

QList<QUrl> fileUrls(const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const auto& p : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(p));
    }
    return urls;
}

} // namespace

class TestArchiveCommands : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup()
    {
        WorkProgress::setStepObserver(nullptr);
        prompts().setScripted(false);
    }

    // Import folder over existing files: the overwrite question is asked per existing file until All;
    // a declined file keeps its content; the folder is re-populated in every case.
    void importFolderAsksOverwriteUntilAll_data()
    {
        QTest::addColumn<std::vector<Answer>>("answers");
        QTest::addColumn<int>("overwriteAsked");
        QTest::addColumn<bool>("copied");
        QTest::newRow("No then All") << std::vector<Answer>{Answer::Yes, Answer::No, Answer::All} << 2 << true;
        QTest::newRow("All at once") << std::vector<Answer>{Answer::Yes, Answer::All} << 1 << true;
        QTest::newRow("Yes, No, Yes") << std::vector<Answer>{Answer::Yes, Answer::Yes, Answer::No, Answer::Yes} << 3
                                      << true;
        QTest::newRow("import declined") << std::vector<Answer>{Answer::No} << 0 << false;
    }
    void importFolderAsksOverwriteUntilAll()
    {
        QFETCH(std::vector<Answer>, answers);
        QFETCH(int, overwriteAsked);
        QFETCH(bool, copied);
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "In");
        const std::string target = b.dirOf("", "In");
        const std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
        // Each existing file has its own date, so each overwrite question names its file.
        std::map<QString, std::string> questionFile;
        for (int i = 0; i < 3; ++i) {
            const DateTime existing = DateTime::date(2020, i + 1, 1);
            writeText(target + "/" + names[i], "old", existing);
            writeText(b.outside + "/" + names[i], "new", kSourceDate);
            questionFile[QString::fromStdString(
                population::overwriteQuestion(existing, kSourceDate, Locale::system()))] = names[i];
        }
        writeText(b.outside + "/sub/d.txt", "new", kSourceDate);
        b.wire();
        b.select("In");
        prompts().clearRecord();

        prompts().queueChoice({QString::fromStdString(b.outside)});
        queue(answers);
        b.window->runCommand("ImportFolder");

        QVERIFY(b.askedCount(QString::fromStdString("Import files from " + b.outside + " to " + target + "?")) == 1);
        std::vector<std::string> asked;
        for (const QString& text : prompts().askedTexts()) {
            if (questionFile.count(text)) {
                asked.push_back(questionFile[text]);
            }
        }
        QCOMPARE(static_cast<int>(asked.size()), overwriteAsked);
        for (size_t i = 0; i < asked.size(); ++i) {
            const bool declined = answers[i + 1] == Answer::No;
            QCOMPARE(readText(target + "/" + asked[i]), std::string(declined ? "old" : "new"));
        }
        for (const std::string& name : names) {
            if (std::find(asked.begin(), asked.end(), name) == asked.end()) {
                // Not asked: after All it was overwritten; without the import it is untouched.
                QCOMPARE(readText(target + "/" + name), std::string(copied ? "new" : "old"));
            }
        }
        QCOMPARE(fs::exists(target + "/sub/d.txt"), copied);
        QCOMPARE(b.populations.size(), size_t(1));
        QCOMPARE(b.populations[0].startPath, std::string("In"));
        QCOMPARE(b.populations[0].driveMap, std::string("Docs"));
        QCOMPARE(b.hasRecord("In", "a.txt"), true);
    }

    // Import file copies the chosen files into the current folder and records them with the sources'
    // dates and sizes; the list shows them.
    void importFileRecordsSourceDates()
    {
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "In");
        const std::string one = b.outside + "/one.txt";
        const std::string two = b.outside + "/two.txt";
        writeText(one, "first file", DateTime::date(2019, 6, 7));
        writeText(two, "the second, longer file", DateTime::date(2018, 2, 3));
        b.wire();
        b.select("In");
        prompts().clearRecord();

        prompts().queueChoice({QString::fromStdString(one), QString::fromStdString(two)});
        b.window->runCommand("ImportFile");

        QCOMPARE(readText(b.dirOf("", "In") + "/one.txt"), std::string("first file"));
        const auto r1 = b.cat->findDocument({"Docs", "", "In", "one.txt"});
        const auto r2 = b.cat->findDocument({"Docs", "", "In", "two.txt"});
        QVERIFY(r1 && r2);
        QCOMPARE(r1->filedate.toTimeT(), DateTime::date(2019, 6, 7).toTimeT());
        QCOMPARE(r2->filedate.toTimeT(), DateTime::date(2018, 2, 3).toTimeT());
        QCOMPARE(r1->fileSize, int64_t(fs::file_size(one)));
        QCOMPARE(r2->fileSize, int64_t(fs::file_size(two)));
        QCOMPARE(b.listedNames(), QStringList({"one.txt", "two.txt"}));
        QVERIFY(b.steps > 0);
        QVERIFY(findAsked("Error") == nullptr);
    }

    // Update asks for each record of the folder whose file is gone (No being the default); No keeps the
    // record, Yes deletes it; new files get records. The out-of-date question runs the same update.
    void updateAsksPerVanishedFile_data()
    {
        QTest::addColumn<bool>("fromOutOfDate");
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Update, No") << false << Answer::No;
        QTest::newRow("Update, Yes") << false << Answer::Yes;
        QTest::newRow("out of date, No") << true << Answer::No;
        QTest::newRow("out of date, Yes") << true << Answer::Yes;
    }
    void updateAsksPerVanishedFile()
    {
        QFETCH(bool, fromOutOfDate);
        QFETCH(Answer, answer);
        Wired b;
        b.addFolderWithVanishedFile();
        const std::string dir = b.dirOf("", "F");
        writeText(dir + "/new.txt", "new", kSourceDate);
        fixture::setModified(dir, fromOutOfDate ? DateTime::date(2031, 1, 1) : DateTime::date(2020, 1, 1));
        b.wire();
        prompts().clearRecord();
        if (fromOutOfDate) {
            prompts().queueAnswer(Answer::Yes); // "Folder information is out of date..."
        }
        prompts().queueAnswer(answer);
        b.select("F");
        if (!fromOutOfDate) {
            b.window->runCommand("UpdateList");
        }

        const QString question = QString::fromStdString("File " + dir + "/gone.txt does not exists.  Delete record?");
        QCOMPARE(b.askedCount(question), 1);
        QVERIFY(findAsked(question)->defaultNo);
        QCOMPARE(b.hasRecord("F", "gone.txt"), answer == Answer::No);
        QVERIFY(b.hasRecord("F", "here.txt"));
        QVERIFY(b.hasRecord("F", "new.txt"));
        QVERIFY(b.steps > 0);
        QCOMPARE(b.listedNames().contains("gone.txt"), answer == Answer::No);
        QVERIFY(b.listedNames().contains("new.txt"));
        QCOMPARE(prompts().pendingAnswers(), size_t(0));
    }

    // Clean-up removes the records of vanished files of every drive map, keeps the others and those of a
    // drive map whose root cannot be reached (and says so); No removes nothing.
    void cleanUpCoversEveryDriveMap_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::newRow("Yes") << Answer::Yes;
        QTest::newRow("No") << Answer::No;
    }
    void cleanUpCoversEveryDriveMap()
    {
        QFETCH(Answer, answer);
        Wired b;
        b.addFolderWithVanishedFile();
        const std::string other = b.temp.path().toStdString() + "/other";
        b.cat->insertDriveMap({"Other", other, ""});
        b.cat->insertDriveMap({"Lost", b.temp.path().toStdString() + "/nowhere", ""});
        for (const auto& [driveMap, name, exists] :
             {std::tuple{"Other", "gone2.txt", false}, std::tuple{"Other", "kept.txt", true},
              std::tuple{"Lost", "away.txt", false}}) {
            catalogue::DocumentRecord d;
            d.driveMap = driveMap;
            d.folder = "M";
            d.fileName = name;
            b.cat->insertDocument(d);
            if (exists) {
                writeText(other + "/M/" + name, "x", kSourceDate);
            }
        }
        b.wire();
        b.select("F");
        prompts().clearRecord();

        prompts().queueAnswer(answer);
        b.window->runCommand("CleanUp");

        const PromptRecord* q = findAsked("Remove records for non-existent files?");
        QVERIFY(q && q->defaultNo);
        const bool removed = answer == Answer::Yes;
        QCOMPARE(b.hasRecord("F", "gone.txt"), !removed);
        QCOMPARE(b.hasRecord("M", "gone2.txt", "Other"), !removed);
        QVERIFY(b.hasRecord("F", "here.txt"));
        QVERIFY(b.hasRecord("M", "kept.txt", "Other"));
        QVERIFY(b.hasRecord("M", "away.txt", "Lost"));
        const PromptRecord* skipped = findAsked("Lost");
        QCOMPARE(skipped != nullptr, removed);
        QCOMPARE(b.listedNames().contains("gone.txt"), !removed);
    }

    // Cancelling half-way keeps what was copied and catalogued, and the list shows it.
    void cancelHalfWayKeepsWorkDone_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Import file") << "ImportFile";
        QTest::newRow("Import folder") << "ImportFolder";
    }
    void cancelHalfWayKeepsWorkDone()
    {
        QFETCH(QString, command);
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "In");
        QStringList sources;
        for (const char* name : {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}) {
            writeText(b.outside + "/" + name, name, kSourceDate);
            sources << QString::fromStdString(b.outside + "/" + name);
        }
        b.wire();
        b.select("In");
        int cancelledAt = -1;
        WorkProgress::setStepObserver([&](WorkProgress& progress, int64_t done, int64_t) {
            // The step reported is done; the core stops before the one after it.
            if (done == 1 && cancelledAt < 0) {
                cancelledAt = 1;
                progress.cancel();
            }
        });
        if (command == "ImportFile") {
            prompts().queueChoice(sources);
        } else {
            prompts().queueChoice({QString::fromStdString(b.outside)});
            prompts().queueAnswer(Answer::Yes);
        }
        b.window->runCommand(command);

        QCOMPARE(cancelledAt, 1);
        const QStringList listed = b.listedNames();
        QCOMPARE(listed.size(), 2);
        for (const QString& name : listed) {
            QVERIFY(fs::exists(b.dirOf("", "In") + "/" + name.toStdString()));
            QVERIFY(b.hasRecord("In", name.toStdString()));
        }
        QCOMPARE(static_cast<int>(std::distance(fs::directory_iterator(b.dirOf("", "In")), fs::directory_iterator())),
                 2);
    }

    // A command raised while another one works (the progress lets window events through) does not run.
    void noOtherCommandWhileOneWorks()
    {
        Wired b;
        b.addFolderWithVanishedFile();
        const std::string source = b.outside + "/x.txt";
        writeText(source, "x", kSourceDate);
        b.wire();
        b.select("F");
        prompts().clearRecord();
        QStringList raised;
        WorkProgress::setStepObserver([&](WorkProgress&, int64_t, int64_t) {
            for (const char* name : {"CleanUp", "UpdateList", "ImportFolder", "WriteListSummaryInfo"}) {
                if (!raised.contains(name)) {
                    raised << name;
                    b.window->runCommand(name);
                }
            }
        });
        prompts().queueChoice({QString::fromStdString(source)});
        b.window->runCommand("ImportFile");

        QCOMPARE(raised.size(), 4);
        QCOMPARE(prompts().askedTexts(), QStringList({"Import file"}));
        QVERIFY(b.hasRecord("F", "gone.txt"));
        QVERIFY(b.hasRecord("F", "x.txt"));
        QVERIFY(b.window->statusBar()->currentMessage().isEmpty());
    }

    // Without a usable drive map the commands fail before any dialog.
    void folderPathMustBeDefined_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("unresolved");
        QTest::newRow("Update without a folder") << "UpdateList" << false;
        QTest::newRow("Update, unknown drive map") << "UpdateList" << true;
        QTest::newRow("Import folder, unknown drive map") << "ImportFolder" << true;
        QTest::newRow("Import file, unknown drive map") << "ImportFile" << true;
    }
    void folderPathMustBeDefined()
    {
        QFETCH(QString, command);
        QFETCH(bool, unresolved);
        Wired b;
        catalogue::FolderRecord ghost;
        ghost.driveMap = "Ghost";
        b.cat->insertFolder(ghost);
        b.wire();
        if (unresolved) {
            b.browser->folderTree().selectNode(b.browser->folderTree().driveMapNode("Ghost"));
            QCOMPARE(b.presenter.state().currentFolder.driveMap, std::string("Ghost"));
        }
        prompts().clearRecord();
        b.window->runCommand(command);
        QCOMPARE(prompts().askedTexts(), QStringList({"Folder path must be defined"}));
        QCOMPARE(prompts().record().front().kind, PromptKind::Error);
    }

    // Dropping two local files onto a folder of the tree makes it current and imports them into it; the
    // node is highlighted while the drag hovers over it; a drag of other URLs is refused.
    void dropOfLocalFilesImportsIntoFolder()
    {
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "A");
        b.addFolder("", "B");
        const std::vector<std::string> files = {b.outside + "/d1.txt", b.outside + "/d2.txt"};
        for (const auto& f : files) {
            writeText(f, "dropped", kSourceDate);
        }
        b.wire();
        b.window->resize(1024, 768);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        b.select("A");
        QStandardItem* nodeB = FolderTree::childNamed(b.browser->folderTree().driveMapNode("Docs"), "B");
        QTreeView* view = b.window->folderTree();
        const QPoint at = view->visualRect(nodeB->index()).center();

        QVERIFY(!sendDrag(view, QEvent::DragEnter, at, {QUrl("https://example.org/d.pdf")}));
        QVERIFY(b.browser->folderTree().dropTarget() == nullptr);

        QVERIFY(sendDrag(view, QEvent::DragEnter, at, fileUrls(files)));
        QVERIFY(sendDrag(view, QEvent::DragMove, at, fileUrls(files)));
        QCOMPARE(b.browser->folderTree().dropTarget(), nodeB);
        QVERIFY(nodeB->data(Qt::BackgroundRole).isValid());

        QVERIFY(sendDrag(view, QEvent::Drop, at, fileUrls(files)));
        QVERIFY(b.browser->folderTree().dropTarget() == nullptr);
        QVERIFY(!nodeB->data(Qt::BackgroundRole).isValid());
        QCoreApplication::processEvents();

        QCOMPARE(b.presenter.state().currentFolder.folder, std::string("B"));
        QCOMPARE(readText(b.dirOf("", "B") + "/d1.txt"), std::string("dropped"));
        QVERIFY(b.hasRecord("B", "d1.txt"));
        QVERIFY(b.hasRecord("B", "d2.txt"));
        QVERIFY(!fs::exists(b.dirOf("", "A") + "/d1.txt"));
        QCOMPARE(b.listedNames(), QStringList({"d1.txt", "d2.txt"}));
    }

    // A dropped folder is imported as Import folder does: asked, copied, then re-populated.
    void dropOfFolderImportsLikeImportFolder()
    {
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "B");
        writeText(b.outside + "/inner/x.txt", "x", kSourceDate);
        b.wire();
        b.window->resize(1024, 768);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        QStandardItem* nodeB = b.select("B");
        const QPoint at = b.window->folderTree()->visualRect(nodeB->index()).center();
        prompts().clearRecord();
        prompts().queueAnswer(Answer::Yes);

        QVERIFY(sendDrag(b.window->folderTree(), QEvent::DragEnter, at, fileUrls({b.outside})));
        QVERIFY(sendDrag(b.window->folderTree(), QEvent::Drop, at, fileUrls({b.outside})));
        QCoreApplication::processEvents();

        QCOMPARE(
            b.askedCount(QString::fromStdString("Import files from " + b.outside + " to " + b.dirOf("", "B") + "?")),
            1);
        QVERIFY(fs::exists(b.dirOf("", "B") + "/inner/x.txt"));
        QCOMPARE(b.populations.size(), size_t(1));
        QCOMPARE(b.populations[0].startPath, std::string("B"));
    }

    // Writing summary information for the list goes over every row, the ones hidden by the quick filter
    // included, and says how many were written.
    void writeListSummaryCoversHiddenRows()
    {
        Wired b;
        b.addFolder("", "");
        b.addFolder("", "F");
        b.addDocument("", "F", "one.txt", "First");
        b.addDocument("", "F", "two.txt", "Second");
        b.addDocument("", "F", "missing.txt", "", 100, DateTime::date(2021, 5, 4), false);
        b.wire();
        b.select("F");
        DocumentList& list = b.browser->documentList();
        QCOMPARE(list.model().rowCount(), 3);
        std::vector<bool> hidden;
        for (int r = 0; r < 3; ++r) {
            hidden.push_back(list.model().row(r).fileName == "two.txt");
        }
        list.model().setHidden(hidden);
        list.proxy().setFilterActive(true);
        QCOMPARE(list.proxy().rowCount(), 2);
        prompts().clearRecord();

        b.window->runCommand("WriteListSummaryInfo");

        QVERIFY(prompts().askedTexts().isEmpty());
        QCOMPARE(b.window->statusBar()->currentMessage(), QString("2 documents written, 1 skipped"));
        const auto two = b.cat->findDocument({"Docs", "", "F", "two.txt"});
        QVERIFY(two && two->filedate.toTimeT() != DateTime::date(2021, 5, 4).toTimeT());
        QVERIFY(b.steps > 0);
    }
};

QTEST_MAIN(TestArchiveCommands)
#include "test_archive_commands.moc"
