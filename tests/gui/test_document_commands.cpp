// The document list's file commands run through the main window: delete, copy/cut and paste (list
// and folder tree), send to a folder, send as e-mail attachment, view, and showing and writing
// summary information.

#include "browser_fixture.h"
#include "gui/document_commands.h"
#include "gui/document_list.h"
#include "gui/file_list_commands.h"
#include "gui/folder_tree.h"
#include "gui/work_progress.h"

#include <QFile>
#include <QMenu>
#include <QStandardItem>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;
namespace fs = std::filesystem;

// Lets Answer be used as a test data column and fetched with QFETCH. The macro has to stand
// outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(kiv::gui::Answer)

namespace {

// A key is made of drive map, parent folders and folder; the empty middle part puts both folders
// directly under Docs.
const catalogue::FolderKey kReports{"Docs", "", "Reports"};
const catalogue::FolderKey kArchive{"Docs", "", "Archive"};

// Reports with three documents, an empty Archive beside it; the commands bound; Reports shown.
void openReports(Browser& b)
{
    b.addFolder("", "");
    b.addFolder("", "Reports");
    b.addFolder("", "Archive");
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        b.addDocument("", "Reports", name, std::string("Title of ") + name);
    }
    b.open();
    // Binding needs the window and the browser, so it follows open(). The tests that don't use
    // this helper must call it themselves before they run a command.
    bindDocumentCommands(*b.window, *b.cat, *b.browser);
    b.browser->gotoFolder(kReports);
}

// Selects the list's rows (source row numbers), the first made current.
void selectRows(DocumentList& list, const std::vector<int>& rows)
{
    // The tests give rows as positions in the model, and the proxy turns them into rows of the
    // view, so the view's sorting doesn't matter. An empty list just clears the selection. Row
    // numbers must differ: the first one is recognised by value, so {0, 1, 0} would end with row 0
    // alone selected.
    QItemSelectionModel* selection = list.view()->selectionModel();
    selection->clearSelection();
    for (int row : rows) {
        const QModelIndex index = list.proxy().mapFromSource(list.model().index(row, ColFileName));
        if (row == rows.front()) {
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

// Names come in the model's order, not the view's, so an index found in this list can be passed
// straight to selectRows.
QStringList fileNames(DocumentList& list)
{
    QStringList out;
    for (const auto& row : list.model().rows()) {
        out << row.fileName;
    }
    return out;
}

// A file that can't be opened reads as an empty string, so comparing with expected content also
// shows that the file exists.
std::string fileText(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The prompts of a kind, texts in order.
QStringList asked(PromptKind kind)
{
    QStringList out;
    for (const auto& r : prompts().record()) {
        if (r.kind == kind) {
            out << r.text;
        }
    }
    return out;
}

// A program named name in a directory of its own that writes its arguments, one a line, to
// <dir>/args and ends with status; the returned directory goes first on PATH.
QString fakeProgram(const QTemporaryDir& dir, const QString& name, int status)
{
    const QString path = dir.path() + "/" + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // "$@" in quotes keeps an argument with spaces on one line, so a mail subject comes back as
    // one entry. The redirection starts the args file afresh on each run, so it holds the last
    // call only. QString::arg replaces %1 and %2 and leaves the shell's %s alone.
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"%1/args\"\nexit %2\n")
                .arg(dir.path())
                .arg(status)
                .toUtf8());
    // Closing writes out the buffered text and ends write access, since the system refuses to run
    // a program file that is still open for writing.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir.path();
}

// An empty list means that the program never ran or had no arguments. Skipping empty parts removes
// the piece after the last newline, and would also drop an empty argument.
QStringList argsWritten(const QTemporaryDir& dir)
{
    QFile f(dir.path() + "/args");
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

// Each test builds a Browser, selects rows, queues the answers its command will ask for and runs
// the command by name. It then compares the prompts, the files on disk, the catalogue and the list
// shown, which must all agree.
class TestDocumentCommands : public QObject
{
    Q_OBJECT

    QByteArray m_path;

  private slots:
    // Runs once before all tests. The fixed locale keeps formatted texts the same on every
    // machine, and PATH is saved because some tests replace it.
    void initTestCase()
    {
        Locale::setSystem(Locale::iso());
        m_path = qgetenv("PATH");
    }
    void init() { prompts().setScripted(true); }
    // The prompts, the progress observer and PATH belong to the whole process and not to one
    // Browser. Qt Test calls this after a failed test too, so a fake program or an observer can't
    // leak into the next one.
    void cleanup()
    {
        prompts().setScripted(false);
        WorkProgress::setStepObserver(nullptr);
        qputenv("PATH", m_path);
    }

    // The second column lists what must be left, and the same list is checked against the rows
    // shown, the records and the files on disk.
    void deleteAsksWithTheCountOfSelectedRows_data()
    {
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("No deletes nothing") << Answer::No << QStringList{"a.pdf", "b.pdf", "c.pdf"};
        QTest::newRow("Yes deletes files and records") << Answer::Yes << QStringList{};
    }
    void deleteAsksWithTheCountOfSelectedRows()
    {
        QFETCH(Answer, answer);
        QFETCH(QStringList, left);
        Browser b;
        openReports(b);
        DocumentList& list = b.browser->documentList();
        selectRows(list, {0, 1, 2});
        // The answer must be queued first, because runCommand asks its question before it returns.
        prompts().queueAnswer(answer);
        b.window->runCommand("DeleteDoc");

        QCOMPARE(prompts().askedTexts(), QStringList{"Delete selected 3 files from the harddisk?"});
        // No has to be the default, so that pressing Enter without thinking deletes nothing.
        QVERIFY(prompts().record().front().defaultNo);
        QCOMPARE(prompts().record().front().detail, QString("a.pdf\nb.pdf\nc.pdf"));
        QCOMPARE(fileNames(list), left);
        QCOMPARE(static_cast<int>(b.cat->folderDocuments(kReports).size()), left.size());
        for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
            QCOMPARE(fs::exists(b.dirOf("", "Reports") + "/" + name), left.contains(name));
        }
    }

    void deleteCancelledAfterTheFirstFileKeepsTheOthers()
    {
        Browser b;
        openReports(b);
        DocumentList& list = b.browser->documentList();
        // Rows 0 and 2 are a.pdf and c.pdf. The cancel comes while a.pdf is being handled, so that
        // file still goes and c.pdf stays; b.pdf was never selected.
        selectRows(list, {0, 2});
        WorkProgress::setStepObserver([](WorkProgress& progress, int64_t done, int64_t) {
            if (done == 0) { // during the first file: it is deleted, the next is not
                progress.cancel();
            }
        });
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("DeleteDoc");
        QCOMPARE(fileNames(list), (QStringList{"b.pdf", "c.pdf"}));
        QVERIFY(fs::exists(b.dirOf("", "Reports") + "/c.pdf"));
    }

    // Moving and deleting files changes the directories' times. Were the folder records not
    // brought up to date with them, showing a folder again would ask about an update, and the list
    // of prompts at the end would hold more than the two questions.
    void ownChangesDoNotMakeTheFolderLookOutOfDate()
    {
        Browser b;
        openReports(b);
        // Both records dated at their directories' change time: up to date, no update offered.
        for (const auto& key : {kReports, kArchive}) {
            auto folder = *b.cat->findFolder(key);
            folder.date = files::folderDate(b.dirOf(key.parentFolders, key.folder));
            b.cat->updateFolder(folder);
        }
        b.browser->gotoFolder(kReports);
        DocumentList& list = b.browser->documentList();
        selectRows(list, {0});
        b.window->runCommand("CutDocs");
        b.browser->gotoFolder(kArchive);
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("PasteDocs");
        QCOMPARE(fileNames(list), QStringList{"a.pdf"});

        b.browser->gotoFolder(kReports);
        // With a.pdf moved away, row 0 is now b.pdf, so deleting it leaves c.pdf alone.
        selectRows(list, {0});
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("DeleteDoc");
        QCOMPARE(fileNames(list), QStringList{"c.pdf"});
        QCOMPARE(prompts().askedTexts(), (QStringList{"Cut and paste 1 selected files to this folder?",
                                                      "Delete selected 1 files from the harddisk?"}));
    }

    void pasteFollowsCopyAndCut()
    {
        Browser b;
        openReports(b);
        MainPresenter& p = b.presenter;
        DocumentList& list = b.browser->documentList();
        for (const char* paste : {"PasteDocs", "PasteToFolder"}) {
            QVERIFY(!p.isEnabled(paste));
        }
        // The rows are picked in the order 2, 0, but the file list below holds a.pdf before c.pdf:
        // it follows the order of the rows and not of the selection.
        selectRows(list, {2, 0});
        b.window->runCommand("CutDocs");
        QCOMPARE(p.state().fileList, (std::vector<std::string>{"Docs\\Reports\\a.pdf", "Docs\\Reports\\c.pdf"}));
        for (const char* paste : {"PasteDocs", "PasteToFolder"}) {
            QVERIFY(p.isEnabled(paste));
            QCOMPARE(p.hint(paste), std::string("Cut and paste file list"));
        }
        // The selection is unchanged, so the same two documents are listed again and only the mode
        // goes from cut to copy, which the hint shows.
        b.window->runCommand("CopyDocs");
        QCOMPARE(p.hint("PasteDocs"), std::string("Copy and paste file list"));
        QCOMPARE(p.state().fileList.size(), size_t(2));

        // Copy with no row selected (only a current row): the list is emptied and Paste disabled.
        list.view()->selectionModel()->clearSelection();
        QVERIFY(list.view()->currentIndex().isValid());
        b.window->runCommand("CopyDocs");
        QVERIFY(p.state().fileList.empty());
        QVERIFY(!p.isEnabled("PasteDocs"));
    }

    // Each target file is its own source here, so every one is reported as existing and left
    // alone. Going on with the cut would risk deleting the only copy, hence the checks on the
    // content and on the three records.
    void cutAndPasteIntoTheSameFolderMovesNothing()
    {
        Browser b;
        openReports(b);
        selectRows(b.browser->documentList(), {0, 1});
        b.window->runCommand("CutDocs");
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("PasteDocs");

        const std::string dir = b.dirOf("", "Reports");
        QCOMPARE(asked(PromptKind::YesNo), QStringList{"Cut and paste 2 selected files to this folder?"});
        // The files that exist are collected into one message, a line for each, and this counts as
        // information and not as an error.
        QCOMPARE(asked(PromptKind::Message),
                 QStringList{QString::fromStdString("File " + dir + "/a.pdf exists\nFile " + dir + "/b.pdf exists")});
        QVERIFY(asked(PromptKind::Error).isEmpty());
        QCOMPARE(fileText(dir + "/a.pdf"), std::string("content of a.pdf"));
        QCOMPARE(b.cat->folderDocuments(kReports).size(), size_t(3));
        // The paste ran to its end, so the list is emptied even though nothing was moved. A paste
        // that fails keeps it, as aFailedPasteKeepsTheListAndShowsWhatWasPasted shows.
        QVERIFY(!b.presenter.isEnabled("PasteDocs"));
    }

    void aLongListIsCutShortInItsBox_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("at the limit") << 4 << "File 4 exists";
        QTest::newRow("past the limit") << 6 << "and 2 more";
    }
    void aLongListIsCutShortInItsBox()
    {
        QFETCH(int, count);
        QFETCH(QString, lastLine);
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i) {
            lines.push_back("File " + std::to_string(i) + " exists");
        }
        const QStringList shown = joinLines(lines, 4).split('\n');
        // Four lines fit the limit and are shown as they are. Six lines give the first four and
        // then "and 2 more", which makes five.
        QCOMPARE(shown.size(), count > 4 ? 5 : count);
        QCOMPARE(shown.first(), QString("File 1 exists"));
        QCOMPARE(shown.last(), lastLine);
    }

    // The annotation column is the value expected after the paste; the source record always starts
    // with "my note".
    void pasteCarriesTheRecord_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("sourceKept");
        QTest::addColumn<QString>("annotation");
        QTest::newRow("copy drops Annotation") << "CopyDocs" << true << "";
        QTest::newRow("cut keeps Annotation") << "CutDocs" << false << "my note";
    }
    void pasteCarriesTheRecord()
    {
        QFETCH(QString, command);
        QFETCH(bool, sourceKept);
        QFETCH(QString, annotation);
        Browser b;
        // Added before openReports, so the record is already in the catalogue when the folder is
        // first shown.
        auto rec = b.addDocument("", "Reports", "memo.pdf", "Memo", 321, DateTime::date(2019, 2, 3));
        rec.author = "Ann";
        rec.keywords = "k1; k2";
        rec.status = "Draft";
        rec.annotation = "my note";
        b.cat->updateDocument(rec.key(), rec);
        openReports(b);
        DocumentList& list = b.browser->documentList();
        // The row is looked up by name, so the test doesn't depend on where memo.pdf is placed
        // among the other documents.
        selectRows(list, {static_cast<int>(fileNames(list).indexOf("memo.pdf"))});
        b.window->runCommand(command);

        b.browser->gotoFolder(kArchive);
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("PasteDocs");

        QCOMPARE(fileNames(list), QStringList{"memo.pdf"});
        const auto pasted = b.cat->findDocument({"Docs", "", "Archive", "memo.pdf"});
        QVERIFY(pasted);
        QCOMPARE(QString::fromStdString(pasted->annotation), annotation);
        // The expected record is the source with only the folder and the annotation replaced.
        // Comparing whole records catches any other field that a paste loses or changes.
        auto expected = rec;
        expected.folder = "Archive";
        expected.annotation = annotation.toStdString();
        QVERIFY(*pasted == expected);
        QCOMPARE(b.cat->findDocument(rec.key()).has_value(), sourceKept);
        QCOMPARE(fs::exists(b.dirOf("", "Reports") + "/memo.pdf"), sourceKept);
        QVERIFY(fs::exists(b.dirOf("", "Archive") + "/memo.pdf"));
        // A paste that succeeds empties the list after a copy as well as after a cut, so the same
        // files aren't pasted twice.
        QVERIFY(b.presenter.state().fileList.empty());
    }

    void aFailedPasteKeepsTheListAndShowsWhatWasPasted()
    {
        Browser b;
        openReports(b);
        selectRows(b.browser->documentList(), {0, 1});
        b.window->runCommand("CopyDocs");
        const std::string source = b.dirOf("", "Reports") + "/b.pdf";
        // The file goes but its record and its place in the file list stay, so the paste handles
        // a.pdf and then fails on b.pdf.
        fs::remove(source);
        b.browser->gotoFolder(kArchive);
        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("PasteDocs");

        QCOMPARE(asked(PromptKind::Error),
                 QStringList{QString::fromStdString("Error copying and pasting file " + source)});
        // What was pasted before the failure isn't undone, and the list shows it.
        QCOMPARE(fileNames(b.browser->documentList()), QStringList{"a.pdf"});
        // The list keeps both documents, including the one already pasted, and Paste stays enabled
        // for another try.
        QCOMPARE(b.presenter.state().fileList.size(), size_t(2));
        QVERIFY(b.presenter.isEnabled("PasteDocs"));
    }

    void pasteOnTheFolderTreeGoesToTheNodeTheMenuWasOpenedOn()
    {
        Browser b;
        openReports(b);
        selectRows(b.browser->documentList(), {1});
        b.window->runCommand("CopyDocs");

        FolderTree& tree = b.browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        // The nodes under Docs are loaded on demand, so Archive can't be found before this call.
        tree.loadSubFolderNodes(docs);
        QStandardItem* archive = FolderTree::childNamed(docs, "Archive");
        QVERIFY(archive);
        const QRect rect = tree.view()->visualRect(archive->index());
        // The signal carries a position in the view, from which the node is found, so the centre
        // of the row stands for a right click on Archive. The popup it opens is hidden again at
        // once.
        emit tree.view()->customContextMenuRequested(rect.center());
        b.window->folderTreePopup()->hide();
        // Opening the menu already makes the node the current folder, and PasteToFolder relies on
        // that for its target.
        QCOMPARE(b.presenter.state().currentFolder, (FolderKey{"Docs", "", "Archive"}));

        prompts().queueAnswer(Answer::Yes);
        b.window->runCommand("PasteToFolder");
        QCOMPARE(prompts().askedTexts(), QStringList{"Copy and paste 1 selected files to this folder?"});
        QCOMPARE(fileText(b.dirOf("", "Archive") + "/b.pdf"), std::string("content of b.pdf"));
        QVERIFY(b.cat->findDocument({"Docs", "", "Archive", "b.pdf"}));
        QCOMPARE(fileNames(b.browser->documentList()), QStringList{"b.pdf"});
    }

    void sendToFolderCopiesFilesAndFillsTheList()
    {
        Browser b;
        openReports(b);
        QTemporaryDir out;
        // A file of the same name in the target directory, with other content, brings up the
        // overwrite question further down.
        std::ofstream(out.path().toStdString() + "/a.pdf") << "older";
        selectRows(b.browser->documentList(), {0, 2});

        // The folder choice cancelled: nothing copied, the list filled all the same.
        prompts().queueCancel();
        b.window->runCommand("SendToFolder");
        QCOMPARE(b.presenter.state().fileList,
                 (std::vector<std::string>{"Docs\\Reports\\a.pdf", "Docs\\Reports\\c.pdf"}));
        QVERIFY(!fs::exists(out.path().toStdString() + "/c.pdf"));

        // Puts the list into cut mode first, so that the checks at the end can show that sending
        // to a folder sets it back to copy.
        b.window->runCommand("CutDocs");
        prompts().clearRecord();
        // The folder is chosen before the question about a.pdf comes up. The No applies to that
        // file alone: c.pdf is still copied.
        prompts().queueChoice({out.path()});
        prompts().queueAnswer(Answer::No); // keep the a.pdf there
        b.window->runCommand("SendToFolder");
        QCOMPARE(asked(PromptKind::YesNoAll).size(), 1);
        QVERIFY(asked(PromptKind::YesNoAll).front().startsWith("Overwrite existing file dated"));
        QCOMPARE(fileText(out.path().toStdString() + "/a.pdf"), std::string("older"));
        QCOMPARE(fileText(out.path().toStdString() + "/c.pdf"), std::string("content of c.pdf"));
        // Sending copies files only, so the source folder keeps all its records.
        QCOMPARE(b.cat->folderDocuments(kReports).size(), size_t(3));
        QCOMPARE(b.presenter.state().fileListMode, FileListMode::Copy);
        QCOMPARE(b.presenter.hint("PasteDocs"), std::string("Copy and paste file list"));
        QCOMPARE(b.presenter.state().fileList.size(), size_t(2));
    }

    // The status is the exit code of the fake mail program. A code of 3 must appear in the error
    // text, while 0 gives no error.
    void sendAsEmailHandsTheFilesToTheMailProgram_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("sent") << 0 << "";
        QTest::newRow("mail program fails") << 3 << "Error sending mail (3).";
    }
    void sendAsEmailHandsTheFilesToTheMailProgram()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        Browser b;
        openReports(b);
        QTemporaryDir bin;
        QTemporaryDir scratch;
        b.presenter.setPrivateDir(scratch.path().toStdString());
        // Only the fake mail program is found: the desktop's mail program is unknown.
        qputenv("PATH", fakeProgram(bin, "xdg-email", status).toLocal8Bit());
        selectRows(b.browser->documentList(), {0, 2});
        b.window->runCommand("SendAsEmail");

        const QString dir = QString::fromStdString(b.dirOf("", "Reports"));
        // Each file has an --attach of its own, and the subject with its spaces must arrive as a
        // single argument.
        QCOMPARE(argsWritten(bin), (QStringList{"--subject", "Files attached for your action", "--attach",
                                                dir + "/a.pdf", "--attach", dir + "/c.pdf"}));
        QCOMPARE(asked(PromptKind::Error), error.isEmpty() ? QStringList{} : QStringList{error});
        const QStringList messages = asked(PromptKind::Message);
        if (status == 0) {
            // A successful call also brings up one message that names both files, in case the mail
            // program doesn't attach them; a failed call shows the error alone.
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages.front().contains("attach these files yourself"));
            QVERIFY(messages.front().endsWith(dir + "/a.pdf, " + dir + "/c.pdf"));
        } else {
            QVERIFY(messages.isEmpty());
        }
        // Either way Paste then copies the documents sent.
        QCOMPARE(b.presenter.state().fileList.size(), size_t(2));
        QCOMPARE(b.presenter.hint("PasteDocs"), std::string("Copy and paste file list"));
    }

    void viewDocumentOpensTheRowsFile()
    {
        Browser b;
        openReports(b);
        // Added after the folder was opened and without a file, so showFolder must be called for
        // the new row to appear.
        b.addDocument("", "Reports", "gone.pdf", "", 1, DateTime::date(2020, 1, 1), false);
        b.browser->showFolder();
        QTemporaryDir bin;
        qputenv("PATH", fakeProgram(bin, "xdg-open", 0).toLocal8Bit());
        DocumentList& list = b.browser->documentList();
        const QString dir = QString::fromStdString(b.dirOf("", "Reports"));

        selectRows(list, {1});
        b.window->runCommand("ViewDoc");
        QCOMPARE(argsWritten(bin), QStringList{dir + "/b.pdf"});

        selectRows(list, {static_cast<int>(fileNames(list).indexOf("gone.pdf"))});
        b.window->runCommand("ViewDoc");
        QCOMPARE(asked(PromptKind::Error), QStringList{"File " + dir + "/gone.pdf not available"});
    }

    // The second column holds the start of each message expected. A missing file is the quiet
    // case, with neither a message nor an error, while an existing file without the information is
    // told to the user.
    void summaryInformationIsShownAsText_data()
    {
        QTest::addColumn<QString>("fixture"); // empty: the file is missing
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("compound document")
            << "summary_ansi.doc" << QStringList{"Title=Réunion budget\r\nSubject=Finance\r\nAuthor=Chloé Lefèvre\r\n"};
        QTest::newRow("compound file without it")
            << "no_summary.ole" << QStringList{"No summary information available"};
        QTest::newRow("missing file") << "" << QStringList{};
    }
    void summaryInformationIsShownAsText()
    {
        QFETCH(QString, fixture);
        QFETCH(QStringList, shown);
        Browser b;
        b.addFolder("", "Reports");
        // The record is made without a file, since copy_file below fails if its target already
        // exists.
        b.addDocument("", "Reports", "file.doc", "", 1, DateTime::date(2020, 1, 1), false);
        if (!fixture.isEmpty()) {
            fs::copy_file(std::string(KIV_FIXTURES) + "/population/" + fixture.toStdString(),
                          b.dirOf("", "Reports") + "/file.doc");
        }
        b.open();
        bindDocumentCommands(*b.window, *b.cat, *b.browser);
        b.browser->gotoFolder(kReports);
        selectRows(b.browser->documentList(), {0});
        b.window->runCommand("Summaryinfo");

        const QStringList messages = asked(PromptKind::Message);
        QCOMPARE(messages.size(), shown.size());
        if (!shown.isEmpty()) {
            QVERIFY2(messages.front().startsWith(shown.front()), qPrintable(messages.front()));
        }
        QVERIFY(asked(PromptKind::Error).isEmpty());
    }

    void writingSummaryInformationShowsTheNewFileDate()
    {
        Browser b;
        b.addFolder("", "Reports");
        b.addDocument("", "Reports", "minutes.doc", "New title", 1, DateTime::date(2020, 1, 1), false);
        const std::string path = b.dirOf("", "Reports") + "/minutes.doc";
        fs::copy_file(std::string(KIV_FIXTURES) + "/population/summary_ansi.doc", path);
        // copy_file takes over the permissions of the source, so a read-only fixture would give a
        // copy that the command can't write to.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        // An old date is set on the file, so that the time of the write is sure to be later.
        fixture::setModified(path, DateTime::date(2021, 1, 1));
        b.open();
        bindDocumentCommands(*b.window, *b.cat, *b.browser);
        b.browser->gotoFolder(kReports);
        DocumentList& list = b.browser->documentList();
        selectRows(list, {0});
        b.window->runCommand("WriteSummaryInfo");

        const DateTime written = b.cat->findDocument({"Docs", "", "Reports", "minutes.doc"})->filedate;
        QVERIFY(written > DateTime::date(2021, 1, 1));
        // The row already shown must take the new date too, with no call here to load the folder
        // again.
        QVERIFY(list.model().row(0).filedate == written);
        prompts().clearRecord();
        b.window->runCommand("Summaryinfo");
        // Reading the file back proves that the title from the record replaced the one in the
        // fixture. value(0) gives an empty string if there was no message, so the test fails and
        // doesn't crash.
        QVERIFY(asked(PromptKind::Message).value(0).startsWith("Title=New title\r\n"));
    }
};

// The macro supplies main() with the QApplication that the widgets need, and the moc output must
// follow the class it belongs to.
QTEST_MAIN(TestDocumentCommands)
#include "test_document_commands.moc"
