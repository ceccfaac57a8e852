#include "gui/archive_commands.h"

#include "gui/archive_questions.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_commands.h"
#include "gui/catalogue_session.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/folder_tree.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/work_progress.h"
#include "population/archive.h"
#include "population/file_names.h"
#include "population/summary_commands.h"
#include "util/scope_exit.h"

#include <QFileInfo>
#include <QPersistentModelIndex>
#include <QStandardItem>
#include <QStatusBar>
#include <memory>

namespace kiv::gui {

namespace {

constexpr const char* kImportFilter = "PDF Files (*.pdf);;All files (*)";
constexpr int kStatusMs = 10000;

// The rows of the list in the order it is sorted, the rows the quick filter hides included.
std::vector<catalogue::DocumentKey> keysInListOrder(DocumentList& list)
{
    DocumentListProxy order;
    order.setSourceModel(&list.model());
    if (list.proxy().sortColumn() >= 0) {
        order.sort(list.proxy().sortColumn(), list.proxy().sortOrder());
    }
    std::vector<catalogue::DocumentKey> keys;
    for (int r = 0; r < order.rowCount(); ++r) {
        keys.push_back(list.documentKey(order.sourceRow(r)));
    }
    return keys;
}

// What stopped an import and what it skipped, in one error box; nothing when all went well.
void reportImport(const population::ImportResult& result)
{
    QStringList problems;
    for (const std::string& p : result.problems) {
        problems << qs(p);
    }
    if (!result.error.empty()) {
        prompts().showError(qs(result.error), "Error", problems.join("\n"));
    } else if (!problems.isEmpty()) {
        prompts().showError(problems.join("\n"));
    }
}

class ArchiveCommands
{
  public:
    explicit ArchiveCommands(const CommandContext& context)
        : m_window(context.window), m_session(context.session), m_browser(context.browser)
    {
    }

    // Runs command unless one of these commands is running (a click or a drop let through while it
    // works or asks).
    template <typename F> void exclusive(F command)
    {
        if (m_commandRunning) {
            return;
        }
        m_commandRunning = true;
        const ScopeExit done([this] { m_commandRunning = false; });
        command();
    }

    void importFolder();
    void importFile();
    void updateList();
    void cleanUp();
    void writeListSummary();
    void update(const catalogue::FolderKey& key);
    void dropped(const QPersistentModelIndex& index, const QStringList& paths);

  private:
    catalogue::Store& catalogue() { return m_session.catalogue(); }
    const MainState& state() const { return m_window.presenter().state(); }
    population::ArchiveFolder currentFolder() const;
    // Throws "Folder path must be defined" when the current folder has no usable drive map.
    void checkFolderPath(const population::ArchiveFolder& folder)
    {
        population::folderDirectory(catalogue(), folder.key, folder.useNetwork);
    }
    void importFolderFrom(const population::ArchiveFolder& folder, const std::string& source);
    void importFilesFrom(const population::ArchiveFolder& folder, const std::vector<std::string>& files);
    // Runs an import (a core call taking the settings and the progress hooks) with the hourglass and
    // the progress dialog, then reports what stopped it.
    template <typename Import> void runImport(Import import)
    {
        const population::ArchiveSettings settings = archiveSettings(state(), m_session);
        reportImport(
            working("Importing files", [&](const population::WorkHooks& hooks) { return import(settings, hooks); }));
    }
    // Runs a core call with the hourglass and the progress dialog (label) and returns its result; the
    // call gets the dialog's hooks.
    template <typename Call> auto working(const QString& label, Call call)
    {
        m_working = true;
        const ScopeExit done([this] { m_working = false; });
        const BusyCursor busy;
        WorkProgress progress(&m_window, label);
        return call(progress.hooks());
    }
    void showFolderAgain();
    void repopulateFolder();
    void showStatus(const QString& text) { m_window.statusBar()->showMessage(text, kStatusMs); }

    MainWindow& m_window;
    CatalogueSession& m_session;
    CatalogueBrowser& m_browser;
    bool m_commandRunning = false;
    bool m_working = false; // a core call runs: window events are let through between its steps
};

population::ArchiveFolder ArchiveCommands::currentFolder() const
{
    const FolderKey& k = state().currentFolder;
    population::ArchiveFolder folder;
    folder.key = {k.driveMap, k.parentFolders, k.folder};
    folder.useNetwork = state().networkPaths;
    return folder;
}

void ArchiveCommands::showFolderAgain()
{
    runGuarded([this] { m_browser.showFolderAgain(); });
}

// Re-populate of the selected tree node catalogues what an import folder copied.
void ArchiveCommands::repopulateFolder()
{
    runGuarded([this] {
        if (m_browser.folderTree().selectedNode()) {
            m_browser.repopulate();
        } else {
            m_browser.showFolder();
        }
    });
}

void ArchiveCommands::importFolder()
{
    const population::ArchiveFolder folder = currentFolder();
    checkFolderPath(folder);
    const std::optional<QString> source = prompts().chooseFolder({}, "Import folder");
    if (source) {
        importFolderFrom(folder, source->toStdString());
    }
}

void ArchiveCommands::importFolderFrom(const population::ArchiveFolder& folder, const std::string& source)
{
    runImport([&](const population::ArchiveSettings& settings, const population::WorkHooks& hooks) {
        return population::importFolder(catalogue(), folder, source, settings,
                                        importQuestions("Source folder: " + qs(source)), hooks);
    });
    // Also after No and after a stop: what was copied before gets its records.
    repopulateFolder();
}

void ArchiveCommands::importFile()
{
    const population::ArchiveFolder folder = currentFolder();
    checkFolderPath(folder);
    const ScopeExit refresh([this] { showFolderAgain(); });
    const std::optional<QStringList> chosen = prompts().chooseOpenFiles("Import file", {}, kImportFilter);
    if (!chosen) {
        return;
    }
    std::vector<std::string> files;
    for (const QString& f : *chosen) {
        files.push_back(f.toStdString());
    }
    importFilesFrom(folder, files);
}

// A catalogue error after copying throws, worded by the core with the files left without a record.
void ArchiveCommands::importFilesFrom(const population::ArchiveFolder& folder, const std::vector<std::string>& files)
{
    runImport([&](const population::ArchiveSettings& settings, const population::WorkHooks& hooks) {
        return population::importFiles(catalogue(), folder, files, settings,
                                       importQuestions("Source files: " + sourceFilesText(files)), hooks);
    });
}

void ArchiveCommands::update(const catalogue::FolderKey& key)
{
    // A folder clicked while another core call works is shown without its update.
    if (m_working) {
        return;
    }
    const population::ArchiveSettings settings = archiveSettings(state(), m_session);
    const population::UpdateResult result = working("Updating the file list", [&](const population::WorkHooks& hooks) {
        return population::updateList(catalogue(), {key, state().networkPaths}, settings, deleteRecordQuestion(),
                                      hooks);
    });
    if (!result.problems.empty()) {
        QStringList problems;
        for (const std::string& p : result.problems) {
            problems << qs(p);
        }
        prompts().showError(problems.join("\n"));
    }
}

void ArchiveCommands::updateList()
{
    const population::ArchiveFolder folder = currentFolder();
    checkFolderPath(folder);
    const ScopeExit refresh([this] { showFolderAgain(); });
    update(folder.key);
}

void ArchiveCommands::cleanUp()
{
    const population::CleanUpResult result =
        working("Removing records of missing files", [&](const population::WorkHooks& hooks) {
            return population::cleanUp(catalogue(), state().networkPaths, cleanUpQuestion(), hooks);
        });
    if (!result.started) {
        return;
    }
    if (!result.skippedDriveMaps.empty()) {
        QStringList skipped;
        for (const std::string& d : result.skippedDriveMaps) {
            skipped << qs(d);
        }
        prompts().showMessage(skipped.join("\n"));
    }
    showStatus(QString("%1 records removed").arg(result.removed));
    runGuarded([this] { m_browser.showFolderAgain(); });
}

void ArchiveCommands::writeListSummary()
{
    DocumentList& list = m_browser.documentList();
    if (!list.isOpen()) {
        return;
    }
    const std::vector<catalogue::DocumentKey> keys = keysInListOrder(list);
    // The records' file dates change with each write; the list shows them again however it ends.
    const ScopeExit refill([this, &list] {
        runGuarded([&] {
            const catalogue::FolderKey folder = list.folder();
            list.fill(folder, state().rootPath);
        });
    });
    const population::SummaryListResult result =
        working("Writing summary information", [&](const population::WorkHooks& hooks) {
            return population::writeListSummaryInformation(catalogue(), keys, state().networkPaths, hooks);
        });
    showStatus(QString("%1 documents written, %2 skipped").arg(result.written).arg(result.skipped));
}

// A drop onto a tree node: that folder becomes current, then the dropped files are imported as Import
// file does and each dropped folder as Import folder does.
void ArchiveCommands::dropped(const QPersistentModelIndex& index, const QStringList& paths)
{
    if (!index.isValid()) {
        return;
    }
    FolderTree& tree = m_browser.folderTree();
    QStandardItem* node = tree.model()->itemFromIndex(index);
    tree.selectNode(node, false);
    m_browser.selectFolderNode(node);
    const population::ArchiveFolder folder = currentFolder();
    checkFolderPath(folder);

    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const QString& p : paths) {
        (QFileInfo(p).isDir() ? folders : files).push_back(p.toStdString());
    }
    if (!files.empty()) {
        const ScopeExit refresh([this] { showFolderAgain(); });
        importFilesFrom(folder, files);
    }
    for (const std::string& source : folders) {
        importFolderFrom(folder, source);
    }
}

} // namespace

void bindArchiveCommands(const CommandContext& context)
{
    auto commands = std::make_shared<ArchiveCommands>(context);
    MainPresenter& presenter = context.window.presenter();
    auto bind = [&presenter, commands](const std::string& name, void (ArchiveCommands::*run)()) {
        presenter.setHandler(name, [commands, run] { commands->exclusive([&] { (commands.get()->*run)(); }); });
    };
    bind("ImportFolder", &ArchiveCommands::importFolder);
    bind("ImportFile", &ArchiveCommands::importFile);
    bind("UpdateList", &ArchiveCommands::updateList);
    bind("CleanUp", &ArchiveCommands::cleanUp);
    bind("WriteListSummaryInfo", &ArchiveCommands::writeListSummary);

    // Yes to "Folder information is out of date" runs the same update, with its questions and progress;
    // the browser shows the folder after it.
    context.browser.setFolderUpdate(
        [commands](const catalogue::FolderKey& key, const std::string&) { commands->update(key); });

    FolderTree& tree = context.browser.folderTree();
    tree.setDropsEnabled(true);
    // The import runs after the drop event has returned to the file manager.
    QObject::connect(&tree, &FolderTree::filesDropped, &context.browser,
                     [commands, window = &context.window](QStandardItem* node, const QStringList& paths) {
                         const QPersistentModelIndex index(node->index());
                         QMetaObject::invokeMethod(
                             window,
                             [commands, index, paths] {
                                 commands->exclusive([&] { runGuarded([&] { commands->dropped(index, paths); }); });
                             },
                             Qt::QueuedConnection);
                     });
}

} // namespace kiv::gui
