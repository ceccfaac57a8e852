// The document status list: the documents of one status, their folder group colours, sorting by
// date and time, the refill after an edit, View, Print, the empty list and the menu commands.

#include "browser_fixture.h"
#include "dialog_driver.h"
#include "gui/catalogue_session.h"
#include "gui/error_handler.h"
#include "gui/input_memo_dialog.h"
#include "gui/main_wiring.h"
#include "gui/status_dialog.h"
#include "gui/status_list_model.h"
#include "util/system.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;
using search::StatusKind;
using test::lastError;
using test::onNextDialog;

// Fills a small catalogue, opens the status list for one status and compares the rows shown with
// the documents that have it. Most tests build the dialog directly over the browser fixture, with
// a fixed colour seed and the browser's editor; the last one goes through the wired main window
// and its menu commands. Changes are written to the catalogue behind the dialog, which shows them
// after a refill, whether called directly, caused by an edit or by activating the window. Modal
// windows are handled by a callback registered before the call that opens them.
Q_DECLARE_METATYPE(kiv::search::StatusKind)

namespace {

// A document of drive map "Docs" with a review status (its file made too).
void addWithStatus(Browser& b, const std::string& parentFolders, const std::string& folder, const std::string& name,
                   const std::string& status, DateTime date = DateTime::date(2021, 5, 4), bool makeFile = true)
{
    // The record is first added without a status, so a second write stores it. With makeFile false
    // the catalogue has an entry whose file does not exist on disk.
    auto d = b.addDocument(parentFolders, folder, name, "Title of " + name, 100, date, makeFile);
    d.status = status;
    b.cat->updateDocument(d);
}

// Documents of several folders and every status: the Unchecked ones are a1, a3 (folder A), c1 (folder
// C) and b1 (A\B), in that order.
void addMixed(Browser& b)
{
    // b1 goes in before c1, yet the list is expected to show c1 first, so the expected order
    // cannot come from the order of insertion.
    addWithStatus(b, "", "A", "a1.txt", "");
    addWithStatus(b, "", "A", "a2.txt", "Checked");
    addWithStatus(b, "", "A", "a3.txt", "");
    addWithStatus(b, "A", "B", "b1.txt", "");
    addWithStatus(b, "A", "B", "b2.txt", "Rescan");
    addWithStatus(b, "", "C", "c1.txt", "");
    addWithStatus(b, "", "", "r1.txt", "Checked");
}

// The status list over the fixture's catalogue, its editor the browser's.
std::unique_ptr<StatusDialog> statusDialog(Browser& b, StatusKind kind, bool randomColors = true)
{
    StatusDialogSetup setup;
    setup.kind = kind;
    setup.userId = "tester";
    setup.settings = b.settings;
    setup.settings.randomColors = randomColors;
    setup.settings.brightnessFactor = 5;
    CatalogueBrowser* browser = b.browser.get();
    // Requests go through the browser, so an editor that a test installs with setDocumentEditor is
    // the one that gets called, even if it is installed later.
    setup.editor = [browser](const DocumentEditRequest& r) { return browser->openDocumentEditor(r); };
    // The window is the Qt parent, but the unique_ptr owns the dialog. The dialog must therefore
    // be destroyed before the Browser, which holds because the tests declare it after the Browser;
    // the other way round the window would delete it first.
    auto dialog = std::make_unique<StatusDialog>(*b.cat, std::move(setup), b.window.get());
    // Seeding comes before the refill so that the colours of the rows are the same in every run.
    dialog->seedColours(7);
    dialog->refill();
    return dialog;
}

// Reads the cells from the top row down, so the result shows the current sort order as well as the
// contents.
QStringList column(const StatusDialog& d, int col)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        out << d.cellText(r, col);
    }
    return out;
}

// Restores the process-wide locale when a test ends.
struct LocaleGuard
{
    // Taken when the guard is created, so a test must declare it before calling setSystem. The
    // destructor also runs when a failed QCOMPARE returns early, which keeps the changed locale
    // out of later tests.
    Locale saved = Locale::system();
    ~LocaleGuard() { Locale::setSystem(saved); }
};

} // namespace

class TestStatusDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs init and cleanup around each data row too, so the scripted mode is set afresh
    // for every row and ended after it.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void listsTheDocumentsOfTheKind_data()
    {
        QTest::addColumn<StatusKind>("kind");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("status");
        // Parent folders sort before the folder name: a1, a3 and c1 have an empty parent, while b1
        // has the parent A and so comes after c1.
        QTest::newRow("unchecked") << StatusKind::Unchecked << QStringList{"a1.txt", "a3.txt", "c1.txt", "b1.txt"}
                                   << "";
        QTest::newRow("checked") << StatusKind::Checked << QStringList{"r1.txt", "a2.txt"} << "Checked";
        QTest::newRow("rescan") << StatusKind::Rescan << QStringList{"b2.txt"} << "Rescan";
    }
    void listsTheDocumentsOfTheKind()
    {
        QFETCH(StatusKind, kind);
        QFETCH(QStringList, names);
        QFETCH(QString, status);
        Browser b;
        addMixed(b);
        b.open();
        auto d = statusDialog(b, kind);
        QCOMPARE(d->windowTitle(), QString("Document status form"));
        QCOMPARE(column(*d, StatusColName), names);
        // Builds a list with one copy of the status per expected row; Unchecked is stored as an
        // empty status.
        QCOMPARE(column(*d, StatusColStatus), QStringList(names.size(), status));
        QVERIFY(!d->emptyNoteShown());
        QCOMPARE(d->view()->model()->headerData(StatusColFileDate, Qt::Horizontal).toString(), QString("File date"));
    }

    void folderGroupsShareAColour()
    {
        Browser b;
        addMixed(b);
        b.open();
        auto d = statusDialog(b, StatusKind::Unchecked);
        // Rows: a1, a3 (A), c1 (C), b1 (A\B).
        const QColor a = d->rowBackground(0);
        QVERIFY(a.isValid());
        QCOMPARE(d->rowBackground(1), a);
        // Colours are compared between neighbouring groups only: C against A, and A\B against C.
        // Rows 0 and 3 are not compared, so nothing here demands that A and A\B differ.
        QVERIFY(d->rowBackground(2).isValid() && d->rowBackground(2) != a);
        QVERIFY(d->rowBackground(3).isValid() && d->rowBackground(3) != d->rowBackground(2));
        // Lightened by BrightnessFactor 5: no channel below half way.
        for (int r = 0; r < d->rowCount(); ++r) {
            const QColor c = d->rowBackground(r);
            QVERIFY(c.red() >= 127 && c.green() >= 127 && c.blue() >= 127);
            QCOMPARE(d->view()->model()->index(r, 0).data(Qt::ForegroundRole).value<QColor>(), readableTextColour(c));
        }

        // With random colours off the rows have no background of their own, which the model
        // reports as an invalid colour.
        auto plain = statusDialog(b, StatusKind::Unchecked, false);
        for (int r = 0; r < plain->rowCount(); ++r) {
            QVERIFY(!plain->rowBackground(r).isValid());
        }
    }

    void headerClicksSortByDateTimeAndText_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("ascending");
        // As text "02/01/2024" would come first and "01:00:00 pm" before "11:30:00 am".
        QTest::newRow("file date as a date") << int(StatusColFileDate) << QStringList{"x.txt", "y.txt", "z.txt"};
        // The times are 09:00 for z, 11:30 for y and 13:00 for x, the reverse of the date order,
        // so sorting by the wrong one of the two columns would show.
        QTest::newRow("time as a time") << int(StatusColTime) << QStringList{"z.txt", "y.txt", "x.txt"};
        // The file is stored as "Y.txt"; a comparison that respects case would put the capital Y
        // before x.
        QTest::newRow("name as text, case ignored") << int(StatusColName) << QStringList{"x.txt", "y.txt", "z.txt"};
    }
    void headerClicksSortByDateTimeAndText()
    {
        QFETCH(int, column);
        QFETCH(QStringList, ascending);
        LocaleGuard guard;
        Locale dmy = Locale::iso();
        // The day comes first on purpose: ISO dates sort alike as text and as dates, so they could
        // not tell the two ways of sorting apart.
        dmy.shortDateFormat = "dd/mm/yyyy";
        dmy.dateSeparator = '/';
        Locale::setSystem(dmy);
        Browser b;
        addWithStatus(b, "", "F", "z.txt", "", DateTime{2024, 1, 2, 9, 0, 0, 0});
        addWithStatus(b, "", "F", "x.txt", "", DateTime{2023, 12, 9, 13, 0, 0, 0});
        addWithStatus(b, "", "F", "Y.txt", "", DateTime{2023, 12, 10, 11, 30, 0, 0});
        b.open();
        auto d = statusDialog(b, StatusKind::Unchecked);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Makes sure the locale set above reached the cells; otherwise the date row would prove
        // nothing. The :: is needed because the fetched variable column hides the helper.
        QVERIFY(::column(*d, StatusColFileDate).contains("02/01/2024"));
        auto names = [&] { return ::column(*d, StatusColName).join(",").toLower().split(","); };

        QHeaderView* header = d->view()->header();
        // Clicks 5 pixels inside the left edge of the section, a position that is only meaningful
        // once the dialog has been shown and laid out.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
        QCOMPARE(names(), ascending);
        QCOMPARE(header->sortIndicatorSection(), column);
        // Sorting again by the column already sorted by turns the direction round, so the expected
        // list is the ascending one reversed.
        d->sortByColumn(column);
        QStringList descending(ascending.rbegin(), ascending.rend());
        QCOMPARE(names(), descending);
        // A refill keeps the order; a document that came meanwhile (the earliest date, time and name) goes
        // to its place at the end.
        addWithStatus(b, "", "G", "v.txt", "", DateTime{2023, 12, 1, 8, 0, 0, 0});
        d->refill();
        QCOMPARE(names(), descending + QStringList{"v.txt"});
    }

    void editRefillsAndDropsADocumentEditedAwayFromTheKind_data()
    {
        QTest::addColumn<QString>("newStatus");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("current");
        // a3 in row 1 leaves the list and c1 moves up into its row, becoming the current document.
        QTest::newRow("checked now") << "Checked" << true << QStringList{"a1.txt", "c1.txt", "b1.txt"} << "c1.txt";
        QTest::newRow("still unchecked") << "" << true << QStringList{"a1.txt", "a3.txt", "c1.txt", "b1.txt"}
                                         << "a3.txt";
        // "Rescan" is never written, as the editor stores nothing when ok is false; the list and
        // the title must stay as they were.
        QTest::newRow("cancelled") << "Rescan" << false << QStringList{"a1.txt", "a3.txt", "c1.txt", "b1.txt"}
                                   << "a3.txt";
    }
    void editRefillsAndDropsADocumentEditedAwayFromTheKind()
    {
        QFETCH(QString, newStatus);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        QFETCH(QString, current);
        Browser b;
        addMixed(b);
        b.open();
        std::vector<DocumentEditRequest> requests;
        // Stands in for the editor dialog: it records the request, changes the catalogue as a user
        // pressing OK would, and returns whether the edit was accepted.
        b.browser->setDocumentEditor([&](const DocumentEditRequest& r) {
            requests.push_back(r);
            if (ok) {
                auto rec = b.cat->findDocument(r.key);
                rec->status = newStatus.toStdString();
                rec->title = "Edited";
                b.cat->updateDocument(*rec);
            }
            return ok;
        });
        auto d = statusDialog(b, StatusKind::Unchecked);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        d->selectRow(1);
        // A double-click on a row opens the editor.
        QTreeView* view = d->view();
        const QPoint at = view->visualRect(view->model()->index(1, StatusColName)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        // One request after a click and a double-click: the plain click opens nothing and the
        // double-click opens the editor once.
        QCOMPARE(requests.size(), size_t(1));
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QVERIFY((requests[0].key == catalogue::DocumentKey{"Docs", "", "A", "a3.txt"}));
        QCOMPARE(requests[0].rootPath, b.root);
        QCOMPARE(requests[0].userId, std::string("tester"));
        QCOMPARE(column(*d, StatusColName), names);
        QCOMPARE(d->cellText(view->currentIndex().row(), StatusColName), current);
        // indexOf gives -1 when a3 has been edited out of the list, and then there is no title to
        // check.
        const int row = static_cast<int>(names.indexOf("a3.txt"));
        if (row >= 0) {
            QCOMPARE(d->cellText(row, StatusColTitle), QString(ok ? "Edited" : "Title of a3.txt"));
        }
    }

    void emptyListShowsANoteAndPrintRefuses()
    {
        Browser b;
        addWithStatus(b, "", "A", "a1.txt", "");
        b.open();
        auto d = statusDialog(b, StatusKind::Checked);
        QCOMPARE(d->rowCount(), 0);
        QVERIFY(d->emptyNoteShown());
        QCOMPARE(d->emptyNote(), QString("No documents are Checked"));
        // Nothing to report: the error box, and no report window (its modal loop would not return here).
        QVERIFY(!runGuarded([&] { d->print(); }));
        QCOMPARE(lastError(), QString("No records to print"));

        // A document that comes to the kind shows up at the next activation.
        d->show();
        // The activation caused by show() has to be over before a2 is added, so that the event
        // sent by hand is what brings the new row in.
        QVERIFY(QTest::qWaitForWindowActive(d.get()));
        addWithStatus(b, "", "A", "a2.txt", "Checked");
        QEvent activate(QEvent::WindowActivate);
        // sendEvent delivers at once, so the rows can be read on the next line without running the
        // event loop.
        QApplication::sendEvent(d.get(), &activate);
        QCOMPARE(column(*d, StatusColName), QStringList{"a2.txt"});
        QVERIFY(!d->emptyNoteShown());
    }

    void printReportsTheRowsInListOrderWithTheirFolders()
    {
        Browser b;
        addMixed(b);
        b.open();
        auto d = statusDialog(b, StatusKind::Unchecked);
        d->sortByColumn(StatusColName);
        d->sortByColumn(StatusColName); // descending: c1, b1, a3, a1
        QString title;
        QString text;
        bool preview = false;
        // Has to be registered before print(), which does not return until the report window is
        // closed; the values are copied out while that window still exists.
        onNextDialog<InputMemoDialog>([&](InputMemoDialog* m) {
            title = m->windowTitle();
            text = m->sourceText();
            preview = m->previewActive();
            m->reject();
        });
        QVERIFY(runGuarded([&] { d->print(); }));
        QCOMPARE(title, QString("Document status report"));
        QVERIFY(preview);
        QVERIFY(text.contains("<b>Document listing - Status Unchecked ("));
        // Each change of folder along the list starts a folder row: C, A\B, A.
        const QStringList order = {"<b>Docs/C</b>", "c1.txt", "<b>Docs/A/B</b>", "b1.txt",
                                   "<b>Docs/A</b>", "a3.txt", "a1.txt"};
        QCOMPARE(test::missingInOrder(text, order), QString());
        // Four documents but three folder rows, since a3 and a1 follow each other in the same
        // folder and share one.
        QCOMPARE(text.count("<td colspan=\"4\">"), qsizetype(3));
    }

    void viewOfAMissingFileIsReported()
    {
        Browser b;
        // The last argument leaves the file out, so the catalogue lists a document that cannot be
        // opened.
        addWithStatus(b, "", "A", "gone.txt", "Rescan", DateTime::date(2021, 5, 4), false);
        b.open();
        auto d = statusDialog(b, StatusKind::Rescan);
        d->selectRow(0);
        QVERIFY(!runGuarded([&] { d->viewCurrent(); }));
        QCOMPARE(lastError(), QString::fromStdString("File " + b.root + "/A/gone.txt not available"));
        // The failed view leaves the row in the list.
        QCOMPARE(d->rowCount(), 1);
    }

    void menuCommandsOpenTheListOfTheirKind_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("unchecked") << "StatusUnchecked" << QStringList{"plain.txt"};
        QTest::newRow("rescan") << "StatusRescan" << QStringList{"again.txt"};
        QTest::newRow("checked") << "StatusChecked" << QStringList{"done.txt"};
    }
    void menuCommandsOpenTheListOfTheirKind()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, names);
        // No fixture here: the session, presenter, window and browser are built and wired by hand,
        // so the command takes the route it has in the application.
        CatalogueSession session(test::memoryCatalogue(sys::getLoginUser("tester")));
        for (const auto& [name, status] :
             {std::pair<const char*, const char*>{"plain.txt", ""}, {"again.txt", "Rescan"}, {"done.txt", "Checked"}}) {
            // One document per status, so a command opening the list of another kind would show a
            // different name.
            catalogue::DocumentRecord rec;
            rec.driveMap = "Docs";
            rec.folder = "F";
            rec.fileName = name;
            rec.status = status;
            session.catalogue().insertDocument(rec);
        }
        MainPresenter presenter(session);
        MainWindow window(presenter);
        CatalogueBrowser browser(window, session.catalogue(), presenter.settings());
        wireMainWindow({window, session, browser});
        QVERIFY(presenter.activate());
        QStringList listed;
        bool maximised = false;
        // The command runs the dialog modally, so rows and window state are read in this callback,
        // and reject() lets runCommand return.
        onNextDialog<StatusDialog>([&](StatusDialog* d) {
            listed = column(*d, StatusColName);
            maximised = d->windowState().testFlag(Qt::WindowMaximized);
            d->reject(); // "Close": no result
        });
        window.runCommand(command);
        QCOMPARE(listed, names);
        QVERIFY(maximised);
    }
};

QTEST_MAIN(TestStatusDialog)
#include "test_status_dialog.moc"
