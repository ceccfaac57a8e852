// The document list and its quick filter as the user meets them: the window fits a small screen, the
// list keeps its sort through filtering, a half-typed value never opens a box, the strip does not
// rearrange itself when the field changes, and each folder's list starts at its top.

#include "browser_fixture.h"
#include "gui/document_list.h"
#include "gui/first_start_page.h"
#include "gui/quick_filter_bar.h"
#include "gui/text_width.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>
#include <cmath>

using namespace kiv;
using namespace kiv::gui;
using fixture::Browser;

namespace {

// The contrast ratio of two colours (1 to 21), as accessibility guidelines measure it.
double contrast(const QColor& a, const QColor& b)
{
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Four documents of one folder whose times of day run against their names.
void addDocs(Browser& b)
{
    b.addFolder("", "");
    b.addFolder("", "Box");
    b.addDocument("", "Box", "a.pdf", "One", 10, DateTime{2021, 1, 1, 18, 0, 0, 0});
    b.addDocument("", "Box", "b.txt", "Two", 20, DateTime{2021, 1, 2, 9, 0, 0, 0});
    b.addDocument("", "Box", "c.pdf", "Three", 30, DateTime{2021, 1, 3, 12, 0, 0, 0});
    b.addDocument("", "Box", "d.txt", "Four", 40, DateTime{2021, 1, 4, 7, 0, 0, 0});
}

QStringList names(DocumentList& list)
{
    QStringList out;
    for (int r = 0; r < list.proxy().rowCount(); ++r) {
        out << list.proxy().index(r, ColFileName).data().toString();
    }
    return out;
}

// Opens the window on the documents of addDocs, showing the folder Box; returns its quick filter.
QuickFilterBar* openBox(Browser& b)
{
    addDocs(b);
    b.open();
    b.browser->gotoFolder({"Docs", "", "Box"});
    return b.browser->documentList().filterBar();
}

void chooseField(QuickFilterBar* bar, const QString& field)
{
    bar->fieldBox()->setCurrentIndex(bar->fieldBox()->findText(field));
}

} // namespace

class TestListUsability : public QObject
{
    Q_OBJECT

  private slots:
    void initTestCase() { Locale::setSystem(Locale::iso()); }
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void sortSurvivesFiltering_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("value");
        QTest::newRow("file name") << "File name"
                                   << "Contains"
                                   << "t";
        QTest::newRow("extension") << "Extension"
                                   << ".txt"
                                   << "";
    }

    void sortSurvivesFiltering()
    {
        QFETCH(QString, field);
        QFETCH(QString, condition);
        QFETCH(QString, value);
        Browser b;
        QuickFilterBar* bar = openBox(b);
        DocumentList& list = b.browser->documentList();
        list.sortByColumn(ColTime);
        const QStringList byTime{"d.txt", "b.txt", "c.pdf", "a.pdf"};
        QCOMPARE(names(list), byTime);

        chooseField(bar, field);
        bar->conditionBox()->setCurrentIndex(bar->conditionBox()->findText(condition));
        if (!value.isEmpty()) {
            bar->valueBox()->setText(value);
            QVERIFY(bar->setFilterDown(true));
        }
        QCOMPARE(names(list), QStringList({"d.txt", "b.txt"}));
        QCOMPARE(b.window->statusPanel(0)->text().trimmed(), QString("2 of 4 shown"));

        // Released: every row again, in the order the user chose, and the header still says so.
        if (value.isEmpty()) {
            bar->conditionBox()->setCurrentIndex(0);
        } else {
            bar->setFilterDown(false);
        }
        QCOMPARE(names(list), byTime);
        QCOMPARE(b.window->statusPanel(0)->text().trimmed(), QString("4 documents"));
        QCOMPARE(b.window->docTree()->header()->sortIndicatorSection(), int(ColTime));
        QCOMPARE(b.window->docTree()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    }

    void halfTypedDateOpensNoBox()
    {
        Browser b;
        QuickFilterBar* bar = openBox(b);
        DocumentList& list = b.browser->documentList();
        chooseField(bar, "File date");
        bar->conditionBox()->setCurrentIndex(bar->conditionBox()->findText("later than"));
        bar->valueBox()->setText("2021-01-02");
        QVERIFY(bar->setFilterDown(true));
        QCOMPARE(names(list), QStringList({"c.pdf", "d.txt"}));

        // Typing a new date key by key: no box at any key, the button stays down, every key lands in
        // the box and the last readable filter holds until the new date reads.
        prompts().clearRecord();
        bar->valueBox()->clear();
        bar->valueBox()->setFocus();
        QTest::keyClicks(bar->valueBox(), "2021-01-01");
        QCOMPARE(bar->valueBox()->text(), QString("2021-01-01"));
        QVERIFY(prompts().record().empty());
        QVERIFY(bar->filterButton()->isChecked());
        QCOMPARE(names(list), QStringList({"b.txt", "c.pdf", "d.txt"}));
        QVERIFY(bar->problem().isEmpty());

        // A value that does not read says so beside the box.
        QTest::keyClicks(bar->valueBox(), "y");
        QVERIFY(prompts().record().empty());
        QVERIFY(bar->problem().contains("not a valid date"));
        QCOMPARE(names(list), QStringList({"b.txt", "c.pdf", "d.txt"}));
        QTest::keyClick(bar->valueBox(), Qt::Key_Backspace);
        QVERIFY(bar->problem().isEmpty());
    }

    void windowFitsA1024By768Screen()
    {
        Browser b;
        addDocs(b);
        b.settings.showSubFolders = true;
        b.open();
        b.browser->gotoFolder({"Docs", "", "Box"});
        b.window->statusPanel(2)->setText(" Catalogue: /a/very/long/path/of/a/catalogue/directory/on/a/network/share");
        const QSize minimum = b.window->minimumSizeHint().expandedTo(b.window->minimumSize());
        QVERIFY2(minimum.width() <= 1024, qPrintable(QString::number(minimum.width())));
        QVERIFY2(minimum.height() <= 700, qPrintable(QString::number(minimum.height())));

        // At that size every part of the quick filter is inside the window.
        b.window->resize(1024, 700);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        QuickFilterBar* bar = b.browser->documentList().filterBar();
        chooseField(bar, "Size");
        for (QWidget* w : QList<QWidget*>{bar->fieldBox(), bar->conditionBox(), bar->valueBox(), bar->filterButton(),
                                          bar->valueButton()}) {
            const QRect r(w->mapTo(b.window.get(), QPoint(0, 0)), w->size());
            QVERIFY2(b.window->rect().contains(r), qPrintable(w->objectName()));
        }
    }

    void eachFolderStartsAtTheTop()
    {
        Browser b;
        b.addFolder("", "");
        for (const char* folder : {"Long", "Other"}) {
            b.addFolder("", folder);
            for (int i = 0; i < 200; ++i) {
                b.addDocument("", folder, QString("file%1.txt").arg(i, 3, 10, QChar('0')).toStdString());
            }
        }
        b.open();
        b.window->resize(1024, 700);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        QScrollBar* bar = b.window->docTree()->verticalScrollBar();
        b.browser->gotoFolder({"Docs", "", "Long"});
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        b.browser->gotoFolder({"Docs", "", "Other"});
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    void ownRenameDoesNotAskForAnUpdate()
    {
        Browser b;
        addDocs(b);
        // The record is up to date with its directory (changed in 2020), but dated before today.
        auto rec = *b.cat->findFolder({"Docs", "", "Box"});
        rec.date = DateTime::date(2021, 1, 1);
        b.cat->updateFolder(rec);
        b.open();
        b.browser->gotoFolder({"Docs", "", "Box"});
        DocumentList& list = b.browser->documentList();
        prompts().clearRecord();
        QVERIFY(list.proxy().setData(list.proxy().index(0, ColFileName), QString("renamed.pdf")));
        QVERIFY(std::filesystem::exists(b.root + "/Box/renamed.pdf"));

        // Coming back to the folder: the rename was the program's own, no out-of-date question.
        b.browser->gotoFolder({"Docs", "", ""});
        b.browser->gotoFolder({"Docs", "", "Box"});
        QVERIFY2(prompts().record().empty(), qPrintable(prompts().askedTexts().join("; ")));

        // A change made outside the program is still noticed.
        std::ofstream(b.root + "/Box/outside.txt") << "new";
        fixture::setModified(b.root + "/Box", DateTime::date(2029, 1, 1));
        b.browser->gotoFolder({"Docs", "", ""});
        b.browser->gotoFolder({"Docs", "", "Box"});
        QCOMPARE(prompts().askedTexts(), QStringList{CatalogueBrowser::kOutOfDateQuestion});
    }

    void emptyCatalogueShowsHowToStart()
    {
        Browser b;
        b.cat->deleteDriveMap("Docs");
        int runs = 0;
        b.open();
        QVERIFY(b.window->isFirstStartShown());
        b.browser->setPopulationDialog([&](const PopulationRequest&) {
            ++runs;
            b.cat->insertDriveMap({"Docs", b.root, ""});
            return true;
        });
        // The page's button is "Add folder": the population dialog, then the tree in its place.
        QPushButton* add = b.window->firstStartPage()->addFolderButton();
        QVERIFY(add->isEnabled());
        add->click();
        QCOMPARE(runs, 1);
        QVERIFY(!b.window->isFirstStartShown());
    }

    void groupColoursKeepTheirTextReadable()
    {
        // Every grey and a spread of colours, mid-greys included: the text stands out at least 4.5 : 1.
        QList<QColor> backgrounds;
        for (int v = 0; v < 256; v += 5) {
            backgrounds << QColor(v, v, v) << QColor(v, 0, 0) << QColor(0, v, 0) << QColor(0, 0, v)
                        << QColor(v, v, 255 - v);
        }
        for (const QColor& background : backgrounds) {
            const QColor text = readableTextColour(background);
            QVERIFY2(contrast(text, background) >= 4.5, qPrintable(background.name()));
        }
        QCOMPARE(readableTextColour(QColor(128, 128, 128)), QColor(Qt::black));
        QCOMPARE(readableTextColour(QColor(0, 0, 128)), QColor(Qt::white));
    }

    // The name columns fit their widest text; of a long list only the longest texts are measured,
    // wherever in the list they are.
    void widestTextIsFoundInLongLists_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("widest");
        const QString wide = "Minutes of the quarterly board meeting (signed copy).pdf";
        QStringList many;
        for (int i = 0; i < 3 * static_cast<int>(kMeasuredTexts); ++i) {
            many << QString("n%1.txt").arg(i);
        }
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("few") << QStringList({"a.pdf", wide, "bb.pdf"}) << wide;
        QTest::newRow("many, widest last") << (many + QStringList{wide}) << wide;
        QTest::newRow("many, widest first") << (QStringList{wide} + many) << wide;
        QTest::newRow("many, widest in the middle") << (many.mid(0, 1500) + QStringList{wide} + many.mid(1500)) << wide;
    }

    void widestTextIsFoundInLongLists()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, widest);
        const QFontMetrics metrics(QApplication::font());
        const int expected = widest.isEmpty() ? 0 : metrics.horizontalAdvance(widest);
        QCOMPARE(widestTextWidth(metrics, std::vector<QString>(texts.begin(), texts.end())), expected);
    }

    // A folder's list sizes the file name column to its widest name, also among thousands (the
    // widest sorts last).
    void fileNameColumnFitsTheWidestNameOfALongList()
    {
        Browser b;
        b.addFolder("", "");
        b.addFolder("", "Many");
        const QString wide = "zz Minutes of the quarterly board meeting.pdf";
        for (int i = 0; i < 2 * static_cast<int>(kMeasuredTexts); ++i) {
            b.addDocument("", "Many", QString("n%1.txt").arg(i, 4, 10, QChar('0')).toStdString(), {}, 100,
                          DateTime::date(2021, 5, 4), false);
        }
        b.addDocument("", "Many", wide.toStdString(), {}, 100, DateTime::date(2021, 5, 4), false);
        b.open();
        b.window->resize(1400, 800);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        b.browser->gotoFolder({"Docs", "", "Many"});
        QTreeView* view = b.browser->documentList().view();
        QCOMPARE(view->model()->rowCount(), 2 * static_cast<int>(kMeasuredTexts) + 1);
        const int nameWidth = view->fontMetrics().horizontalAdvance(wide);
        QVERIFY(view->header()->sectionSize(ColFileName) > nameWidth);
        QVERIFY(view->header()->sectionSize(ColFileName) < nameWidth + 60);
    }

    void keysReachTheFilterTheTreeAndRename()
    {
        Browser b;
        addDocs(b);
        b.open();
        b.window->show();
        QVERIFY(QTest::qWaitForWindowActive(b.window.get()));
        b.browser->gotoFolder({"Docs", "", "Box"});
        QuickFilterBar* bar = b.browser->documentList().filterBar();
        QTest::keySequence(b.window.get(), QKeySequence::Find);
        QCOMPARE(QApplication::focusWidget(), bar->fieldBox());
        QTest::keySequence(b.window.get(), QKeySequence(Qt::CTRL | Qt::Key_T));
        QCOMPARE(QApplication::focusWidget(), b.window->folderTree());
        QTest::keySequence(b.window.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
        QCOMPARE(QApplication::focusWidget(), b.window->docTree());

        // Shift+F2 renames in place (F2 stays the document editor's key).
        b.browser->documentList().selectRow(0);
        QTest::keyClick(b.window->docTree(), Qt::Key_F2, Qt::ShiftModifier);
        QTreeView* view = b.window->docTree();
        QVERIFY(view->indexWidget(view->currentIndex().siblingAtColumn(ColFileName)));
    }

    void stripKeepsItsPlacesWhateverTheField()
    {
        Browser b;
        addDocs(b);
        b.open();
        b.window->resize(1024, 700);
        b.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.window.get()));
        b.browser->gotoFolder({"Docs", "", "Box"});
        QuickFilterBar* bar = b.browser->documentList().filterBar();
        auto places = [&] {
            QCoreApplication::processEvents();
            return QList<int>{bar->fieldBox()->x(), bar->conditionBox()->x(), bar->conditionBox()->width(),
                              bar->valueBox()->x(), bar->filterButton()->x()};
        };
        chooseField(bar, "Title");
        const QList<int> title = places();
        for (const char* field : {"Extension", "File date", "Size", "Title"}) {
            chooseField(bar, field);
            QCOMPARE(places(), title);
        }
    }
};

QTEST_MAIN(TestListUsability)
#include "test_list_usability.moc"
