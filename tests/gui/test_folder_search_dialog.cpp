// The "Folders search" window: both modes, its messages, the folder type's form as a criterion,
// results shown as found and a search stopped, the "Folder info" page, Print, and Select handing the
// folder to the main window.

#include "browser_fixture.h"
#include "catalogue/type_records.h"
#include "dialog_driver.h"
#include "gui/folder_search_commands.h"
#include "gui/folder_search_criteria.h"
#include "gui/folder_search_dialog.h"
#include "gui/folder_search_info.h"
#include "gui/folder_tree.h"
#include "gui/html_view.h"
#include "gui/input_memo_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItem>
#include <QTest>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;

namespace {

// Page indexes in the dialog's tab order. The enum is unscoped so its values pass as plain int to
// isPageVisible() and showPage(); the QCOMPARE lines still cast with int(), because QCOMPARE wants
// both sides to have the same type.
enum Page { MetaPage = 0, ResultPage = 1, FolderPage = 2 };

// The body goes in unescaped, so callers must pass well-formed XML. Its elements carry no prefix:
// the property the form calls wyn:metadata/Done is written here as a plain Done element inside the
// root.
std::string packet(const std::string& body)
{
    return "<wyn:metadata xmlns:wyn=\"http://ns.wynkiv.org/metadata/1.0/\">" + body + "</wyn:metadata>";
}

// A hand-written form: the hidden entry generated forms carry, a check box and a text field.
const char* const kProjectForm = "<html><body><form>"
                                 "<input type=\"hidden\" name=\"wyn:xsd\" value=\"#wyn:xsd\">"
                                 "<input type=\"checkbox\" name=\"wyn:metadata/Done\" value=\"yes\" checked>"
                                 "<input type=\"text\" name=\"wyn:metadata/Client\" value=\"\">"
                                 "</form></body></html>";

// The record is written twice: the fixture inserts it with key and title, then updateFolder()
// stores the owner, type and XMP data the fixture call does not take. The false asks for a record
// without a directory on disk, which these searches do not need.
catalogue::FolderRecord addFolder(Browser& b, const std::string& parent, const std::string& name,
                                  const std::string& title, const std::string& owner = {}, const std::string& type = {},
                                  const std::string& xmp = {})
{
    catalogue::FolderRecord r = b.addFolder(parent, name, title, false);
    r.owner = owner;
    r.folderType = type;
    r.xmpData = xmp;
    b.cat->updateFolder(r);
    return r;
}

FolderSearchSetup setupOf(const Browser& b, bool fullText)
{
    FolderSearchSetup s;
    s.fullText = fullText;
    s.settings = b.settings;
    return s;
}

// Cells come in the order the rows are shown, so comparing the result checks the order as well as
// the content. Columns count from 0: drive, parent folders, folder, title.
QStringList column(const FolderSearchDialog& d, int c)
{
    QStringList cells;
    for (int r = 0; r < d.resultCount(); ++r) {
        cells << d.resultCell(r, c);
    }
    return cells;
}

// A catalogue of a few folders with titles, owners and one typed folder.
void addProjects(Browser& b)
{
    // Two folder types are registered, one with a form and one without, so that tests can check
    // both that a form appears and that it goes away again.
    catalogue::TypeConfigRecord t;
    t.typeName = "Project";
    t.htmlForm = kProjectForm;
    catalogue::addType(*b.cat, catalogue::TypeKind::Folder, t);
    catalogue::TypeConfigRecord plain;
    plain.typeName = "Plain";
    catalogue::addType(*b.cat, catalogue::TypeKind::Folder, plain);
    // Reports and 2005 are the two titles holding "annual", and they have different owners.
    // Reports and Misc share the owner anna but no word of their titles, so a search by text and
    // one by owner give different pairs.
    addFolder(b, "", "Reports", "Annual report", "anna");
    addFolder(b, "Reports", "2005", "Annual figures", "bob");
    addFolder(b, "", "Misc", "Various things", "anna");
    // The three typed folders differ in the value of Done: yes in Alpha, no in Beta, and no packet
    // at all in Gamma. A search for the ticked value must therefore leave just Alpha.
    addFolder(b, "", "Alpha", "Alpha project", "carl", "Project", packet("<Done>yes</Done><Client>Acme</Client>"));
    addFolder(b, "", "Beta", "Beta project", "carl", "Project", packet("<Done>no</Done><Client>Acme</Client>"));
    addFolder(b, "", "Gamma", "Gamma project", "carl", "Project", "");
}

} // namespace

// Each test builds its own Browser, so no catalogue content passes from one to the next. What the
// tests do share is prompts(), which is why it is switched on and off around every one of them.
class TestFolderSearchDialog : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs init() before and cleanup() after each test slot. Scripted prompts take queued
    // answers and record what was asked, where a real message box would wait for a user. Some
    // tests expect an empty record, so nothing recorded earlier may carry over.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void fullTextModeListsMatchingFolders()
    {
        Browser b;
        addProjects(b);
        // With full text on, the criteria page is hidden and the dialog starts on the results
        // page; "Folder info" stays hidden until a row is selected.
        FolderSearchDialog d(*b.cat, setupOf(b, true));
        QCOMPARE(d.windowTitle(), QString("Folders search"));
        QVERIFY(!d.isPageVisible(MetaPage));
        QVERIFY(!d.isPageVisible(FolderPage));
        QCOMPARE(d.currentPage(), int(ResultPage));

        d.setSearchText("annual");
        d.search();
        // The three column checks belong together row by row: row 0 is the top-level Reports with
        // an empty parent, row 1 is 2005 inside Reports. The search text is lower case and the
        // titles are not, so letter case must not matter.
        QCOMPARE(column(d, 2), (QStringList{"Reports", "2005"}));
        QCOMPARE(column(d, 1), (QStringList{"", "Reports"}));
        QCOMPARE(column(d, 3), (QStringList{"Annual report", "Annual figures"}));
        QVERIFY(prompts().record().empty());

        // Selecting a row shows "Folder info"; typing again clears the list and hides it.
        d.selectResult(1);
        QVERIFY(d.isPageVisible(FolderPage));
        QCOMPARE(d.selectedKey()->folder, std::string("2005"));
        d.setSearchText("annual r");
        // "annual r" would still match "Annual report", and no search has run since the text
        // changed. A count of 0 therefore shows that typing itself emptied the list.
        QCOMPARE(d.resultCount(), 0);
        QVERIFY(!d.isPageVisible(FolderPage));

        d.setSearchText("nothing-like-this");
        d.search();
        QCOMPARE(d.resultCount(), 0);
        // The whole list is compared, not just its last entry, so this also shows that neither the
        // earlier successful search nor the typing asked anything.
        QCOMPARE(prompts().askedTexts(), QStringList{"No results returned"});
    }

    void metadataModeMessages()
    {
        Browser b;
        addProjects(b);
        FolderSearchDialog d(*b.cat, setupOf(b, false));
        QCOMPARE(d.currentPage(), int(MetaPage));
        QVERIFY(!d.isPageVisible(ResultPage));

        // Nothing filled in: the message, and nothing is run.
        QTest::mouseClick(d.criteriaPage()->findChild<QPushButton*>("SearchBtn"), Qt::LeftButton);
        // The missing condition is reported as an error, unlike the "No results returned" message
        // below, which goes through the prompts as the outcome of a search that did run.
        QCOMPARE(test::lastError(), QString("No search condition specified"));
        QVERIFY(!d.isPageVisible(ResultPage));

        // A title alone is enough of a condition to run the search. With no hits the dialog stays
        // on the criteria page, so the user can change the conditions and try again.
        d.criteriaPage()->titleEdit()->setText("nonexistent");
        d.search();
        QCOMPARE(prompts().askedTexts().last(), QString("No results returned"));
        QVERIFY(!d.isPageVisible(ResultPage));
        QVERIFY(!d.isPageVisible(FolderPage));
        QCOMPARE(d.currentPage(), int(MetaPage));
    }

    void metadataModeCombinesTheCriteria()
    {
        Browser b;
        addProjects(b);
        FolderSearchDialog d(*b.cat, setupOf(b, false));
        FolderCriteriaPage* page = d.criteriaPage();
        QCOMPARE(page->ownerBox()->count(), 4); // empty entry, anna, bob, carl
        // Choosing a drive fills the parent folders list. The index must stay at -1 afterwards:
        // the first entry is the empty one for the top level, and selecting it by accident would
        // silently add a condition.
        page->chooseDrive("Docs");
        QCOMPARE(page->parentFoldersBox()->currentIndex(), -1); // no parent folders chosen by the fill
        QCOMPARE(page->parentFoldersBox()->count(), 2);         // "" (top level) and "Reports"
        page->ownerBox()->setCurrentText("anna");
        // An empty description counts as no condition, so the owner and the drive alone decide the
        // result.
        page->descriptionEdit()->setPlainText("");
        d.search();
        // Misc was added after Reports but is listed first, so the rows do not follow the order in
        // which the folders were created. Finding rows also moves the dialog to the results page.
        QCOMPARE(column(d, 2), (QStringList{"Misc", "Reports"}));
        QCOMPARE(d.currentPage(), int(ResultPage));

        // An empty drive again: no parent folders, every folder type.
        page->chooseDrive("");
        QCOMPARE(page->parentFoldersBox()->count(), 0);
        QCOMPARE(page->folderTypeBox()->count(), 3); // empty entry, Plain, Project

        // The date criterion from the "Date search" dialog.
        test::onNextDialog<QDialog>([](QDialog* dialog) { dialog->accept(); });
        // askDate() runs a modal dialog and does not return until it closes, so the handler that
        // accepts it has to be registered before this call.
        page->askDate();
        QVERIFY(page->dateEdit()->text().startsWith(">='"));
        QVERIFY(!page->dateEdit()->isReadOnly());
        // Entry 0 is the empty one. With the owner cleared, the date is what must exclude the
        // folders.
        page->ownerBox()->setCurrentIndex(0);
        d.search(); // folders are dated 2030: none within the past week
        QCOMPARE(prompts().askedTexts().last(), QString("No results returned"));
    }

    // A ticked box searches its value (not "True"), hidden inputs give no line, and every folder
    // shown must hold the box's value under the box's path.
    void theFormSearchesTheTickedValue()
    {
        Browser b;
        addProjects(b);
        FolderSearchDialog d(*b.cat, setupOf(b, false));
        d.show();
        FolderCriteriaPage* page = d.criteriaPage();
        QVERIFY(!page->formShown());
        page->chooseFolderType("Project");
        QVERIFY(page->formShown());
        const search::FolderCriteria c = page->criteria();
        // Each form line is the input's name, an equals sign and its value. The box is ticked in
        // the HTML itself, so no click is needed. The empty Client field still gives a line, but
        // it must not narrow the search: Alpha has the client Acme and is found.
        QCOMPARE(c.formLines, (metadata::FormData{"wyn:metadata/Done=yes", "wyn:metadata/Client="}));
        d.search();
        QCOMPARE(column(d, 2), QStringList{"Alpha"});
        // Gamma has the right type but an empty packet. It is left out of the results without
        // being reported as a problem.
        QVERIFY(d.problems().empty());

        // A plain type hides the form again.
        page->chooseFolderType("Plain");
        QVERIFY(!page->formShown());
    }

    void resultsArriveInBatchesAndStop()
    {
        Browser b;
        // Three full batches plus seven rows: enough to stop after the second batch with folders
        // still to come, and a remainder that shows the last, incomplete batch is delivered too.
        for (int i = 0; i < 3 * FolderSearchDialog::kRowsPerBatch + 7; ++i) {
            addFolder(b, "", QString("F%1").arg(i, 3, 10, QChar('0')).toStdString(), "common title");
        }
        FolderSearchDialog d(*b.cat, setupOf(b, true));
        QList<int> counts;
        // The lambda runs inside search(), on the same thread, which is why isSearching() must
        // still be true there. The count it receives is the running total of rows, not the size of
        // the latest batch.
        connect(&d, &FolderSearchDialog::resultsGrew, &d, [&](int count) {
            counts << count;
            QVERIFY(d.isSearching());
            if (counts.size() == 2) {
                d.stopSearch();
            }
        });
        d.setSearchText("common");
        d.search();
        const int batch = FolderSearchDialog::kRowsPerBatch;
        // The stop asked for during the second signal takes effect before a third batch is
        // delivered, and the rows already listed are kept.
        QCOMPARE(counts, (QList<int>{batch, 2 * batch}));
        QVERIFY(d.lastSearchStopped());
        QVERIFY(!d.isSearching());
        QCOMPARE(d.resultCount(), 2 * batch);
        QVERIFY(prompts().record().empty()); // a stopped search is not "No results returned"

        counts.clear();
        // The connected lambda would stop this run as well, since counts was just cleared and
        // would reach two again. Passing null for receiver and slot disconnects everything from
        // this signal.
        disconnect(&d, &FolderSearchDialog::resultsGrew, nullptr, nullptr);
        d.search();
        QVERIFY(!d.lastSearchStopped());
        // The second run starts from an empty list. Had it added to the rows kept from the stopped
        // one, the total would be two batches higher.
        QCOMPARE(d.resultCount(), 3 * batch + 7);
    }

    void closingStopsARunningSearch()
    {
        Browser b;
        // One row more than two batches, so there is work left when the dialog is closed during
        // the first.
        for (int i = 0; i < 2 * FolderSearchDialog::kRowsPerBatch + 1; ++i) {
            addFolder(b, "", "F" + std::to_string(i), "common");
        }
        FolderSearchDialog d(*b.cat, setupOf(b, true));
        // The dialog has to be visible first, or the isVisible() check at the end would pass
        // without reject() having done anything.
        d.show();
        // reject() is called while search() is still on the stack. The dialog lives in the test's
        // own scope, so it outlasts the search, which has to notice the stop and return by itself
        // with the first batch in the list.
        connect(&d, &FolderSearchDialog::resultsGrew, &d, [&] { d.reject(); });
        d.setSearchText("common");
        d.search();
        QVERIFY(d.lastSearchStopped());
        QCOMPARE(d.resultCount(), FolderSearchDialog::kRowsPerBatch);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    void folderInfoListsDocumentsAndPrints()
    {
        Browser b;
        // Set before setupOf() copies the settings; it is what brings the documents of sub-folders
        // into the list.
        b.settings.showSubFolders = true;
        addFolder(b, "", "Reports", "Reports title");
        addFolder(b, "Reports", "2005", "");
        // The name Reports2 begins with Reports, so a plain prefix comparison of paths would
        // wrongly count its document as lying below Reports.
        addFolder(b, "", "Reports2", "");
        b.addDocument("", "Reports", "own.pdf", "Own", 1234567, DateTime::date(2021, 5, 4), false);
        b.addDocument("Reports", "2005", "sub.pdf", "Sub", 10, DateTime::date(2021, 5, 4), false);
        b.addDocument("", "Reports2", "sibling.pdf", "", 10, DateTime::date(2021, 5, 4), false);
        FolderSearchDialog d(*b.cat, setupOf(b, true));
        d.setSearchText("title");
        d.search();
        QCOMPARE(column(d, 2), QStringList{"Reports"});
        QVERIFY(d.printEnabled());
        // reportText() follows the current page: here it gives the list of results, and after
        // showPage(FolderPage) the documents of the folder.
        const QString results = QString::fromStdString(d.reportText());
        QVERIFY(results.contains("<B>Folder Search results</B>"));
        QVERIFY(results.contains("<td>Reports title</td>"));

        d.selectResult(0);
        d.showPage(FolderPage);
        QCOMPARE(d.currentPage(), int(FolderPage));
        FolderSearchInfo* info = d.infoPage();
        QCOMPARE(info->documentCount(), 2); // the sibling Reports2 is not below Reports
        // Column 1 holds the file name, column 0 the sub-folder relative to the folder shown. The
        // folder's own document comes first, then sub.pdf with "2005".
        QCOMPARE(info->documentCell(0, 1), QString("own.pdf"));
        QCOMPARE(info->documentCell(1, 0), QString("2005"));
        QVERIFY(info->subFoldersColumnShown());
        QVERIFY(!info->extendedMetadataShown());
        const QString page = QString::fromStdString(d.reportText());
        QVERIFY(page.contains("<b>Documents in folder</b>"));
        QVERIFY(page.contains("1,234,567"));

        test::onNextDialog<InputMemoDialog>([](InputMemoDialog* memo) {
            QCOMPARE(memo->windowTitle(), QString(FolderSearchDialog::kReportCaption));
            memo->reject();
        });
        d.print();

        // Select after the documents were listed still returns the folder of the result row.
        d.selectFolder();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.chosenFolder()->folder, std::string("Reports"));
        QCOMPARE(d.chosenFolder()->parentFolders, std::string(""));
    }

    void exportWritesTheListAsListed()
    {
        Browser b;
        // The comma in this title makes the exporter put the field in quotes; the other title has
        // none and is written bare.
        addFolder(b, "", "Reports", "Annual, report");
        addFolder(b, "Reports", "2005", "Annual figures");
        FolderSearchDialog d(*b.cat, setupOf(b, true));
        d.setSearchText("annual");
        d.search();
        d.sortResults(2); // Folder ascending: 2005 first
        const QString file = b.temp.path() + "/found.csv";
        // The queued choice stands for the file the user would pick, so it must be in place before
        // exportResults() asks for one.
        prompts().queueChoice({file});
        d.exportResults();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n");
        QCOMPARE(lines.value(0), QString("Drive,Parent folders,Folder,Title,Date,Time"));
        QVERIFY(lines.value(1).startsWith("Docs,Reports,2005,Annual figures,"));
        QVERIFY(lines.value(2).startsWith("Docs,,Reports,\"Annual, report\","));
        // Header, two records and the empty piece after the closing CR LF make four.
        QCOMPARE(lines.size(), 4); // CR LF after the last record

        // An existing file is replaced only after Yes.
        prompts().queueChoice({file});
        prompts().queueAnswer(Answer::No);
        d.setSearchText("figures");
        d.search();
        // This search finds one folder, so an overwritten file would split into three pieces.
        // Still finding four below shows the answer No left the first export in place.
        d.exportResults();
        QVERIFY(prompts().askedTexts().contains("Overwrite existing file?"));
        QFile again(file);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(again.readAll()).split("\r\n").size(), 4);
    }

    void withoutSubFolderRowsTheColumnStaysHidden()
    {
        Browser b;
        addFolder(b, "", "Reports", "Reports title");
        addFolder(b, "Reports", "2005", "");
        b.addDocument("Reports", "2005", "sub.pdf", "Sub", 10, DateTime::date(2021, 5, 4), false);
        b.addDocument("", "Reports", "own.pdf", "Own", 10, DateTime::date(2021, 5, 4), false);
        FolderSearchDialog d(*b.cat, setupOf(b, true)); // ShowSubFolders is off
        d.setSearchText("title");
        d.search();
        d.selectResult(0);
        d.showPage(FolderPage);
        // Reports has one document of its own and one in 2005. With the setting off just its own
        // is listed, and a sub-folder column would have nothing to show.
        QCOMPARE(d.infoPage()->documentCount(), 1);
        QVERIFY(!d.infoPage()->subFoldersColumnShown());
    }

    void selectPositionsTheMainWindowOnTheFolder()
    {
        Browser b;
        addFolder(b, "", "Reports", "Annual report");
        addFolder(b, "Reports", "2005", "Annual figures");
        addFolder(b, "", "Misc", "Various");
        CatalogueBrowser& browser = b.open();
        // runFolderSearchDialog() blocks until the dialog closes, so the user's steps are
        // registered first and run once it is open.
        test::onNextDialog<FolderSearchDialog>([](FolderSearchDialog* d) {
            d->setSearchText("figures");
            d->search();
            d->selectResult(0);
            d->selectFolder();
        });
        QCOMPARE(runFolderSearchDialog(*b.window, *b.cat, browser, true), int(QDialog::Accepted));
        QVERIFY(browser.currentRecord());
        QCOMPARE(browser.currentRecord()->folder, std::string("2005"));
        QCOMPARE(browser.currentRecord()->parentFolders, std::string("Reports"));
        // Selecting has to move both the current record and the tree. No test step loaded the
        // nodes below the drive map, so the browser must have loaded them on the way to 2005.
        QStandardItem* node = browser.folderTree().selectedNode();
        QVERIFY(node);
        QCOMPARE(FolderTree::nodeKey(node).folder, std::string("2005"));

        // Close leaves the main window where it was.
        test::onNextDialog<FolderSearchDialog>([](FolderSearchDialog* d) { d->reject(); });
        QCOMPARE(runFolderSearchDialog(*b.window, *b.cat, browser, false), int(QDialog::Rejected));
        QCOMPARE(browser.currentRecord()->folder, std::string("2005"));
    }
};

// QTEST_MAIN supplies main() with an application object, which the widgets need. The class is
// declared in this .cpp, so its moc output has to be included after it, or the code behind
// Q_OBJECT would be missing at link time.
QTEST_MAIN(TestFolderSearchDialog)
#include "test_folder_search_dialog.moc"
