// The document list: rows of the folder and its sub-folders, group colours, sorting by kind, column
// switches, in-place rename and retitle, the quick filter strip, type-ahead and "Edit".

#include "browser_fixture.h"
#include "dialog_driver.h"
#include "gui/document_list.h"
#include "gui/folder_tree.h"
#include "gui/quick_filter.h"
#include "gui/quick_filter_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItem>
#include <QToolButton>
#include <QTreeView>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;
using test::lastError;

namespace {

void selectFolder(Browser& b, const catalogue::FolderKey& key)
{
    b.browser->gotoFolder(key);
}

// The view's column of captions in view order.
QStringList column(DocumentList& list, int col)
{
    QStringList out;
    for (int r = 0; r < list.proxy().rowCount(); ++r) {
        out << list.proxy().index(r, col).data().toString();
    }
    return out;
}

// Reports with documents of its own and of two sub-folders; Reports2 beside it.
void addReports(Browser& b)
{
    b.addFolder("", "");
    b.addFolder("", "Reports");
    b.addFolder("Reports", "2023");
    b.addFolder("Reports", "Été");
    b.addFolder("", "Reports2");
    b.addDocument("", "Reports", "Annual.pdf", "Annual report", 1500, DateTime{2021, 5, 4, 10, 30, 0, 0});
    b.addDocument("", "Reports", "budget.PDF", "The annual budget", 999, DateTime{2021, 5, 5, 8, 0, 0, 0});
    b.addDocument("Reports", "2023", "q1.txt", "First quarter", 20, DateTime{2023, 3, 31, 17, 0, 0, 0});
    b.addDocument("Reports", "2023", "q2.txt", "Second quarter", 3, DateTime{2023, 6, 30, 9, 15, 0, 0});
    b.addDocument("Reports", "Été", "plage.jpg", "Beach", 200000, DateTime{2022, 8, 1, 12, 0, 0, 0});
    b.addDocument("", "Reports2", "other.pdf", "Not below Reports", 10, DateTime{2020, 1, 1, 0, 0, 0, 0});
}

} // namespace

class TestDocumentList : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { Locale::setSystem(Locale::iso()); }
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void filesInSubFoldersTakeOnlyFoldersBelow()
    {
        Browser b;
        addReports(b);
        b.open();
        DocumentList& list = b.browser->documentList();
        list.seedColours(7);
        selectFolder(b, {"Docs", "", "Reports"});
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF"}));
        QVERIFY(!list.isColumnShown(ColSubFolders));

        // "Files in sub-folders": the sibling Reports2 contributes nothing; "Été" sorts after "zzz".
        auto* box = b.window->findChild<QCheckBox*>("ShowSubFoldersCheck");
        box->click();
        QVERIFY(b.settings.showSubFolders);
        QVERIFY(box->isChecked());
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF", "q1.txt", "q2.txt", "plage.jpg"}));
        QCOMPARE(column(list, ColSubFolders), QStringList({"", "", "2023", "2023", "Été"}));
        QVERIFY(list.isColumnShown(ColSubFolders));
        // Each row addresses its own folder.
        QVERIFY((list.documentKey(2) == catalogue::DocumentKey{"Docs", "Reports", "2023", "q1.txt"}));
        QCOMPARE(list.filePath(4), b.root + "/Reports/Été/plage.jpg");

        // Group colours: none for the folder's own rows, one per sub-folder.
        auto background = [&](int row) { return list.proxy().index(row, ColFileName).data(Qt::BackgroundRole); };
        QVERIFY(!background(0).isValid());
        QVERIFY(background(2).isValid());
        QCOMPARE(background(2), background(3));
        QVERIFY(background(3) != background(4));
        // Lightened by BrightnessFactor (6): every channel at least 6/10 of the way to white.
        const QColor c = background(2).value<QColor>();
        QVERIFY(c.red() >= 153 && c.green() >= 153 && c.blue() >= 153);

        // RandomColors off: default colours everywhere.
        b.settings.randomColors = false;
        list.applySettings();
        QVERIFY(!background(2).isValid());

        // The drive map's root lists every document of the drive map but its own.
        selectFolder(b, {"Docs", "", ""});
        QCOMPARE(column(list, ColSubFolders),
                 QStringList({"Reports", "Reports", "Reports2", "Reports/2023", "Reports/2023", "Reports/Été"}));

        // A folder without documents, sub-folders off: empty, column 0 hidden.
        box->click();
        QVERIFY(!b.settings.showSubFolders);
        b.addFolder("", "Empty");
        selectFolder(b, {"Docs", "", "Empty"});
        QCOMPARE(list.proxy().rowCount(), 0);
        QVERIFY(!list.isColumnShown(ColSubFolders));
    }

    void headerClicksSortByKind()
    {
        Browser b;
        addReports(b);
        b.settings.showSubFolders = true;
        b.open();
        DocumentList& list = b.browser->documentList();
        selectFolder(b, {"Docs", "", "Reports"});

        list.sortByColumn(ColSize); // numbers, not texts: 3 < 20 < 999
        QCOMPARE(column(list, ColSize), QStringList({"3", "20", "999", "1500", "200000"}));
        list.sortByColumn(ColSize); // a second click turns it round
        QCOMPARE(column(list, ColSize), QStringList({"200000", "1500", "999", "20", "3"}));
        QCOMPARE(b.window->docTree()->header()->sortIndicatorOrder(), Qt::DescendingOrder);

        list.sortByColumn(ColTime); // time of day, whatever the date
        QCOMPARE(column(list, ColFileName), QStringList({"budget.PDF", "q2.txt", "Annual.pdf", "plage.jpg", "q1.txt"}));
        list.sortByColumn(ColFileDate);
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF", "plage.jpg", "q1.txt", "q2.txt"}));
        list.sortByColumn(ColFileName); // text, letter case ignored
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF", "plage.jpg", "q1.txt", "q2.txt"}));
        list.sortByColumn(ColSize); // Size remembers it was descending: now ascending
        QCOMPARE(column(list, ColSize).first(), QString("3"));

        // A refill forgets the sorting.
        selectFolder(b, {"Docs", "", "Reports"});
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF", "q1.txt", "q2.txt", "plage.jpg"}));
        QCOMPARE(b.window->docTree()->header()->sortIndicatorSection(), -1);
    }

    void columnSwitchesChangeTheSettings()
    {
        Browser b;
        addReports(b);
        b.settings.docTypeShow = false;
        b.settings.statusShow = true;
        b.open();
        DocumentList& list = b.browser->documentList();
        QVERIFY(!list.isColumnShown(ColDocType));
        QVERIFY(list.isColumnShown(ColStatus));
        QVERIFY(list.switchAction(ColStatus)->isChecked());
        QVERIFY(list.switchAction(-1)->isChecked()); // sticky header sections

        auto* field = b.window->findChild<QComboBox*>("FilterField");
        field->setCurrentIndex(field->findText("Title"));
        list.switchAction(ColTitle)->trigger();
        QVERIFY(!b.settings.titleShow);
        QVERIFY(!list.isColumnShown(ColTitle));
        QVERIFY(!list.switchAction(ColTitle)->isChecked());
        // RefreshFilterFields: Title is no longer offered and no field stays chosen.
        QCOMPARE(field->findText("Title"), -1);
        QCOMPARE(field->currentText(), QString());
        list.switchAction(ColDocType)->trigger();
        QVERIFY(b.settings.docTypeShow);
        QVERIFY(list.isColumnShown(ColDocType));
        QVERIFY(field->findText("Doc type") > 0);

        list.switchAction(-1)->trigger();
        QVERIFY(!b.settings.stickyHeaders);
        list.switchAction(ColSubFolders)->trigger();
        QVERIFY(!b.settings.subFoldersColumn);
    }

    void renameAndRetitleInPlace()
    {
        Browser b;
        addReports(b);
        b.open();
        DocumentList& list = b.browser->documentList();
        selectFolder(b, {"Docs", "", "Reports"});
        const QModelIndex name = list.proxy().index(0, ColFileName);
        QVERIFY(list.proxy().flags(name) & Qt::ItemIsEditable);
        QVERIFY(!(list.proxy().flags(list.proxy().index(0, ColSize)) & Qt::ItemIsEditable));

        // To a name that exists, also in another letter case: refused, nothing changes.
        for (const char* taken : {"budget.PDF", "BUDGET.pdf"}) {
            prompts().clearRecord();
            QVERIFY(!list.proxy().setData(name, QString(taken)));
            QCOMPARE(lastError(), QString("File exists"));
            // The box says which file: the name asked for, in the folder's directory.
            QCOMPARE(prompts().record().back().detail, QString::fromStdString(b.root + "/Reports/") + taken);
            QCOMPARE(name.data().toString(), QString("Annual.pdf"));
            QVERIFY(std::filesystem::exists(b.root + "/Reports/Annual.pdf"));
            QVERIFY(b.cat->findDocument({"Docs", "", "Reports", "Annual.pdf"}));
        }
        // Not a plain name.
        prompts().clearRecord();
        QVERIFY(!list.proxy().setData(name, QString("../escape.pdf")));
        QVERIFY(!lastError().isEmpty());
        QVERIFY(std::filesystem::exists(b.root + "/Reports/Annual.pdf"));

        // A new name: the file and its record follow.
        prompts().clearRecord();
        QVERIFY(list.proxy().setData(name, QString("Annual 2021.pdf")));
        QCOMPARE(lastError(), QString());
        QCOMPARE(name.data().toString(), QString("Annual 2021.pdf"));
        QVERIFY(std::filesystem::exists(b.root + "/Reports/Annual 2021.pdf"));
        QVERIFY(!std::filesystem::exists(b.root + "/Reports/Annual.pdf"));
        QVERIFY(b.cat->findDocument({"Docs", "", "Reports", "Annual 2021.pdf"}));
        QVERIFY(!b.cat->findDocument({"Docs", "", "Reports", "Annual.pdf"}));

        // The title goes to the record.
        QVERIFY(list.proxy().setData(list.proxy().index(1, ColTitle), QString("Budget 2021")));
        QCOMPARE(b.cat->findDocument({"Docs", "", "Reports", "budget.PDF"})->title, std::string("Budget 2021"));
    }

    void quickFilterStrip()
    {
        Browser b;
        addReports(b);
        b.settings.showSubFolders = true;
        b.open();
        DocumentList& list = b.browser->documentList();
        selectFolder(b, {"Docs", "", "Reports"});
        QuickFilterBar* bar = list.filterBar();
        QVERIFY(bar);
        QCOMPARE(bar->fieldBox()->itemText(0), QString());
        QCOMPARE(bar->fieldBox()->itemText(bar->fieldBox()->count() - 1), QString("Extension"));
        QVERIFY(bar->fieldBox()->findText("Sub-folders") > 0);

        // Pressing Filter without a value: the message, and the button comes back up.
        bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText("Title"));
        QCOMPARE(bar->condition(), QString("Contains"));
        QVERIFY(bar->valueBox()->isEnabled());
        prompts().clearRecord();
        QVERIFY(!bar->setFilterDown(true));
        QCOMPARE(lastError(), QString(quickfilter::kNoValue));
        QVERIFY(!bar->filterButton()->isChecked());

        bar->conditionBox()->setCurrentIndex(bar->conditionBox()->findText("Starts with"));
        bar->valueBox()->setText("annual");
        QVERIFY(bar->setFilterDown(true));
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf"}));
        // The value changes while the button is down: filtered again at once.
        bar->valueBox()->setText("q");
        QCOMPARE(column(list, ColFileName), QStringList());
        bar->valueBox()->setText("f");
        QCOMPARE(column(list, ColFileName), QStringList({"q1.txt"}));
        // Released: every row again.
        bar->setFilterDown(false);
        QCOMPARE(list.proxy().rowCount(), 5);

        // Size with a thousands separator.
        bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText("Size"));
        QCOMPARE(bar->valueButton()->text(), QString("Calc"));
        QVERIFY(bar->valueButton()->isVisibleTo(b.window.get()));
        bar->valueBox()->setText("1,000");
        prompts().clearRecord();
        QVERIFY(!bar->setFilterDown(true));
        QCOMPARE(lastError(), QString(quickfilter::kNotInteger));
        bar->valueBox()->setText("1000");
        QVERIFY(bar->setFilterDown(true));
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "plage.jpg"}));

        // Extension: the condition is the filter; no value box.
        bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText("Extension"));
        QVERIFY(!bar->filterButton()->isChecked());
        QCOMPARE(list.proxy().rowCount(), 5);
        QVERIFY(bar->conditionBox()->isEditable());
        QVERIFY(!bar->valueBox()->isVisibleTo(b.window.get()));
        QCOMPARE(bar->conditionBox()->count(), 4); // "", .jpg, .pdf, .txt
        bar->conditionBox()->setCurrentIndex(bar->conditionBox()->findText(".pdf"));
        QCOMPARE(column(list, ColFileName), QStringList({"Annual.pdf", "budget.PDF"}));
        bar->conditionBox()->setCurrentIndex(0);
        QCOMPARE(list.proxy().rowCount(), 5);

        // A refill releases the filter.
        bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText("File name"));
        bar->valueBox()->setText("q");
        QVERIFY(bar->setFilterDown(true));
        QCOMPARE(list.proxy().rowCount(), 2);
        selectFolder(b, {"Docs", "", "Reports"});
        QVERIFY(!bar->filterButton()->isChecked());
        QCOMPARE(list.proxy().rowCount(), 5);
    }

    void typeAheadAndSelection()
    {
        Browser b;
        addReports(b);
        b.settings.showSubFolders = true;
        b.open();
        selectFolder(b, {"Docs", "", "Reports"});
        QTreeView* view = b.window->docTree();
        QVERIFY(!b.presenter.isEnabled("EditDocProp"));
        QTest::keyClicks(view, "bu");
        QCOMPARE(view->currentIndex().siblingAtColumn(ColFileName).data().toString(), QString("budget.PDF"));
        QCOMPARE(b.presenter.state().selectedDocuments, 1);
        QVERIFY(b.presenter.isEnabled("EditDocProp"));
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(view, "q");
        QCOMPARE(view->currentIndex().siblingAtColumn(ColFileName).data().toString(), QString("q1.txt"));
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        QTest::keyClicks(view, "q"); // the same letter again moves on to the next match
        QCOMPARE(view->currentIndex().siblingAtColumn(ColFileName).data().toString(), QString("q2.txt"));
    }

    void editDocPropRefreshesTheRow()
    {
        Browser b;
        addReports(b);
        b.settings.showSubFolders = true;
        b.open();
        DocumentList& list = b.browser->documentList();
        selectFolder(b, {"Docs", "", "Reports"});
        std::vector<DocumentEditRequest> requests;
        bool ok = false;
        b.browser->setDocumentEditor([&](const DocumentEditRequest& r) {
            requests.push_back(r);
            auto rec = b.cat->findDocument(r.key);
            rec->title = "Edited title";
            rec->documentType = "Report";
            b.cat->updateDocument(*rec);
            return ok;
        });
        list.selectRow(3); // q2.txt in Reports\2023
        QVERIFY(b.presenter.execute("EditDocProp"));
        QCOMPARE(requests.size(), size_t(1));
        QVERIFY((requests[0].key == catalogue::DocumentKey{"Docs", "Reports", "2023", "q2.txt"}));
        QCOMPARE(requests[0].rootPath, b.root);
        QCOMPARE(requests[0].userId, std::string("tester"));
        // Cancelled: the row keeps what it showed.
        QCOMPARE(list.proxy().index(3, ColTitle).data().toString(), QString("Second quarter"));
        ok = true;
        QVERIFY(b.presenter.execute("EditDocProp"));
        QCOMPARE(list.proxy().index(3, ColTitle).data().toString(), QString("Edited title"));
        QCOMPARE(list.proxy().index(3, ColDocType).data().toString(), QString("Report"));
    }
};

QTEST_MAIN(TestDocumentList)
#include "test_document_list.moc"
