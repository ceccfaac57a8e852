#pragma once

// The file list's commands of the document list and the folder tree: "Copy", "Cut", "Paste",
// "Send" > "Any folder" and "Send" > "As email attachment".
//
// The file list has one owner, the window's state (MainState::fileList and fileListMode). A command
// reads it from there into the core's population::FileList for the length of one core call and
// writes the outcome back through MainPresenter's setters, also when the call fails, so Paste's
// enabling and hint always follow the list the core left.

#include "population/file_operations.h"
#include "population/work_hooks.h"

#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class CatalogueBrowser;
class DocumentList;
class MainPresenter;
class MainWindow;
class WorkProgress;

// What the document list's commands work on; all three must outlive the handlers that hold it.
struct DocumentCommandTarget
{
    MainWindow* window;
    catalogue::Store* catalogue;
    CatalogueBrowser* browser;

    MainPresenter& presenter() const;
    DocumentList& list() const;
    // The window state's network-paths flag, which every command hands to the core.
    bool useNetwork() const;
};

// The core's file list as the window's state holds it.
population::FileList fileListOf(const MainPresenter& presenter);
// Runs work on the window's file list and stores what work leaves in it back into the window's state,
// however work ends (an exception is passed on after the list is stored).
void withFileList(MainPresenter& presenter, const std::function<void(population::FileList&)>& work);

// The lines as one text for one box, one line each ("\n" between them). Past maxLines the box would
// outgrow the screen: the first maxLines are listed and a last line says how many more there are.
QString joinLines(const std::vector<std::string>& lines, size_t maxLines = 15);
// Shows problems a command reported (files left alone) in one error box; nothing when there are none.
void showProblems(const std::vector<std::string>& problems);

// A WorkProgress that is made at the first step of the work, so its half-second delay counts from
// there and not from before the command's question. parent must outlive it.
class DeferredProgress
{
  public:
    DeferredProgress(QWidget* parent, QString label);
    ~DeferredProgress();
    DeferredProgress(const DeferredProgress&) = delete;
    DeferredProgress& operator=(const DeferredProgress&) = delete;

    // The hooks to hand to the core command; they refer to this object, which must outlive the command.
    population::WorkHooks hooks();

  private:
    QWidget* m_parent;
    QString m_label;
    std::unique_ptr<WorkProgress> m_progress;
};

// "Send" > "Any folder" of keys: fills the window's file list with them in copy mode, asks for the
// folder (nothing more on Cancel) and copies their files there; problems are shown in one box.
void sendDocumentsToFolder(const DocumentCommandTarget& target, const std::vector<catalogue::DocumentKey>& keys);
// "Send" > "As email attachment" of keys: fills the window's file list with them and hands their
// files to the mail program; a note naming files to attach by hand is shown.
void sendDocumentsAsEmail(const DocumentCommandTarget& target, const std::vector<catalogue::DocumentKey>& keys);

// Sets the handlers of "CopyDocs", "CutDocs", "PasteDocs", "PasteToFolder", "SendToFolder" and
// "SendAsEmail", and makes a right click on a folder tree node current before its popup's "Paste"
// is chosen. window, catalogue and browser must outlive the handlers.
void bindFileListCommands(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser);

} // namespace kiv::gui
