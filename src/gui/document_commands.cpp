#include "gui/document_commands.h"

#include "gui/archive_questions.h"
#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/document_list.h"
#include "gui/error_handler.h"
#include "gui/file_list_commands.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "population/file_names.h"
#include "population/file_operations.h"
#include "population/summary_commands.h"

#include <optional>

namespace kiv::gui {

namespace {

// At most this many file names are listed under the delete question.
constexpr size_t kNamesShown = 10;

using Target = DocumentCommandTarget;

// The row the single-document commands act on: the first selected row in view order.
std::optional<int> selectedRow(const Target& t)
{
    const std::vector<int> rows = t.list().selectedRows();
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

// The file names shown under the delete question, one a line (a long list is cut short).
QString namesOf(const std::vector<catalogue::DocumentKey>& keys)
{
    std::vector<std::string> names;
    for (const auto& key : keys) {
        names.push_back(key.fileName);
    }
    return joinLines(names, kNamesShown);
}

void viewDocument(const Target& t)
{
    if (const auto row = selectedRow(t)) {
        BusyCursor busy;
        population::viewDocument(*t.catalogue, t.list().documentKey(*row), t.useNetwork());
    }
}

// Delete: both questions ("Delete selected ...", "Delete permanently?") name the files under them and
// default to No. The folder is shown again after the work, also after a cancel.
void deleteDocuments(const Target& t)
{
    const auto keys = t.list().selectedDocumentKeys();
    if (keys.empty()) {
        return;
    }
    const files::ConfirmFn confirm = destructiveQuestion(namesOf(keys));
    population::DeleteResult result;
    {
        DeferredProgress progress(t.window, QStringLiteral("Deleting files"));
        result = population::deleteDocuments(*t.catalogue, keys, t.useNetwork(), confirm, progress.hooks());
    }
    if (!result.started) {
        return;
    }
    showProblems(result.problems);
    t.browser->showFolderAgain();
}

// Summary information: nothing happens for a file without it (missing, or no place to keep it).
void showSummary(const Target& t)
{
    const auto row = selectedRow(t);
    if (!row) {
        return;
    }
    const std::string path = population::documentPath(*t.catalogue, t.list().documentKey(*row), t.useNetwork());
    if (const std::optional<std::string> text = population::summaryInformationText(path)) {
        prompts().showMessage(qs(*text), QStringLiteral("Summary information"));
    }
}

// Writes the record's fields into the file; the row then shows the record's new file date. A file
// that is missing or cannot hold the information, or a document without a record, is left alone.
void writeSummary(const Target& t)
{
    const auto row = selectedRow(t);
    if (!row) {
        return;
    }
    const population::SummaryWrite written =
        population::writeSummaryInformation(*t.catalogue, t.list().documentKey(*row), t.useNetwork());
    if (written == population::SummaryWrite::Written) {
        t.list().refreshRow(*row);
    }
}

} // namespace

void bindDocumentCommands(MainWindow& window, catalogue::Store& catalogue, CatalogueBrowser& browser)
{
    const Target t{&window, &catalogue, &browser};
    MainPresenter& presenter = window.presenter();
    presenter.setHandler("ViewDoc", [t] { viewDocument(t); });
    presenter.setHandler("DeleteDoc", [t] { deleteDocuments(t); });
    presenter.setHandler("Summaryinfo", [t] { showSummary(t); });
    presenter.setHandler("WriteSummaryInfo", [t] { writeSummary(t); });
    bindFileListCommands(window, catalogue, browser);
}

void bindDocumentCommands(const CommandContext& context)
{
    bindDocumentCommands(context.window, context.session.catalogue(), context.browser);
}

} // namespace kiv::gui
