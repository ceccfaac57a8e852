// The thumbnail viewer: the folder tree selects what the list shows (with and without sub-folders),
// the extension and word filters, the report's numbering, the enlarged view of a stored TIFF
// thumbnail, and "Update" through the population dialog in thumbnail mode.

#include "catalogue/catalogue.h"
#include "dialog_driver.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/error_handler.h"
#include "gui/folder_tree.h"
#include "gui/input_memo_dialog.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/populate_dialog.h"
#include "gui/thumbnail_image_view.h"
#include "gui/thumbnail_list_model.h"
#include "gui/thumbnail_viewer.h"
#include "thumbnails/thumbnail.h"
#include "util/system.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <filesystem>

using namespace kiv;
using namespace kiv::gui;
using test::lastError;
using test::onNextDialog;

namespace {

// The path ends in a slash, so a fixture name is appended as it stands, as in kImages +
// "img_100x80.tif".
const std::string kImages = std::string(KIV_FIXTURES) + "/population/";

// The stored thumbnail of a fixture image.
std::vector<uint8_t> thumbnailBytes(const std::string& fixture)
{
    // A fixture that yields no thumbnail gives an empty vector instead of an error, so the set-up
    // runs on and only a later check on the picture can notice it.
    auto made = thumbnails::makeThumbnail(kImages + fixture, 150);
    return made ? std::vector<uint8_t>(made->bytes.begin(), made->bytes.end()) : std::vector<uint8_t>{};
}

// The parent path and the folder's own name are kept apart: ("", "") is the drive map's root, ("",
// "Reports") a folder in it and ("Reports", "2005") the folder Reports\2005.
void addFolder(catalogue::Store& cat, const std::string& parentFolders, const std::string& folder)
{
    catalogue::FolderRecord f;
    f.driveMap = "Photos";
    f.parentFolders = parentFolders;
    f.folder = folder;
    cat.insertFolder(f);
}

// The size is stored as given and has no tie to the length of the blob, so a test can pick sizes
// that sort in a telling order. The date is the same for each record, which the export test relies
// on.
void addThumbnail(catalogue::Store& cat, const std::string& parentFolders, const std::string& folder,
                  const std::string& name, std::vector<uint8_t> blob, int64_t size = 100)
{
    catalogue::ThumbnailRecord t;
    t.driveMap = "Photos";
    t.parentFolders = parentFolders;
    t.folder = folder;
    t.fileName = name;
    t.size = size;
    t.date = DateTime::date(2024, 3, 1);
    t.blob = std::move(blob);
    cat.putThumbnail(t);
}

// Drive map "Photos": top.jpg in its root, five thumbnails in Reports, one in Reports\2005 and one in
// the sibling Reports2 (whose name begins with "Reports").
struct Viewer
{
    // Gives the drive map a real root directory, removed again with the fixture. No image files
    // are put there: the lists come from the catalogue's records alone. The export test writes its
    // CSV file here.
    QTemporaryDir temp;
    std::unique_ptr<catalogue::Catalogue> cat = catalogue::Catalogue::openInMemory();
    // Null until open() is called. It is declared after the catalogue, so it is destroyed before
    // the catalogue it was built on.
    std::unique_ptr<ThumbnailViewer> viewer;
    std::vector<std::string> updates; // the arguments of each "Update"

    // The records are chosen to tell rules apart: Catalog.JPG has capitals in its name and its
    // extension, the sizes in Reports differ in number of digits, and the name kitten_cat.jpg has
    // "cat" in the middle.
    Viewer()
    {
        cat->insertDriveMap({"Photos", temp.path().toStdString(), ""});
        addFolder(*cat, "", "");
        addFolder(*cat, "", "Reports");
        addFolder(*cat, "", "Reports2");
        addFolder(*cat, "Reports", "2005");
        const std::vector<uint8_t> jpeg = thumbnailBytes("img_600x400.jpg");
        addThumbnail(*cat, "", "", "top.jpg", jpeg);
        addThumbnail(*cat, "", "Reports", "Catalog.JPG", jpeg, 1500);
        addThumbnail(*cat, "", "Reports", "cat.jpg", jpeg, 20);
        addThumbnail(*cat, "", "Reports", "cat.png", thumbnailBytes("img_400x600.png"), 300);
        addThumbnail(*cat, "", "Reports", "dog.jpg", jpeg, 4000);
        addThumbnail(*cat, "", "Reports", "orange.tif", thumbnailBytes("img_100x80.tif"), 9);
        addThumbnail(*cat, "Reports", "2005", "kitten_cat.jpg", jpeg);
        addThumbnail(*cat, "", "Reports2", "cat2.jpg", jpeg);
    }

    // Kept apart from the constructor so that a test can add records before the tree is filled, as
    // the damaged thumbnail's test does. The node helpers below use the viewer, so they may be
    // called only after this.
    ThumbnailViewer& open()
    {
        ThumbnailViewerSetup setup;
        // Plays the part of a population run: it notes the arguments, then adds a folder and a
        // thumbnail to the catalogue. The viewer shows them only if it reads the catalogue again
        // after the callback returns.
        setup.update = [this](const std::string& driveMap, const std::string&, const std::string& folderPath) {
            updates.push_back(driveMap + "|" + folderPath);
            addFolder(*cat, "Reports", "2006");
            addThumbnail(*cat, "", "Reports", "new.gif", thumbnailBytes("img_151x1000.gif"));
        };
        viewer = std::make_unique<ThumbnailViewer>(*cat, std::move(setup));
        viewer->seedColours(7);
        viewer->show(); // fills the folder tree
        return *viewer;
    }

    QStandardItem* driveMapNode() { return viewer->folderTree().driveMapNode("Photos"); }
    // The root's children are loaded before they are searched, as the tree need not have filled
    // them yet. Only folders directly under the root are looked for, so Reports is found but 2005
    // is not.
    QStandardItem* folderNode(const std::string& name)
    {
        QStandardItem* root = driveMapNode();
        viewer->folderTree().loadSubFolderNodes(root);
        return FolderTree::childNamed(root, name);
    }
    void select(QStandardItem* node) { viewer->folderTree().selectNode(node); }
};

// Reads the texts as the viewer shows them, from the top row down, so the result reflects the
// filters and the sort order in force at the time of the call.
QStringList column(const ThumbnailViewer& v, int column)
{
    QStringList out;
    for (int r = 0; r < v.rowCount(); ++r) {
        out << v.cellText(r, column);
    }
    return out;
}

// Compares whole names with their case, so "cat.jpg" does not hit Catalog.JPG. The result is -1
// when the name is not listed, and it holds only until the list is next filtered, sorted or
// refilled.
int rowNamed(const ThumbnailViewer& v, const QString& name)
{
    return column(v, ThumbFileNameColumn).indexOf(name);
}

} // namespace

class TestThumbnailViewer : public QObject
{
    Q_OBJECT

  private slots:
    // Qt Test runs init before and cleanup after each test slot. With scripted prompts the file
    // choices come from a queue, so no file dialog waits for a user.
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void theFolderTreeSelectsWhatTheListShows()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        QCOMPARE(v.windowTitle(), QString("View thumbnail images"));
        QVERIFY(f.driveMapNode());
        // No node is selected yet, so the list is empty although the catalogue already holds eight
        // thumbnails.
        QCOMPARE(v.rowCount(), 0);

        // A drive map node lists the images lying directly in the drive map's root.
        f.select(f.driveMapNode());
        QCOMPARE(column(v, ThumbFileNameColumn), QStringList{"top.jpg"});
        QCOMPARE(v.displayPath(), std::string("Photos"));

        f.select(f.folderNode("Reports"));
        QCOMPARE(column(v, ThumbFileNameColumn),
                 (QStringList{"cat.jpg", "cat.png", "Catalog.JPG", "dog.jpg", "orange.tif"}));
        // The sizes follow the order of the names, which ignores case: "cat." comes before "Cata"
        // because the dot sorts before the letter. 1500 therefore stands third, beside
        // Catalog.JPG.
        QCOMPARE(column(v, ThumbSizeColumn), (QStringList{"20", "300", "1500", "4000", "9"}));
        QVERIFY(!v.subFoldersColumnShown());
        QCOMPARE(v.displayPath(), std::string("Photos/Reports"));

        // With sub-folders: Reports\2005 is added, coloured as a group; the sibling Reports2 is not.
        v.setShowSubFolders(true);
        QCOMPARE(column(v, ThumbFileNameColumn),
                 (QStringList{"cat.jpg", "cat.png", "Catalog.JPG", "dog.jpg", "orange.tif", "kitten_cat.jpg"}));
        // The column gives the path below the selected folder, so the row shows "2005" and not
        // "Reports/2005". Rows from the selected folder itself leave it empty.
        QCOMPARE(column(v, ThumbSubFoldersColumn), (QStringList{"", "", "", "", "", "2005"}));
        QVERIFY(v.subFoldersColumnShown());
        QVERIFY(!v.rowBackground(0).isValid());
        QVERIFY(v.rowBackground(5).isValid());

        // The drive map's root with sub-folders takes every thumbnail of the drive map.
        f.select(f.driveMapNode());
        // One in the root, five in Reports, one in Reports\2005 and one in Reports2 make eight.
        QCOMPARE(v.rowCount(), 8);

        v.setShowSubFolders(false);
        f.select(f.folderNode("Reports2"));
        QCOMPARE(column(v, ThumbFileNameColumn), QStringList{"cat2.jpg"});
        QVERIFY(!v.subFoldersColumnShown());
    }

    // Sorted as text, 1500 would come first and 9 last, so the expected order proves a comparison
    // by number. A second call on the same column turns the order round.
    void sortingFollowsTheColumnKind()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        v.sortByColumn(ThumbSizeColumn); // by number: 9 before 20 before 300
        QCOMPARE(column(v, ThumbSizeColumn), (QStringList{"9", "20", "300", "1500", "4000"}));
        v.sortByColumn(ThumbSizeColumn);
        QCOMPARE(column(v, ThumbSizeColumn), (QStringList{"4000", "1500", "300", "20", "9"}));
    }

    void extensionAndWordFilters()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        // The choices come from the listed files and ignore case, so .JPG and .jpg share one
        // entry. The empty entry at the front means no extension filter.
        QCOMPARE(v.extensionChoices(), (QStringList{"", ".jpg", ".png", ".tif"}));

        v.setExtension(".jpg");
        QCOMPARE(column(v, ThumbFileNameColumn), (QStringList{"cat.jpg", "Catalog.JPG", "dog.jpg"}));
        // The text filters only while "Filter" is down.
        v.setFilterText("CAT");
        QCOMPARE(v.rowCount(), 3);
        v.setFilterDown(true);
        // The two filters work together and the text ignores case: "CAT" keeps cat.jpg and
        // Catalog.JPG and drops dog.jpg, while cat.png is still held back by the extension.
        QCOMPARE(column(v, ThumbFileNameColumn), (QStringList{"cat.jpg", "Catalog.JPG"}));
        v.setExtension("");
        QCOMPARE(column(v, ThumbFileNameColumn), (QStringList{"cat.jpg", "cat.png", "Catalog.JPG"}));
        v.setFilterDown(false);
        // Releasing the button is enough to bring back the five rows; the text stays in the box.
        QCOMPARE(v.rowCount(), 5);

        // Pressed with an empty box, "Filter" pops up again and every row shows.
        v.setFilterText("");
        v.setFilterDown(true);
        QVERIFY(!v.filterDown());
        QCOMPARE(v.rowCount(), 5);

        // A new list keeps the chosen extension while it still occurs.
        v.setExtension(".png");
        // The root holds only top.jpg, so .png no longer occurs. The single row shows that the
        // choice was dropped, for with .png still in force the list would be empty.
        f.select(f.driveMapNode());
        QCOMPARE(v.extensionChoices(), (QStringList{"", ".jpg"}));
        QCOMPARE(v.rowCount(), 1);
    }

    void theReportNumbersVisibleRowsByTheirPlaceInTheWholeList()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        v.setExtension(".jpg");
        // "og" matches inside Catalog and dog but not in cat.jpg, which leaves gaps in front of
        // the two visible rows. Without such gaps the numbering could not be told from a plain
        // count.
        v.setFilterText("og");
        v.setFilterDown(true);
        QCOMPARE(column(v, ThumbFileNameColumn), (QStringList{"Catalog.JPG", "dog.jpg"}));

        QString title;
        QString source;
        // Must be set up before print() is called, because the dialog is open while print() runs.
        // The texts are copied out before reject() and compared afterwards.
        onNextDialog<InputMemoDialog>([&](InputMemoDialog* m) {
            title = m->windowTitle();
            source = m->sourceText();
            m->reject();
        });
        QVERIFY(runGuarded([&] { v.print(); }));
        QCOMPARE(title, QString("Thumbnail report"));
        QVERIFY(source.contains("<b>Thumbnail list for: Photos/Reports</b><br>"));
        // The report window shows the report (with its own line ends); only the time may differ.
        const QString report = QString::fromStdString(v.reportText());
        const QString table = QString(report).replace("\r\n", "\n");
        // Only the part from the first <p> on is compared, which leaves out the head with the
        // time.
        QCOMPARE(source.mid(source.indexOf("<p>")), table.mid(table.indexOf("<p>")));
        // The pattern spans the number cell, the empty sub-folder cell and the name cell, so it
        // ties the number to the file. In the whole list cat.jpg is 1, cat.png 2, Catalog.JPG 3
        // and dog.jpg 4.
        QVERIFY(report.contains("<td align=\"right\">\r\n3\r\n<td nowrap>\r\n\r\n<td >\r\nCatalog.JPG"));
        QVERIFY(report.contains("<td align=\"right\">\r\n4\r\n<td nowrap>\r\n\r\n<td >\r\ndog.jpg"));
        QVERIFY(!report.contains("cat.jpg"));
        QVERIFY(!report.contains("cat.png"));
        QVERIFY(source.contains("<th></th>")); // no sub-folder rows: the column is not shown

        // Sorted by size descending, dog.jpg is first and Catalog.JPG second of the whole list.
        v.sortByColumn(ThumbSizeColumn);
        v.sortByColumn(ThumbSizeColumn);
        // The numbers follow the present sort order, with the filters still on: 4000 bytes put
        // dog.jpg at 1 and 1500 put Catalog.JPG at 2.
        const QString sorted = QString::fromStdString(v.reportText());
        QVERIFY(sorted.contains("\r\n1\r\n<td nowrap>\r\n\r\n<td >\r\ndog.jpg"));
        QVERIFY(sorted.contains("\r\n2\r\n<td nowrap>\r\n\r\n<td >\r\nCatalog.JPG"));
    }

    void exportWritesTheVisibleRowsAsCsv()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        v.setShowSubFolders(true);
        v.setExtension(".jpg");
        v.setFilterText("cat");
        v.setFilterDown(true);
        const QString file = f.temp.filePath("list.csv");
        // The file name is queued before exportList() asks for it.
        prompts().queueChoice({file});
        QVERIFY(runGuarded([&] { v.exportList(); }));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Taken from the list, so the test does not depend on how a date is written out. One value
        // serves the three lines because addThumbnail gives each record the same date.
        const QString date = v.cellText(0, ThumbDateColumn);
        QCOMPARE(QString::fromUtf8(written.readAll()), QString("Sub-folders,File name,Size,Date\r\n"
                                                               ",cat.jpg,20,%1\r\n"
                                                               ",Catalog.JPG,1500,%1\r\n"
                                                               "2005,kitten_cat.jpg,100,%1\r\n")
                                                           .arg(date));
        // Without sub-folder rows the column is left out; a cancelled dialog writes nothing.
        f.select(f.folderNode("Reports2"));
        // Sub-folders are still switched on here, but Reports2 has none. The column thus depends
        // on the rows found and not on the switch.
        QVERIFY(QString::fromStdString(v.exportText()).startsWith("File name,Size,Date\r\n"));
        prompts().queueCancel();
        // The file of the first export has to go, or its presence would say nothing about the
        // cancelled one. Cancelling is no error, so runGuarded still returns true.
        QFile::remove(file);
        QVERIFY(runGuarded([&] { v.exportList(); }));
        QVERIFY(!QFile::exists(file));
    }

    void aStoredTiffThumbnailShowsEnlarged()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        QVERIFY(!v.imageShown());
        v.selectRow(rowNamed(v, "orange.tif"));
        QVERIFY(v.imageShown());
        const QImage& image = v.imageView()->image();
        QCOMPARE(image.size(), QSize(100, 80));
        const QColor pixel = image.pixelColor(50, 40);
        // The middle of the picture should be orange (255, 165, 0). Each channel may be off by 2,
        // so small rounding in the stored picture does not fail the test.
        QVERIFY2(qAbs(pixel.red() - 255) <= 2 && qAbs(pixel.green() - 165) <= 2 && pixel.blue() <= 2,
                 qPrintable(pixel.name()));

        // Every other stored format shows too.
        for (const char* name : {"cat.png", "dog.jpg"}) {
            v.selectRow(rowNamed(v, name));
            QVERIFY2(v.imageShown(), qPrintable(name));
        }
        // A new list hides the view until a row is chosen.
        f.select(f.driveMapNode());
        QVERIFY(!v.imageShown());
    }

    void aDamagedThumbnailIsReportedAndTheListStays()
    {
        Viewer f;
        // Three bytes that form no image. The record is added before open(), so the folder lists
        // it from the start.
        addThumbnail(*f.cat, "", "Reports", "broken.jpg", {'n', 'o', 't'});
        ThumbnailViewer& v = f.open();
        f.select(f.folderNode("Reports"));
        // A good picture is shown first; otherwise the later check that the view is hidden would
        // hold even if the failure changed nothing.
        v.selectRow(rowNamed(v, "dog.jpg"));
        QVERIFY(v.imageShown());
        // runGuarded returns false when the call inside it fails, and the message is then read
        // through lastError().
        QVERIFY(!runGuarded([&] { v.selectRow(rowNamed(v, "broken.jpg")); }));
        QCOMPARE(lastError(), QString("The thumbnail of broken.jpg cannot be shown"));
        QVERIFY(!v.imageShown());
        QCOMPARE(v.rowCount(), 6);
    }

    void stretchSwitchesPlaceThePicture()
    {
        ThumbnailImageView view;
        view.setImage(QImage(100, 50, QImage::Format_RGB32));
        const QSize panel(400, 400);
        // The factor is the smaller of 400/100 and 400/50, so 4: the picture becomes 400 x 200 and
        // starts (400 - 200) / 2 = 100 from the top.
        QCOMPARE(view.imageRect(panel), QRect(0, 100, 400, 200)); // Stretch with its proportions
        view.ratioAction()->trigger();
        QCOMPARE(view.imageRect(panel), QRect(0, 0, 400, 400)); // Stretch to the whole panel
        view.stretchAction()->trigger();
        QVERIFY(!view.stretch());
        // The margins are (400 - 100) / 2 = 150 and (400 - 50) / 2 = 175.
        QCOMPARE(view.imageRect(panel), QRect(150, 175, 100, 50));     // its own size, centred
        // Halved to 50 x 25, with a top margin of 25 / 2 = 12 in whole numbers. Shrinking keeps
        // the proportions even though the ratio switch is off by now.
        QCOMPARE(view.imageRect(QSize(50, 50)), QRect(0, 12, 50, 25)); // too large: shrunk to fit
    }

    void updateMakesTheThumbnailsAndReadsTheFolderAgain()
    {
        Viewer f;
        ThumbnailViewer& v = f.open();
        QStandardItem* reports = f.folderNode("Reports");
        f.viewer->folderTree().loadSubFolderNodes(reports);
        QCOMPARE(reports->rowCount(), 1); // 2005
        f.select(reports);
        QCOMPARE(v.rowCount(), 5);
        v.updateThumbnails();
        QCOMPARE(f.updates, std::vector<std::string>{"Photos|Reports"});
        // The node pointer taken before the update is used again here, so updating must refill the
        // folder's node in place and not replace it.
        QCOMPARE(reports->rowCount(), 2); // 2005 and the new 2006
        QVERIFY(rowNamed(v, "new.gif") >= 0);
        // The five from before and new.gif: the list is refilled without a new selection.
        QCOMPARE(v.rowCount(), 6);
    }

    // The menu command opens the viewer; its "Update" runs the population dialog in thumbnail mode
    // over the drive map's files.
    void theCommandOpensTheViewerAndUpdateMakesThumbnails()
    {
        QTemporaryDir temp;
        const std::string root = temp.path().toStdString();
        std::filesystem::create_directories(root + "/Reports");
        // This test needs a real file on disk, because the real population dialog reads the drive
        // map's directory instead of the fixture's callback.
        std::filesystem::copy_file(kImages + "img_100x80.tif", root + "/Reports/orange.tif");
        CatalogueSession session(test::memoryCatalogue(sys::getLoginUser("tester")));
        catalogue::Store& cat = session.catalogue();
        cat.insertDriveMap({"Photos", root, ""});
        addFolder(cat, "", "");
        addFolder(cat, "", "Reports");
        // The order of these objects matters: each is built on earlier ones, and they are
        // destroyed in reverse, the session last.
        MainPresenter presenter(session);
        MainWindow window(presenter);
        CatalogueBrowser browser(window, cat, presenter.settings());
        wireMainWindow({window, session, browser});
        QVERIFY(presenter.activate());
        // The settings are read, changed in one field and set as a whole, so the others keep their
        // values.
        catalogue::UserSettings settings = presenter.settings();
        settings.useThumbNails = true;
        presenter.setSettings(settings);

        QStringList before;
        QStringList after;
        bool shown = false;
        // The results are copied out and compared after runCommand. A failing QCOMPARE in here
        // would return from the callback before v->reject() and leave the viewer open.
        onNextDialog<ThumbnailViewer>([&](ThumbnailViewer* v) {
            QStandardItem* node = v->folderTree().driveMapNode("Photos");
            v->folderTree().loadSubFolderNodes(node);
            v->folderTree().selectNode(FolderTree::childNamed(node, "Reports"));
            before = column(*v, ThumbFileNameColumn);
            // Set up inside the outer callback, just before the call that opens the population
            // dialog, so that it waits for that dialog while the viewer is still open.
            onNextDialog<PopulateDialog>([](PopulateDialog* d) { d->start(); });
            runGuarded([&] { v->updateThumbnails(); });
            after = column(*v, ThumbFileNameColumn);
            v->selectRow(0);
            shown = v->imageShown();
            v->reject();
        });
        window.runCommand("ThumbnailImages");
        // The file was already on disk, but the list shows stored thumbnails and none had been
        // made yet.
        QCOMPARE(before, QStringList{});
        QCOMPARE(after, QStringList{"orange.tif"});
        QVERIFY(shown);
        // Looks in the catalogue itself, so the thumbnail is known to be stored and not merely
        // shown. The key is drive map, parent folders, folder and file name.
        QVERIFY(cat.findThumbnail({"Photos", "", "Reports", "orange.tif"}).has_value());
    }
};

QTEST_MAIN(TestThumbnailViewer)
#include "test_thumbnail_viewer.moc"
