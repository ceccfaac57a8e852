#pragma once

// A main window over a catalogue in memory whose drive map "Docs" has its root in a temporary
// directory, for the tests of the folder tree, the Folder Info page and the document list.

#include "catalogue/catalogue.h"
#include "catalogue/settings.h"
#include "gui/catalogue_browser.h"
#include "gui/main_window.h"
#include "gui/prompts.h"

#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utime.h>

namespace fixture {

using namespace kiv;

class AdminSource : public gui::ActivationSource
{
  public:
    std::string userId(bool, const std::string&) override { return "tester"; }
    std::vector<std::string> folderTypes() override { return {}; }
    std::vector<std::string> excludedExtensions() override { return {}; }
    gui::UserAccess checkUser(const std::string&) override { return {true, true}; }
};

// Sets a path's modification time (whole seconds).
inline void setModified(const std::string& path, const DateTime& when)
{
    struct utimbuf t;
    t.actime = t.modtime = when.toTimeT();
    ::utime(path.c_str(), &t);
}

struct Browser
{
    QTemporaryDir temp;
    std::string root; // the drive map's root directory
    std::unique_ptr<catalogue::Catalogue> cat = catalogue::Catalogue::openInMemory();
    catalogue::UserSettings settings;
    AdminSource source;
    gui::MainPresenter presenter{source};
    std::unique_ptr<gui::MainWindow> window;
    std::unique_ptr<gui::CatalogueBrowser> browser;

    Browser()
    {
        root = temp.path().toStdString() + "/root";
        std::filesystem::create_directories(root);
        // Deleted folders go to a Trash inside the temporary directory.
        const std::string data = temp.path().toStdString() + "/data";
        std::filesystem::create_directories(data);
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data));
        cat->insertDriveMap({"Docs", root, ""});
        settings.singleClick = false;
        settings.showSubFolders = false;
        settings.randomColors = true;
    }

    // Creates the window and the browser (after the catalogue has its records).
    gui::CatalogueBrowser& open()
    {
        window = std::make_unique<gui::MainWindow>(presenter);
        browser = std::make_unique<gui::CatalogueBrowser>(*window, *cat, settings);
        presenter.activate();
        browser->start();
        return *browser;
    }

    // The directory of a folder key below the root ("A\B" as parent folders).
    std::string dirOf(const std::string& parentFolders, const std::string& folder) const
    {
        std::string p = root;
        for (const std::string& part : {parentFolders, folder}) {
            if (part.empty()) {
                continue;
            }
            std::string s = part;
            for (char& c : s) {
                if (c == '\\') {
                    c = '/';
                }
            }
            p += "/" + s;
        }
        return p;
    }

    // A folder record (and its directory, dated before the record so no update is asked).
    catalogue::FolderRecord addFolder(const std::string& parentFolders, const std::string& folder,
                                      const std::string& title = {}, bool makeDir = true)
    {
        catalogue::FolderRecord r;
        r.driveMap = "Docs";
        r.parentFolders = parentFolders;
        r.folder = folder;
        r.folderTitle = title;
        r.date = DateTime::date(2030, 1, 1);
        if (makeDir) {
            std::filesystem::create_directories(dirOf(parentFolders, folder));
            setModified(dirOf(parentFolders, folder), DateTime::date(2020, 1, 1));
        }
        cat->insertFolder(r);
        return r;
    }

    // A document record and, with makeFile, its file.
    catalogue::DocumentRecord addDocument(const std::string& parentFolders, const std::string& folder,
                                          const std::string& fileName, const std::string& title = {},
                                          int64_t size = 100, DateTime date = DateTime::date(2021, 5, 4),
                                          bool makeFile = true)
    {
        catalogue::DocumentRecord d;
        d.driveMap = "Docs";
        d.parentFolders = parentFolders;
        d.folder = folder;
        d.fileName = fileName;
        d.title = title;
        d.fileSize = size;
        d.filedate = date;
        cat->insertDocument(d);
        if (makeFile) {
            const std::string dir = dirOf(parentFolders, folder);
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/" + fileName) << "content of " << fileName;
            setModified(dir, DateTime::date(2020, 1, 1));
        }
        return d;
    }
};

} // namespace fixture
