// The document search window: both modes, its two messages, the type's form as a criterion, the
// summary panel and the PDF view of the selected row, Edit, Send, Print, the row colours by folder,
// stopping a running search, and the main window's two commands.

#include "../population/pdf_maker.h"
#include "browser_fixture.h"
#include "dialog_driver.h"
#include "gui/catalogue_session.h"
#include "gui/date_search_dialog.h"
#include "gui/document_criteria_page.h"
#include "gui/document_result_model.h"
#include "gui/document_search_dialog.h"
#include "gui/document_summary_panel.h"
#include "gui/error_handler.h"
#include "gui/input_memo_dialog.h"
#include "gui/main_wiring.h"
#include "gui/size_range_dialog.h"
#include "util/system.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;
using test::lastError;
using test::onNextDialog;

Q_DECLARE_METATYPE(kiv::gui::DocumentSearchMode)

namespace {

// Documents of three folders: two reports in A, one in A\B\C (three levels deep) and a letter in D.
void addDocuments(Browser& b)
{
    for (const auto& [parent, folder, name, title, subject, size] :
         {std::tuple{"", "A", "a1.txt", "Annual report 2004", "Money", 8000},
          {"", "A", "a2.txt", "Quarterly report", "Sales", 6000},
          {"A\\B", "C", "c1.txt", "Board report", "Minutes", 12000},
          {"", "D", "d1.txt", "Letter to the board", "Post", 9000}}) {
        auto d = b.addDocument(parent, folder, name, title, size);
        d.subject = subject;
        b.cat->updateDocument(d);
    }
}

std::unique_ptr<DocumentSearchDialog> searchDialog(Browser& b, DocumentSearchMode mode, bool randomColors = true)
{
    DocumentSearchSetup setup;
    setup.mode = mode;
    setup.userId = "tester";
    setup.settings = b.settings;
    setup.settings.randomColors = randomColors;
    setup.settings.pdfViewer = true;
    CatalogueBrowser* browser = b.browser.get();
    setup.editor = [browser](const DocumentEditRequest& r) { return browser->openDocumentEditor(r); };
    auto dialog = std::make_unique<DocumentSearchDialog>(*b.cat, std::move(setup), b.window.get());
    dialog->seedColours(7);
    return dialog;
}

QStringList column(const DocumentSearchDialog& d, int col)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        out << d.cellText(r, col);
    }
    return out;
}

// Runs the dialog's search, shown as an error box when it fails; true when it ran.
bool searched(DocumentSearchDialog& d)
{
    return runGuarded([&] { d.runSearch(); });
}

// A document type whose form has a text field and a ticked check box.
void addContractType(Browser& b)
{
    catalogue::TypeConfigRecord t;
    t.typeName = "Contract";
    t.htmlForm = "<html><body><form>"
                 "<input type=\"text\" name=\"wyn:Client\" value=\"\">"
                 "<input type=\"checkbox\" name=\"wyn:Signed\" value=\"countersigned\" checked>"
                 "<input type=\"checkbox\" name=\"wyn:Draft\" value=\"draft\">"
                 "</form></body></html>";
    b.cat->insertTypeRecord(catalogue::TypeKind::Document, t);
}

} // namespace

class TestDocumentSearchDialog : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        prompts().setScripted(true);
        prompts().clearRecord();
    }
    void cleanup() { prompts().setScripted(false); }

    // Full-text mode: the words are found in any of the columns, the first row is selected at once and
    // its summary is shown; the criteria page is not offered.
    void fullTextFindsWordsAndSelectsTheFirstRow()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        QCOMPARE(d->windowTitle(), QString("Documents search"));
        QVERIFY(!d->printEnabled());
        d->searchBox()->setText("board");
        QVERIFY(searched(*d));
        // In key order: the root's folders before those below A.
        QCOMPARE(column(*d, ResultColName), (QStringList{"d1.txt", "c1.txt"}));
        QCOMPARE(column(*d, ResultColFolder), (QStringList{"D", "A/B/C"}));
        QVERIFY(d->resultsTabActive());
        QVERIFY(d->printEnabled());
        QVERIFY(d->positionedKey().has_value());
        QVERIFY((*d->positionedKey() == catalogue::DocumentKey{"Docs", "", "D", "d1.txt"}));
        QVERIFY(d->summaryPanel()->isVisibleTo(d.get()));
        QCOMPARE(d->summaryPanel()->subjectText(), QString("Post"));
        // A folder three levels deep: Parent folders A\B, Folder C.
        d->selectRow(1);
        QVERIFY((*d->positionedKey() == catalogue::DocumentKey{"Docs", "A\\B", "C", "c1.txt"}));
        QCOMPARE(d->summaryPanel()->subjectText(), QString("Minutes"));
        // Typing again empties the list.
        d->searchBox()->setText("boar");
        QCOMPARE(d->rowCount(), 0);
        QVERIFY(!d->printEnabled());
    }

    // Metadata mode: the filled criteria joined by AND, a size criterion typed by hand; no row is
    // selected afterwards.
    void metadataCriteriaSelectTheirDocuments()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::Metadata);
        QVERIFY(!d->resultsTabShown());
        d->criteriaPage()->titleEdit()->setText("report");
        d->criteriaPage()->fileSizeEdit()->setText("<=8000");
        QVERIFY(searched(*d));
        QCOMPARE(column(*d, ResultColName), (QStringList{"a1.txt", "a2.txt"}));
        QCOMPARE(column(*d, ResultColSize), (QStringList{"8000", "6000"}));
        QVERIFY(d->resultsTabShown());
        QVERIFY(d->resultsTabActive());
        QVERIFY(!d->positionedKey().has_value());
        QVERIFY(!d->summaryPanel()->isVisibleTo(d.get()));
        QVERIFY(!d->editEnabled());
        d->selectRow(1);
        QCOMPARE(d->summaryPanel()->subjectText(), QString("Sales"));
        QVERIFY(d->editEnabled());
    }

    // The date and size buttons put their dialog's criterion into the field; Cancel leaves it, an
    // empty size criterion clears it. The date field takes no typing.
    void dateAndSizeButtonsFillTheirFields()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::Metadata);
        DocumentCriteriaPage* page = d->criteriaPage();
        QVERIFY(page->fileDateEdit()->isReadOnly());
        onNextDialog<DateSearchDialog>([](DateSearchDialog* dialog) {
            dialog->chooseOption(search::DateOption::SpecifiedDates);
            dialog->fromEdit()->setDate(QDate(2021, 5, 1));
            dialog->toEdit()->setDate(QDate(2021, 5, 31));
            dialog->accept();
        });
        QVERIFY(runGuarded([&] { page->chooseDate(); }));
        QCOMPARE(page->fileDateEdit()->text(), QString(">='2021-05-01',<='2021-05-31'"));
        onNextDialog<DateSearchDialog>([](DateSearchDialog* dialog) { dialog->reject(); });
        QVERIFY(runGuarded([&] { page->chooseDate(); }));
        QCOMPARE(page->fileDateEdit()->text(), QString(">='2021-05-01',<='2021-05-31'"));

        onNextDialog<SizeRangeDialog>([](SizeRangeDialog* dialog) {
            dialog->chooseOption(search::SizeOption::LessThan100KB);
            dialog->accept();
        });
        QVERIFY(runGuarded([&] { page->chooseSize(); }));
        QCOMPARE(page->fileSizeEdit()->text(), QString("<=102400"));
        QVERIFY(searched(*d));
        QCOMPARE(d->rowCount(), 4); // every document is of 4 May 2021 and smaller than 100 KB
        onNextDialog<SizeRangeDialog>([](SizeRangeDialog* dialog) { dialog->accept(); });
        QVERIFY(runGuarded([&] { page->chooseSize(); }));
        QCOMPARE(page->fileSizeEdit()->text(), QString());
    }

    void emptyCriteriaAndEmptyResultsAreTold_data()
    {
        QTest::addColumn<DocumentSearchMode>("mode");
        QTest::addColumn<QString>("words");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("message");
        QTest::newRow("metadata, nothing filled")
            << DocumentSearchMode::Metadata << "" << false << "No search condition specified";
        QTest::newRow("metadata, nothing found")
            << DocumentSearchMode::Metadata << "absent" << true << "No results returned";
        QTest::newRow("full text, nothing found")
            << DocumentSearchMode::FullText << "absent" << true << "No results returned";
    }
    void emptyCriteriaAndEmptyResultsAreTold()
    {
        QFETCH(DocumentSearchMode, mode);
        QFETCH(QString, words);
        QFETCH(bool, runs);
        QFETCH(QString, message);
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, mode);
        if (mode == DocumentSearchMode::FullText) {
            d->searchBox()->setText(words);
        } else {
            d->criteriaPage()->titleEdit()->setText(words);
        }
        QCOMPARE(searched(*d), runs);
        QVERIFY(prompts().askedTexts().contains(message));
        QCOMPARE(d->rowCount(), 0);
        QVERIFY(!d->printEnabled());
        // Metadata mode keeps its criteria page in front and no "Results" tab.
        QCOMPARE(d->resultsTabShown(), mode == DocumentSearchMode::FullText);
    }

    // The type's form is shown when the type is chosen, and its values are a word criterion on the
    // packet: a ticked check box counts with its value, an unticked one not at all.
    void aTickedBoxOfTheTypeFormSearchesForItsValue()
    {
        Browser b;
        addContractType(b);
        for (const auto& [name, xmp] : {std::pair{"signed.txt", "<x><Signed>countersigned</Signed></x>"},
                                        {"plain.txt", "<x><Signed>True</Signed></x>"}}) {
            auto rec = b.addDocument("", "K", name, "Contract");
            rec.documentType = "Contract";
            rec.xmpData = xmp;
            b.cat->updateDocument(rec);
        }
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::Metadata);
        DocumentCriteriaPage* page = d->criteriaPage();
        QVERIFY(!page->formShown());
        page->chooseDocumentType("Contract");
        QVERIFY(page->formShown());
        search::DocumentCriteria c;
        QVERIFY(runGuarded([&] { c = page->criteria(); }));
        QCOMPARE(c.formLines, (metadata::FormData{"wyn:Client=", "wyn:Signed=countersigned"}));
        QVERIFY(searched(*d));
        QCOMPARE(column(*d, ResultColName), QStringList{"signed.txt"});
        // Another type without a form hides it, and its values count no more.
        page->chooseDocumentType("");
        QVERIFY(!page->formShown());
    }

    // Edit opens the editor on the selected row's document without a settings copy; the row and the
    // summary panel show the saved record afterwards.
    void editShowsTheSavedRecordAfterwards()
    {
        Browser b;
        addDocuments(b);
        b.open();
        std::vector<DocumentEditRequest> requests;
        b.browser->setDocumentEditor([&](const DocumentEditRequest& r) {
            requests.push_back(r);
            auto rec = b.cat->findDocument(r.key);
            rec->title = "Edited title";
            rec->subject = "Edited subject";
            b.cat->updateDocument(*rec);
            return true;
        });
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        d->selectRow(1);
        QVERIFY(runGuarded([&] { d->editCurrent(); }));
        QCOMPARE(requests.size(), size_t(1));
        QVERIFY((requests[0].key == catalogue::DocumentKey{"Docs", "", "A", "a2.txt"}));
        QCOMPARE(requests[0].rootPath, b.root);
        QCOMPARE(requests[0].userId, std::string("tester"));
        QVERIFY(!requests[0].settings.pdfViewer);
        QCOMPARE(d->cellText(1, ResultColTitle), QString("Edited title"));
        QCOMPARE(d->summaryPanel()->subjectText(), QString("Edited subject"));
    }

    // Rows of one folder share a colour, the next folder draws a new one; RandomColors off keeps the
    // list's own colours.
    void rowColoursFollowTheFolders_data()
    {
        QTest::addColumn<bool>("randomColors");
        QTest::newRow("random colours") << true;
        QTest::newRow("plain") << false;
    }
    void rowColoursFollowTheFolders()
    {
        QFETCH(bool, randomColors);
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText, randomColors);
        d->setBatchSizes({1, 2}); // the groups carry on across batches
        d->searchBox()->setText("report board");
        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        QCOMPARE(column(*d, ResultColName), (QStringList{"a1.txt", "a2.txt", "c1.txt"}));
        const QColor a1 = d->rowBackground(0);
        QCOMPARE(a1.isValid(), randomColors);
        QCOMPARE(d->rowBackground(1), a1);
        if (randomColors) {
            QVERIFY(d->rowBackground(2).isValid());
            QVERIFY(d->rowBackground(2) != a1);
        } else {
            QVERIFY(!d->rowBackground(2).isValid());
        }
    }

    // A running search shows its first rows and stops at Stop: the rows found so far stay listed.
    void stopEndsARunningSearch()
    {
        Browser b;
        for (int i = 0; i < 40; ++i) {
            b.addDocument("", "F" + std::to_string(i / 10), "doc" + std::to_string(i) + ".txt", "common words", 100,
                          DateTime::date(2021, 5, 4), false);
        }
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->setBatchSizes({3, 5});
        std::vector<int> seen;
        size_t stopAt = 2; // Stop after this many batches; 0: never
        connect(d.get(), &DocumentSearchDialog::batchShown, this, [&](int rows) {
            seen.push_back(rows);
            QVERIFY(d->isSearching());
            if (seen.size() == stopAt) {
                d->stopSearch();
            }
        });
        d->searchBox()->setText("common");
        QVERIFY(searched(*d));
        QCOMPARE(seen, (std::vector<int>{3, 8}));
        QCOMPARE(d->rowCount(), 8);
        QVERIFY(d->lastSearchStopped());
        QVERIFY(!d->isSearching());
        QVERIFY(d->printEnabled());
        // The next search runs to its end.
        stopAt = 0;
        d->searchBox()->setText("words");
        QVERIFY(searched(*d));
        QCOMPARE(d->rowCount(), 40);
        QVERIFY(!d->lastSearchStopped());
    }

    // Header clicks sort: "Size" by number, then descending on a second click; "Name" by text.
    void headerClicksSortByNumberAndText()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->searchBox()->setText("report board");
        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        d->sortByColumn(ResultColSize);
        QCOMPARE(column(*d, ResultColSize), (QStringList{"6000", "8000", "12000"}));
        d->sortByColumn(ResultColSize);
        QCOMPARE(column(*d, ResultColSize), (QStringList{"12000", "8000", "6000"}));
        d->sortByColumn(ResultColName);
        QCOMPARE(column(*d, ResultColName), (QStringList{"a1.txt", "a2.txt", "c1.txt"}));
    }

    // Closing the window while a search runs ends the search at once.
    void closingStopsARunningSearch()
    {
        Browser b;
        for (int i = 0; i < 20; ++i) {
            b.addDocument("", "F", "doc" + std::to_string(i) + ".txt", "common", 100, DateTime::date(2021, 5, 4),
                          false);
        }
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->setBatchSizes({2, 2});
        connect(d.get(), &DocumentSearchDialog::batchShown, d.get(), &QDialog::reject);
        d->searchBox()->setText("common");
        QVERIFY(searched(*d));
        QCOMPARE(d->rowCount(), 2);
        QVERIFY(d->lastSearchStopped());
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    // A PDF row shows the "PDF view " tab (PdfViewer on), which loads the file when shown.
    void aPdfRowIsShownInThePdfTab()
    {
        Browser b;
        b.addDocument("", "A", "a.pdf", "Scanned report", 100, DateTime::date(2021, 5, 4), false);
        b.addDocument("", "A", "b.txt", "Typed report");
        pdf_builder::PdfSpec spec;
        spec.pages = 3;
        pdf_builder::makePdf(b.dirOf("", "A") + "/a.pdf", spec);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        QVERIFY(d->pdfTabShown());
        QVERIFY(d->loadedPdf().isEmpty()); // loaded when its page is shown
        d->showPdfTab();
        QCOMPARE(d->loadedPdf(), QString::fromStdString(b.dirOf("", "A") + "/a.pdf"));
        QCOMPARE(d->pdfPageCount(), 3);
        d->selectRow(1);
        QVERIFY(!d->pdfTabShown());
    }

    // Print: the rows in list order, a "Path: " row for each new folder.
    void printReportsTheRowsByFolder()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        QString title;
        QString text;
        onNextDialog<InputMemoDialog>([&](InputMemoDialog* m) {
            title = m->windowTitle();
            text = m->sourceText();
            m->reject();
        });
        QVERIFY(runGuarded([&] { d->print(); }));
        QCOMPARE(title, QString("Folder report"));
        QVERIFY(text.contains("<b>Document fulltext search result for \"report\"</b><br>"));
        const QStringList order = {"Path: Docs/A</b>", "a1.txt", "a2.txt", "Path: Docs/A/B/C</b>", "c1.txt"};
        QCOMPARE(test::missingInOrder(text, order), QString());
        QCOMPARE(text.count("Path: "), qsizetype(2));
    }

    // Export writes the rows in list order under their headers as CSV; an existing file is kept when
    // the overwrite question is answered No.
    void exportWritesTheListAsCsv()
    {
        Browser b;
        addDocuments(b);
        b.open();
        auto d = searchDialog(b, DocumentSearchMode::FullText);
        QVERIFY(!d->exportEnabled());
        d->searchBox()->setText("board");
        QVERIFY(searched(*d));
        QVERIFY(d->exportEnabled());
        const QString file = b.temp.path() + "/found.csv";
        prompts().queueChoice({file});
        QVERIFY(runGuarded([&] { d->exportList(); }));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QString date = d->cellText(0, ResultColFileDate);
        const QString time = d->cellText(0, ResultColTime);
        QCOMPARE(QString::fromUtf8(written.readAll()), "Drive,Folder,Name,Title,File date,Time,Size\r\n"
                                                       "Docs,D,d1.txt,Letter to the board," +
                                                           date + "," + time +
                                                           ",9000\r\n"
                                                           "Docs,A/B/C,c1.txt,Board report," +
                                                           date + "," + time + ",12000\r\n");
        written.close();

        d->searchBox()->setText("report");
        QVERIFY(searched(*d));
        prompts().queueChoice({file});
        prompts().queueAnswer(Answer::No);
        QVERIFY(runGuarded([&] { d->exportList(); }));
        QVERIFY(prompts().askedTexts().contains("Overwrite existing file?"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll().contains("d1.txt"));
    }

    // The menu commands open the window in their mode; Send > Any folder copies the selected file of
    // a folder three levels deep through the window's file list.
    void menuCommandsOpenTheirModeAndSendCopiesTheFile()
    {
        QTemporaryDir temp;
        const std::string root = temp.path().toStdString() + "/root";
        const std::string target = temp.path().toStdString() + "/target";
        std::filesystem::create_directories(root + "/A/B/C");
        std::filesystem::create_directories(target);
        std::ofstream(root + "/A/B/C/deep.txt") << "deep";
        CatalogueSession session(test::memoryCatalogue(sys::getLoginUser("tester")));
        session.catalogue().insertDriveMap({"Docs", root, ""});
        catalogue::DocumentRecord rec;
        rec.driveMap = "Docs";
        rec.parentFolders = "A\\B";
        rec.folder = "C";
        rec.fileName = "deep.txt";
        rec.title = "Deep report";
        session.catalogue().insertDocument(rec);
        MainPresenter presenter(session);
        MainWindow window(presenter);
        CatalogueBrowser browser(window, session.catalogue(), presenter.settings());
        wireMainWindow({window, session, browser});
        QVERIFY(presenter.activate());

        bool criteriaShown = true;
        onNextDialog<DocumentSearchDialog>([&](DocumentSearchDialog* d) {
            criteriaShown = d->criteriaPage()->isVisibleTo(d);
            d->searchBox()->setText("deep");
            QVERIFY(searched(*d));
            prompts().queueChoice({QString::fromStdString(target)});
            QVERIFY(runGuarded([&] { d->sendToFolder(); }));
            d->reject();
        });
        window.runCommand("DocFullTextSearch");
        QVERIFY(!criteriaShown);
        QVERIFY(std::filesystem::exists(target + "/deep.txt"));
        QCOMPARE(presenter.state().fileList.size(), size_t(1));

        bool metadataPage = false;
        onNextDialog<DocumentSearchDialog>([&](DocumentSearchDialog* d) {
            metadataPage = !d->resultsTabShown() && d->criteriaPage()->isVisibleTo(d);
            d->reject();
        });
        window.runCommand("DocMetadataSearch");
        QVERIFY(metadataPage);
    }
};

QTEST_MAIN(TestDocumentSearchDialog)
#include "test_document_search_dialog.moc"
