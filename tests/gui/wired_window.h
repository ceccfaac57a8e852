#pragma once

// The shipped program's window, wired as main() wires it, over a small catalogue on disk.

#include "catalogue/catalogue.h"
#include "catalogue/users.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/document_list.h"
#include "gui/document_list_model.h"
#include "gui/folder_tree.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"

#include <QStandardItem>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace kiv::gui::test {

// A session whose login name the test chooses.
class LoginSession : public CatalogueSession
{
  public:
    LoginSession(std::unique_ptr<catalogue::Store> catalogue, std::string login)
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
    // Members are destroyed in reverse order: the browser goes first and the directory last. Keep
    // this order, because the later objects are built on references to the earlier ones.
    QTemporaryDir dir;
    std::unique_ptr<LoginSession> session;
    std::unique_ptr<MainPresenter> presenter;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<CatalogueBrowser> browser;

    // store: an empty catalogue whose user TESTER is an Admin; by default a new catalogue
    // directory made by TESTER.
    explicit Wired(const std::string& login = "TESTER", std::unique_ptr<catalogue::Store> store = nullptr)
    {
        const std::string root = dir.path().toStdString() + "/root";
        std::filesystem::create_directories(root + "/Top/Sub");
        std::ofstream(root + "/Top/a.pdf") << "a";
        std::ofstream(root + "/Top/Sub/b.pdf") << "b";
        std::unique_ptr<catalogue::Store> cat =
            store ? std::move(store) : catalogue::Catalogue::create(dir.path().toStdString() + "/cat", "TESTER");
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
        // The children of "Docs" are loaded before childNamed looks for "Top" among them.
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

} // namespace kiv::gui::test
