/*
 * Connects the copy, cut, paste and send commands to the core's file operations.
 * bindFileListCommands() registers one handler per command; each takes the selected documents or
 * the current folder at the moment it runs. Access to the file list goes through withFileList(),
 * which gives the core a local copy and writes the result back to the window's state. Longer
 * operations report through DeferredProgress, and their messages and problems are shown after the
 * progress or busy display has gone.
 */
#include "gui/file_list_commands.h"

#include "gui/archive_questions.h"
#include "gui/catalogue_browser.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/folder_tree.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/work_progress.h"
#include "util/locale.h"

#include <QStandardItem>
#include <QStringList>
#include <QTreeView>
#include <optional>

namespace kiv::gui {

MainPresenter& DocumentCommandTarget::presenter() const
{
    return window->presenter();
}

DocumentList& DocumentCommandTarget::list() const
{
    return browser->documentList();
}

bool DocumentCommandTarget::useNetwork() const
{
    return window->presenter().state().networkPaths;
}

// Returns a copy, so changes to it don't reach the window's state until withFileList() stores
// them. Any mode other than Cut becomes Copy.
population::FileList fileListOf(const MainPresenter& presenter)
{
    population::FileList list;
    list.mode = presenter.state().fileListMode == FileListMode::Cut ? population::FileList::Mode::Cut
                                                                    : population::FileList::Mode::Copy;
    list.entries = presenter.state().fileList;
    return list;
}

void withFileList(MainPresenter& presenter, const std::function<void(population::FileList&)>& work)
{
    population::FileList list = fileListOf(presenter);
    // Writes back both mode and entries, because work may change either one: filling the list sets
    // both.
    auto store = [&presenter, &list] {
        presenter.setFileListMode(list.mode == population::FileList::Mode::Cut ? FileListMode::Cut
                                                                               : FileListMode::Copy);
        presenter.setFileList(list.entries);
    };
    try {
        work(list);
    } catch (...) {
        // Stored before the exception goes on, so that entries the core had already dealt with are
        // not brought back by the old list.
        store();
        throw;
    }
    store();
}

QString joinLines(const std::vector<std::string>& lines, size_t maxLines)
{
    QStringList out;
    for (size_t i = 0; i < lines.size() && i < maxLines; ++i) {
        out << qs(lines[i]);
    }
    // The last line is added to the maxLines shown. With the default of 15, a list of 17 gives 15
    // lines and "and 2 more", while exactly 15 gives no extra line.
    if (lines.size() > maxLines) {
        out << QStringLiteral("and %1 more").arg(lines.size() - maxLines);
    }
    return out.join('\n');
}

void showProblems(const std::vector<std::string>& problems)
{
    if (!problems.empty()) {
        prompts().showError(joinLines(problems));
    }
}

DeferredProgress::DeferredProgress(QWidget* parent, QString label) : m_parent(parent), m_label(std::move(label))
{
}

// Defined here, where WorkProgress is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
DeferredProgress::~DeferredProgress() = default;

population::WorkHooks DeferredProgress::hooks()
{
    population::WorkHooks h;
    h.progress = [this](int64_t done, int64_t count) {
        // Made at the first report, so a command that ends before reporting any progress never
        // creates one.
        if (!m_progress) {
            m_progress = std::make_unique<WorkProgress>(m_parent, m_label);
        }
        m_progress->hooks().report(done, count);
    };
    // Before the first report there is no progress object and so nothing to cancel; the answer is
    // then false.
    h.cancelled = [this] { return m_progress && m_progress->wasCancelled(); };
    return h;
}

namespace {

using Target = DocumentCommandTarget;

// Copy and Cut: the file list becomes the selected rows' documents (none: empty) in that mode.
void fillFileList(const Target& t, population::FileList::Mode mode)
{
    const auto keys = t.list().selectedDocumentKeys();
    withFileList(t.presenter(), [&](population::FileList& list) { list.fill(mode, keys); });
}

// Paste into the current folder; the folder is shown again afterwards, also after a failure (the
// entries pasted before it stay pasted).
void paste(const Target& t)
{
    const FolderKey& current = t.presenter().state().currentFolder;
    // Copied into the core's key type before the work starts, so the target stays the same even if
    // the window's current folder changes during the paste.
    const catalogue::FolderKey target{current.driveMap, current.parentFolders, current.folder};
    auto confirm = [](const std::string& question) { return prompts().askYesNo(qs(question)) == Answer::Yes; };
    // Stays empty when the paste throws, which separates a failure from a paste that returned with
    // started false. Only the latter returns early; after a failure the folder is still shown
    // again.
    std::optional<population::PasteResult> result;
    {
        // The inner block destroys the progress object before the message boxes below open. Within
        // it, withFileList() stores the list before runGuarded() shows an error, so the window's
        // state is up to date by then.
        DeferredProgress progress(t.window, QStringLiteral("Pasting files"));
        runGuarded([&] {
            withFileList(t.presenter(), [&](population::FileList& list) {
                result =
                    population::pasteFileList(*t.catalogue, list, target, t.useNetwork(), confirm, progress.hooks());
            });
        });
    }
    if (result && !result->started) {
        return;
    }
    if (result && !result->messages.empty()) {
        prompts().showMessage(joinLines(result->messages), QStringLiteral("Paste"));
    }
    if (result) {
        showProblems(result->problems);
    }
    t.browser->showFolderAgain();
}

} // namespace

// Send to any folder: the file list is filled before the folder is asked for, so it stays filled
// when the choice is cancelled; the catalogue is not changed.
void sendDocumentsToFolder(const Target& t, const std::vector<catalogue::DocumentKey>& keys)
{
    withFileList(t.presenter(), [&](population::FileList& list) { list.fill(population::FileList::Mode::Copy, keys); });
    const std::optional<QString> folder = prompts().chooseFolder();
    if (!folder) {
        return;
    }
    population::SendResult result;
    {
        // Created after the folder has been chosen, and gone before the problems are shown. There
        // is no runGuarded() here, unlike in paste(): a failure leaves this function as an
        // exception, once the list has been stored.
        DeferredProgress progress(t.window, QStringLiteral("Copying files"));
        withFileList(t.presenter(), [&](population::FileList& list) {
            result = population::sendToFolder(*t.catalogue, list, keys, toStd(*folder), t.useNetwork(), askOverwrite,
                                              Locale::system(), progress.hooks());
        });
    }
    showProblems(result.problems);
}

// Send as e-mail attachment. The note names files the user must attach by hand (or copies made for
// unsafe names): it is always shown, so no file is left out silently.
void sendDocumentsAsEmail(const Target& t, const std::vector<catalogue::DocumentKey>& keys)
{
    population::MailResult result;
    {
        // The block ends the hourglass before the note opens, so the user doesn't answer a message
        // box under a busy cursor.
        BusyCursor busy;
        withFileList(t.presenter(), [&](population::FileList& list) {
            result =
                population::sendByEmail(*t.catalogue, list, keys, t.useNetwork(), t.presenter().state().privateDir);
        });
    }
    if (!result.note.empty()) {
        prompts().showMessage(qs(result.note), QStringLiteral("As email attachment"));
    }
}

namespace {

// The folder tree's popup works on the node it was opened on: that node becomes the current folder
// before "Paste" can be chosen.
void followTreePopup(CatalogueBrowser& browser)
{
    FolderTree* tree = &browser.folderTree();
    QObject::connect(tree->view(), &QWidget::customContextMenuRequested, &browser, [tree](const QPoint& pos) {
        const QModelIndex index = tree->view()->indexAt(pos);
        // A click on the empty area gives no node, and the current folder then stays as it is. A
        // node that is already selected is not selected again.
        QStandardItem* node = index.isValid() ? tree->model()->itemFromIndex(index) : nullptr;
        if (node && node != tree->selectedNode()) {
            tree->selectNode(node);
        }
    });
}

} // namespace

void bindFileListCommands(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser)
{
    // The handlers capture this struct by value, so they hold the three pointers themselves and
    // don't depend on this local variable after the function returns.
    const Target t{&window, &catalogue, &browser};
    MainPresenter& presenter = window.presenter();
    presenter.setHandler("CopyDocs", [t] { fillFileList(t, population::FileList::Mode::Copy); });
    presenter.setHandler("CutDocs", [t] { fillFileList(t, population::FileList::Mode::Cut); });
    // Both paste commands share one function, which reads the target from the window's current
    // folder. For the tree's popup this relies on followTreePopup() having made the clicked node
    // current.
    presenter.setHandler("PasteDocs", [t] { paste(t); });
    presenter.setHandler("PasteToFolder", [t] { paste(t); });
    presenter.setHandler("SendToFolder", [t] { sendDocumentsToFolder(t, t.list().selectedDocumentKeys()); });
    presenter.setHandler("SendAsEmail", [t] { sendDocumentsAsEmail(t, t.list().selectedDocumentKeys()); });
    followTreePopup(browser);
}

} // namespace kiv::gui
