// The shipped program's wiring over a catalogue on disk: the commands it binds, the user check that
// comes before anything of the catalogue is shown, and options that reach the window at once.

#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/config_dialog.h"
#include "gui/dialog_driver.h"
#include "gui/document_list.h"
#include "gui/document_list_model.h"
#include "gui/folder_tree.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/prompts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <fstream>

using namespace kiv;
using namespace kiv::gui;

namespace {

// A session whose login name the test chooses.
class LoginSession : public CatalogueSession
{
  public:
    LoginSession(std::unique_ptr<catalogue::Catalogue> catalogue, std::string login)
        : CatalogueSession(std::move(catalogue)), m_login(std::move(login))
    {
    }
    std::string userId(bool, const std::string&) override { return m_login; }

  private:
    std::string m_login;
};

// The program's window over a catalogue made by TESTER, whose drive map "Docs" holds the folder
// "Top" with one document and its sub-folder "Sub" with another.
struct Wired
{
    QTemporaryDir dir;
    std::unique_ptr<LoginSession> session;
    std::unique_ptr<MainPresenter> presenter;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<CatalogueBrowser> browser;

    explicit Wired(const std::string& login = "TESTER")
    {
        const std::string root = dir.path().toStdString() + "/root";
        std::filesystem::create_directories(root + "/Top/Sub");
        std::ofstream(root + "/Top/a.pdf") << "a";
        std::ofstream(root + "/Top/Sub/b.pdf") << "b";
        auto cat = catalogue::Catalogue::create(dir.path().toStdString() + "/cat", "TESTER");
        cat->insertDriveMap({"Docs", root, ""});
        for (const auto& [parent, folder] : {std::pair{"", ""}, {"", "Top"}, {"Top", "Sub"}}) {
            catalogue::FolderRecord f;
            f.driveMap = "Docs";
            f.parentFolders = parent;
            f.folder = folder;
            f.date = DateTime::date(2100, 1, 1); // never out of date
            cat->insertFolder(f);
        }
        for (const auto& [parent, folder, name] : {std::tuple{"", "Top", "a.pdf"}, {"Top", "Sub", "b.pdf"}}) {
            catalogue::DocumentRecord d;
            d.driveMap = "Docs";
            d.parentFolders = parent;
            d.folder = folder;
            d.fileName = name;
            cat->insertDocument(d);
        }
        catalogue::UserRecord clerk;
        clerk.userId = "CLERK";
        clerk.userName = "Clerk";
        clerk.disabled = true;
        catalogue::addUser(*cat, clerk);
        session = std::make_unique<LoginSession>(std::move(cat), login);
        presenter = std::make_unique<MainPresenter>(*session);
        presenter->setSettings(session->loadSettings());
        window = std::make_unique<MainWindow>(*presenter);
        browser = std::make_unique<CatalogueBrowser>(*window, session->catalogue(), presenter->settings());
        wireMainWindow(context());
    }

    CommandContext context() { return {*window, *session, *browser}; }

    // Shows the folder "Top".
    void selectTop()
    {
        FolderTree& tree = browser->folderTree();
        QStandardItem* docs = tree.driveMapNode("Docs");
        tree.loadSubFolderNodes(docs);
        tree.selectNode(FolderTree::childNamed(docs, "Top"));
    }

    QStringList listedNames()
    {
        QStringList names;
        for (const auto& row : browser->documentList().model().rows()) {
            names << row.fileName;
        }
        return names;
    }
};

} // namespace

class TestMainWiring : public QObject
{
    Q_OBJECT

  private slots:
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    // The commands the shipped program binds; every other command says "Not available yet".
    void theProgramBindsTheseCommands()
    {
        Wired w;
        QStringList bound;
        for (const Command& c : w.presenter->commands()) {
            if (w.presenter->hasHandler(c.name)) {
                bound << QString::fromStdString(c.name);
            }
        }
        // clang-format off
        const QStringList expected{
            "DriveMapping", "FolderTypeConfig", "DocTypeConfig", "UserOptions", "UsersMaintenance", "RobotActivityLog",
            "Exit",
            "DocFullTextSearch", "DocMetadataSearch",
            "StatusUnchecked", "StatusRescan", "StatusChecked",
            "HelpContents", "About",
            "ImportFolder", "ImportFile", "UpdateList", "CleanUp", "WriteListSummaryInfo",
            "ViewDoc", "Summaryinfo", "WriteSummaryInfo", "EditDocProp", "DeleteDoc", "CopyDocs", "CutDocs",
            "PasteDocs", "SendToFolder", "SendAsEmail",
            "AddFolder", "RemoveDrive", "ResetFolders", "Repopulate", "PasteToFolder", "PrintFolder", "PrintFolder2",
            "SetToday"};
        // clang-format on
        QCOMPARE(bound, expected);
    }

    // A refused user sees the refusal and nothing of the catalogue: the window is neither filled nor shown.
    void aRefusedUserSeesNothingOfTheCatalogue_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("disabled user") << "clerk" << false;
        QTest::newRow("unknown user") << "stranger" << false;
        QTest::newRow("known user") << "tester" << true;
    }

    void aRefusedUserSeesNothingOfTheCatalogue()
    {
        QFETCH(QString, login);
        QFETCH(bool, admitted);
        Wired w(login.toStdString());
        QCOMPARE(startMainWindow(w.context()), admitted);
        QCOMPARE(w.window->isVisible(), admitted);
        QCOMPARE(w.window->folderTree()->model()->rowCount() > 0, admitted);
        QCOMPARE(prompts().askedTexts().contains(MainPresenter::kRefusedMessage), !admitted);
        w.window->close();
    }

    // Options saved in the options dialog reach the window at once: the "Files in sub-folders" box
    // and the list follow, group colours switch, and a click on the box afterwards does what it shows.
    void savedOptionsReachTheWindowAtOnce()
    {
        Wired w;
        QVERIFY(startMainWindow(w.context()));
        w.selectTop();
        QCOMPARE(w.listedNames(), QStringList{"a.pdf"});
        QCheckBox* box = w.window->showSubFoldersCheck();
        QVERIFY(!box->isChecked());

        test::onNextDialog<ConfigDialog>([](ConfigDialog* d) {
            d->findChild<QCheckBox*>("ShowSubFoldersCheck")->setChecked(true);
            d->findChild<QCheckBox*>("RandomColorsCheck")->setChecked(false);
            d->findChild<QAbstractButton*>("SaveBtn")->click();
        });
        w.window->runCommand("UserOptions");
        QVERIFY(box->isChecked());
        QCOMPARE(w.listedNames(), (QStringList{"a.pdf", "b.pdf"}));
        auto& model = w.browser->documentList().model();
        QVERIFY(!model.data(model.index(1, 1), Qt::BackgroundRole).isValid());

        // The box unchecks on the first click (it used to flip the setting back to what it showed).
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        QVERIFY(!w.presenter->state().settings.showSubFolders);
        QCOMPARE(w.listedNames(), QStringList{"a.pdf"});
        w.window->close();
    }
};

QTEST_MAIN(TestMainWiring)
#include "test_main_wiring.moc"
