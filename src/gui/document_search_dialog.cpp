/*
 * Searches the catalogue's documents in a modal window, either for words typed in the tool bar or
 * by the criteria of a page, and lets the user view, edit, send, print or export what was found.
 * runSearch streams the records through showBatch into m_model; the view shows them through
 * m_proxy, so a view row has to pass sourceRow before it indexes the model. showBatch processes
 * events between batches, so slots can run while a search is still on the stack: m_searching holds
 * back those that must wait, m_stopRequested ends the stream. A row that becomes current goes
 * through positionCurrent, which re-reads its record, fills the summary panel and marks a PDF as
 * pending until pageChanged finds its tab in front.
 */
#include "gui/document_search_dialog.h"

#include "gui/document_criteria_page.h"
#include "gui/document_result_model.h"
#include "gui/document_summary_panel.h"
#include "gui/error_handler.h"
#include "gui/help_window.h"
#include "gui/input_memo_dialog.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/result_list_view.h"
#include "gui/save_search_prompt.h"
#include "gui/tool_buttons.h"
#include "population/file_names.h"
#include "population/file_operations.h"
#include "population/summary_commands.h"
#include "reports/csv.h"
#include "reports/search_reports.h"
#include "util/help.h"
#include "util/strings.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfView>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// The values are tab indices of m_pages and must match the order of the addTab calls in the
// constructor.
enum Page { CriteriaPage = 0, ResultsPage = 1 };
// Tab indices of m_resultTabs, in the order buildResultsPage adds them.
enum ResultTab { ListTab = 0, PdfTab = 1 };

// The action is also added to owner itself, because a shortcut works only for an action that
// belongs to a widget. owner is the parent too and deletes the action.
QAction* makeAction(QWidget* owner, const QString& text, const QString& hint, const QIcon& icon = {})
{
    auto* action = new QAction(icon, text, owner);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    owner->addAction(action);
    return action;
}

// Goes by the end of the name alone, letter case ignored: "Plan.PDF" counts, "plan.pdf.txt" does
// not.
bool isPdfName(const std::string& fileName)
{
    const QString name = qs(fileName);
    return name.endsWith(".pdf", Qt::CaseInsensitive);
}

} // namespace

// The order of building matters: buildToolBar and buildResultsPage put the actions into their
// menus, so buildActions runs first, and updateState comes last because it touches widgets from
// all of them.
DocumentSearchDialog::DocumentSearchDialog(const catalogue::Store& catalogue, DocumentSearchSetup setup,
                                           QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_setup(std::move(setup)), m_model(new DocumentResultModel(this)),
      m_proxy(new DocumentResultProxy(this))
{
    setObjectName("FullTextFm");
    setWindowTitle("Documents search");
    setModal(true);
    setSizeGripEnabled(true);
    installHelpKey(this, help::DocumentSearch);
    // The colouring holds for rows appended afterwards, so it is set before a search can deliver
    // any.
    m_model->setColouring(m_setup.settings.randomColors, m_setup.settings.brightnessFactor);
    m_proxy->setSourceModel(m_model);

    buildActions();
    auto* bar = makeDialogToolBar(this);
    buildToolBar(bar);

    m_pages = new QTabWidget;
    m_pages->setObjectName("ElPageControl1");
    m_criteria = new DocumentCriteriaPage(m_catalogue);
    m_pages->addTab(m_criteria, "Metadata search");
    m_resultsPage = buildResultsPage();
    m_pages->addTab(m_resultsPage, "Results");
    connect(m_criteria, &DocumentCriteriaPage::searchRequested, this, guarded([this] { runSearch(); }));
    connect(m_criteria, &DocumentCriteriaPage::saveRequested, this, guarded([this] { saveSearch(); }));
    // A change on the page makes criteria handed over by setCriteria outdated; from then on
    // runSearch reads the page.
    connect(m_criteria, &DocumentCriteriaPage::changed, this, [this] { m_given.reset(); });
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { pageChanged(); });

    m_count = new QLabel;
    m_count->setObjectName("CountLabel");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_count);

    // Full-text mode has only the results page and types its words in the tool bar. Metadata mode
    // starts on the criteria page, and its results tab stays hidden until showBatch gets the first
    // rows.
    const bool fullText = m_setup.mode == DocumentSearchMode::FullText;
    m_pages->setTabVisible(CriteriaPage, !fullText);
    m_searchBoxAction->setVisible(fullText);
    m_searchAction->setVisible(fullText);
    // Each mode has its own place for saving: the tool bar in full-text mode, the criteria page in
    // metadata mode. Without a saveSearch callback neither offers it.
    m_saveAction->setVisible(fullText && m_setup.saveSearch);
    m_criteria->setSaveOffered(!fullText && m_setup.saveSearch);
    m_pages->setCurrentIndex(fullText ? ResultsPage : CriteriaPage);
    m_pages->setTabVisible(ResultsPage, fullText);
    if (fullText) {
        m_searchBox->setFocus();
    } else {
        m_criteria->fileNameEdit()->setFocus();
    }
    resize(1000, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
    updateState();
}

DocumentSearchDialog::~DocumentSearchDialog() = default;

void DocumentSearchDialog::buildActions()
{
    m_viewDoc = makeAction(this, "View document", "View document with associated program",
                           themedIcon(this, "document-open", QStyle::SP_FileIcon));
    m_viewDoc->setShortcut(Qt::Key_F9);
    m_summaryInfo = makeAction(this, "Summary information", "View summary information");
    m_summaryInfo->setShortcut(Qt::Key_F10);
    m_edit = makeAction(this, "Edit", "Edit document metadata",
                        themedIcon(this, "document-properties", QStyle::SP_FileDialogDetailedView));
    m_print = makeAction(this, "Print", "Print result list",
                         themedIcon(this, "document-print", QStyle::SP_FileDialogContentsView));
    m_export = makeAction(this, "Export…", "Export the result list as a CSV file",
                          themedIcon(this, "document-save-as", QStyle::SP_DialogSaveButton));
    m_stop = makeAction(this, "Stop", "Stop the search", themedIcon(this, "process-stop", QStyle::SP_BrowserStop));
    m_sendToFolder = makeAction(this, "Any folder", "Copy the selected documents to a folder");
    m_sendAsEmail = makeAction(this, "As email attachment", "Send the selected documents by e-mail");
    // Window-wide, so that F9 and F10 work wherever the focus is in the dialog, not just in the
    // list.
    for (QAction* a : {m_viewDoc, m_summaryInfo}) {
        a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(m_viewDoc, &QAction::triggered, this, guarded([this] { viewCurrent(); }));
    connect(m_summaryInfo, &QAction::triggered, this, guarded([this] { showSummaryInformation(); }));
    connect(m_edit, &QAction::triggered, this, guarded([this] { editCurrent(); }));
    connect(m_print, &QAction::triggered, this, guarded([this] { print(); }));
    connect(m_export, &QAction::triggered, this, guarded([this] { exportList(); }));
    // Stop merely raises a flag. The search ends when showBatch has come back from processEvents
    // and returns false.
    connect(m_stop, &QAction::triggered, this, [this] { stopSearch(); });
    connect(m_sendToFolder, &QAction::triggered, this, guarded([this] { sendToFolder(); }));
    connect(m_sendAsEmail, &QAction::triggered, this, guarded([this] { sendAsEmail(); }));
}

void DocumentSearchDialog::buildToolBar(QToolBar* bar)
{
    m_searchBox = new QLineEdit;
    m_searchBox->setObjectName("SearchValue1");
    m_searchBox->setPlaceholderText("Words to find");
    m_searchBox->setClearButtonEnabled(true);
    // Wide enough for a few words, narrow enough that the tool bar's buttons fit 1024 pixels.
    m_searchBox->setMinimumWidth(220);
    m_searchBox->setMaximumWidth(240);
    // A widget in a tool bar is shown and hidden through the action addWidget returns, not through
    // the widget itself, so the constructor needs this pointer to hide the box in metadata mode.
    m_searchBoxAction = bar->addWidget(m_searchBox);
    m_searchAction = bar->addAction(themedIcon(this, "edit-find", QStyle::SP_FileDialogContentsView), "Search");
    m_searchAction->setToolTip("Search");
    connect(m_searchBox, &QLineEdit::textChanged, this, [this] { searchTextChanged(); });
    // Enter in an empty box does nothing, in step with the Search action, which updateState
    // disables while the box is empty.
    connect(m_searchBox, &QLineEdit::returnPressed, this, guarded([this] {
                if (!m_searchBox->text().isEmpty()) {
                    runSearch();
                }
            }));
    connect(m_searchAction, &QAction::triggered, this, guarded([this] { runSearch(); }));
    m_saveAction = bar->addAction(themedIcon(this, "document-save", QStyle::SP_DialogSaveButton), "Save search…");
    m_saveAction->setToolTip("Save these words under a name, for every workstation");
    connect(m_saveAction, &QAction::triggered, this, guarded([this] { saveSearch(); }));

    auto* viewButton = addToolButton(bar, "ViewBtn", "View", m_viewDoc->icon(), "View");
    auto* viewMenu = new QMenu(viewButton);
    viewMenu->addAction(m_viewDoc);
    viewMenu->addAction(m_summaryInfo);
    viewButton->setMenu(viewMenu);
    viewButton->setPopupMode(QToolButton::InstantPopup);
    bar->addAction(m_edit);
    bar->addAction(m_print);
    bar->addAction(m_export);
    bar->addAction(m_stop);
    bar->addSeparator();
    auto* closeButton = addToolButton(bar, "CloseBtn", "Close",
                                      themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    auto* helpButton =
        addToolButton(bar, "HelpBtn", "Help", themedIcon(this, "help-contents", QStyle::SP_DialogHelpButton), "Help");
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    connect(helpButton, &QToolButton::clicked, this, [] { HelpWindow::showHelp(help::DocumentSearch); });
}

// Builds the list with its summary panel below and the PDF view as a second tab. The returned tab
// widget has no parent yet; the constructor's addTab gives it one.
QWidget* DocumentSearchDialog::buildResultsPage()
{
    m_view = new QTreeView;
    m_view->setObjectName("DocTree1");
    setUpResultView(m_view, m_proxy);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_view->header();
    header->setStretchLastSection(false);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortByColumn(column); });
    connect(m_view, &QTreeView::doubleClicked, this, guarded([this] { viewCurrent(); }));
    // These connections belong to the selection model the view has now. Setting another model on
    // the view would create a new one and leave them behind, so they follow setUpResultView.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this] { positionCurrent(); }));
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateState(); });

    auto* menu = new QMenu(this);
    QMenu* viewMenu = menu->addMenu("View");
    viewMenu->addAction(m_viewDoc);
    viewMenu->addAction(m_summaryInfo);
    menu->addAction(m_edit);
    QMenu* sendMenu = menu->addMenu("Send");
    sendMenu->addAction(m_sendToFolder);
    sendMenu->addAction(m_sendAsEmail);
    // For a scrolling view the position arrives in the viewport's coordinates, hence the mapping
    // through viewport(); mapping through the view would be off by the height of the header. popup
    // returns at once, so a running search is not held up by an open menu.
    connect(m_view, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(m_view->viewport()->mapToGlobal(pos)); });

    m_summary = new DocumentSummaryPanel(m_catalogue);
    m_summary->setVisible(false);
    auto* split = new QSplitter(Qt::Vertical);
    split->setObjectName("ListSplitter");
    split->addWidget(m_view);
    split->addWidget(m_summary);
    // The list takes most of the height; the summary a third.
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);

    m_pdf = new QPdfDocument(this);
    auto* pdfView = new QPdfView;
    pdfView->setObjectName("PdfView1");
    pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    pdfView->setDocument(m_pdf);

    m_resultTabs = new QTabWidget;
    m_resultTabs->setObjectName("ResultPages");
    m_resultTabs->setTabPosition(QTabWidget::South);
    m_resultTabs->addTab(split, "Documents list ");
    m_resultTabs->addTab(pdfView, "PDF view ");
    // The tab appears only while the positioned document is a PDF and the pdfViewer setting is on;
    // see positionCurrent.
    m_resultTabs->setTabVisible(PdfTab, false);
    connect(m_resultTabs, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    return m_resultTabs;
}

// accept and reject both end here. A search that is running returns only after this call has, when
// showBatch sees the flag, so the dialog object has to live on until runSearch is finished.
void DocumentSearchDialog::done(int result)
{
    // A running search ends first: its loop is below this call on the stack.
    stopSearch();
    QDialog::done(result);
}

// ---- Searching --------------------------------------------------------------------------------

void DocumentSearchDialog::searchTextChanged()
{
    // The box is read-only during a search, but setText from code still changes it and gets here.
    if (m_searching) {
        stopSearch();
    }
    clearResults();
    updateState();
}

// Brings the results page back to its empty state. The column widths and the chosen sort are kept
// for the next search.
void DocumentSearchDialog::clearResults()
{
    m_model->clear();
    m_positioned.reset();
    // A pending PDF goes with its document; otherwise the next tab change could try to load it for
    // a list that no longer holds it.
    m_pdfPending = false;
    m_summary->setVisible(false);
    m_resultTabs->setTabVisible(PdfTab, false);
    m_count->clear();
}

void DocumentSearchDialog::runSearch()
{
    // Input handled inside showBatch can ask for another search while one is on the stack. A
    // nested run would mix its rows into the same model, so the request is dropped.
    if (m_searching) {
        return;
    }
    const bool fullText = m_setup.mode == DocumentSearchMode::FullText;
    // The search is built before the old results are cleared, so an exception from building it
    // leaves the list and the state flags as they were.
    const search::DocumentSearch search =
        fullText ? search::documentFullTextSearch(toStd(m_searchBox->text()))
                 : search::documentMetadataSearch(m_given ? *m_given : m_criteria->criteria());
    // Given criteria serve one search only; the next one reads the page again.
    m_given.reset();
    clearResults();
    // Set before updateState, which otherwise would hide the results tab in metadata mode, as the
    // list has just been emptied.
    m_searching = true;
    m_stopRequested = false;
    m_stopped = false;
    updateState();
    search::StreamOutcome outcome;
    try {
        outcome = search::streamDocumentSearch(
            m_catalogue, search, [this](std::vector<catalogue::DocumentRecord>& batch) { return showBatch(batch); }, {},
            m_batchSizes);
    } catch (...) {
        // Without this reset a failed search would leave the box read-only, the criteria page
        // disabled and every later runSearch returning at once. The exception goes on to the
        // caller.
        m_searching = false;
        updateState();
        throw;
    }
    // Cleared before searchEnded, whose updateState has to enable the actions again and which may
    // wait in a message box.
    m_searching = false;
    m_stopped = outcome.stopped;
    searchEnded(outcome.rows);
}

// Takes one batch from the running search and returns whether to go on. The records are moved out
// of batch, so it must not be read afterwards.
bool DocumentSearchDialog::showBatch(std::vector<catalogue::DocumentRecord>& batch)
{
    // Asked before the rows are appended, since afterwards the count is no longer 0.
    const bool first = rowCount() == 0;
    m_model->appendRows(batch, Locale::system());
    if (first) {
        // The first rows show at once on the results page.
        m_pages->setTabVisible(ResultsPage, true);
        m_pages->setCurrentIndex(ResultsPage);
        fitColumns();
    }
    m_count->setText(QString("Searching: %1 documents found").arg(rowCount()));
    updateState();
    emit batchShown(rowCount());
    // The window takes input between batches (Stop, scrolling, selecting a row).
    QCoreApplication::processEvents();
    // The flag is read after the batch is listed, so stopping never takes rows away: stopped
    // during the second batch of 50, the list keeps 100.
    return !m_stopRequested;
}

void DocumentSearchDialog::stopSearch()
{
    if (m_searching) {
        m_stopRequested = true;
    }
}

void DocumentSearchDialog::setSearchText(const QString& text)
{
    // textChanged clears the old results, but is sent only when the text differs; setting the text
    // the box already holds keeps them.
    m_searchBox->setText(text);
}

void DocumentSearchDialog::setCriteria(const search::DocumentCriteria& criteria)
{
    m_criteria->setCriteria(criteria);
    m_given = criteria; // after the page's changes, which forget an earlier one
}

// Reads the page even while m_given is set, so a saved metadata search is what the page shows.
search::SavedSearch DocumentSearchDialog::currentSearch()
{
    return m_setup.mode == DocumentSearchMode::FullText
               ? search::fullTextSavedSearch(search::SavedSearchKind::Documents, toStd(m_searchBox->text()))
               : search::metadataSavedSearch(m_criteria->criteria());
}

void DocumentSearchDialog::saveSearch()
{
    if (m_setup.saveSearch && !m_searching) {
        m_setup.saveSearch(currentSearch());
    }
}

// Metadata mode needs both tests: updateState disables the whole page during a search, which
// saveEnabled of the page need not reflect.
bool DocumentSearchDialog::saveEnabled() const
{
    if (!m_setup.saveSearch) {
        return false;
    }
    return m_setup.mode == DocumentSearchMode::FullText ? m_saveAction->isEnabled()
                                                        : m_criteria->saveEnabled() && m_criteria->isEnabled();
}

void DocumentSearchDialog::searchEnded(int64_t rows)
{
    const bool fullText = m_setup.mode == DocumentSearchMode::FullText;
    // Done when the list is complete and before a row is chosen, so that row 0 below is the first
    // in the sorted order, not the first one found.
    m_sort.reapply(m_proxy);
    if (rows == 0) {
        if (!fullText) {
            m_pages->setTabVisible(ResultsPage, false);
        }
        // The window is brought up to date first, because it stays visible behind the message.
        updateState();
        prompts().showMessage(search::kNoResults);
        return;
    }
    m_count->setText(m_stopped ? QString("Search stopped: %1 documents found").arg(rows)
                               : QString("%1 documents found").arg(rows));
    // Full-text mode shows the first document's summary at once; metadata mode selects nothing.
    if (fullText && !m_view->currentIndex().isValid()) {
        selectRow(0);
    }
    updateState();
}

// ---- The positioned document ------------------------------------------------------------------

void DocumentSearchDialog::positionCurrent()
{
    // The current row, also while a click has not selected it yet.
    const int row = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : -1;
    if (row < 0) {
        return;
    }
    // The model is addressed by source row: under a sort, view row 0 may be source row 7. The
    // number is taken before the record is replaced, since new cell texts can change the row's
    // place in the view.
    const int source = m_proxy->sourceRow(row);
    const std::optional<catalogue::DocumentRecord> rec = m_catalogue.findDocument(record(row).key());
    // A row whose record is gone leaves the panel on the document positioned before.
    if (!rec) {
        return;
    }
    // The listed cells follow the catalogue, so changes made since the search show up when the row
    // is visited.
    m_model->replaceRecord(source, *rec, Locale::system());
    m_positioned = *rec;
    m_summary->setVisible(true);
    m_summary->showRecord(*rec);
    const bool pdf = m_setup.settings.pdfViewer && isPdfName(rec->fileName);
    // The PDF tab is left before it is hidden, so that the document list comes to the front by
    // choice and not by the tab widget's own pick.
    if (!pdf && m_resultTabs->currentIndex() == PdfTab) {
        m_resultTabs->setCurrentIndex(ListTab);
    }
    m_resultTabs->setTabVisible(PdfTab, pdf);
    m_pdfPending = pdf;
    // With the PDF tab already in front no currentChanged will come, so the load for the new
    // document is started by hand.
    if (pdf && m_resultTabs->currentIndex() == PdfTab) {
        pageChanged();
    }
    updateState();
}

void DocumentSearchDialog::pageChanged()
{
    // The PDF is loaded when its page is shown, once while its document stays positioned.
    if (!m_pdfPending || !m_positioned || m_pages->currentIndex() != ResultsPage ||
        m_resultTabs->currentIndex() != PdfTab) {
        return;
    }
    // Cleared before loading, so a failed load is not repeated at each change of tabs; positioning
    // a document again sets it anew.
    m_pdfPending = false;
    // The tab signals are connected to pageChanged without guarded, so the path lookup, which may
    // throw, gets its guard here.
    runGuarded([this] {
        m_loadedPdf = qs(population::documentPath(m_catalogue, m_positioned->key(), m_setup.networkPaths));
        m_pdf->load(m_loadedPdf);
    });
}

void DocumentSearchDialog::showPdfTab()
{
    if (!pdfTabShown()) {
        return;
    }
    // Changing the tabs is enough: pageChanged loads a pending PDF as soon as both tabs are in
    // front.
    m_pages->setCurrentIndex(ResultsPage);
    m_resultTabs->setCurrentIndex(PdfTab);
}

// ---- Actions --------------------------------------------------------------------------------

void DocumentSearchDialog::viewCurrent()
{
    const int row = currentViewRow();
    if (row >= 0) {
        BusyCursor busy;
        population::viewDocument(m_catalogue, record(row).key(), m_setup.networkPaths);
    }
}

void DocumentSearchDialog::showSummaryInformation()
{
    const int row = currentViewRow();
    if (row < 0) {
        return;
    }
    const std::string path = population::documentPath(m_catalogue, record(row).key(), m_setup.networkPaths);
    // A document without summary information shows no message at all.
    if (const std::optional<std::string> text = population::summaryInformationText(path)) {
        prompts().showMessage(qs(*text), QStringLiteral("Summary information"));
    }
}

void DocumentSearchDialog::editCurrent()
{
    const int row = currentViewRow();
    if (row < 0 || !m_setup.editor || m_searching) {
        return;
    }
    // The editor gets no copy of the settings: its own PDF view stays off here.
    m_setup.editor(documentEditRequest(m_catalogue, record(row).key(), m_setup.userId, catalogue::UserSettings{},
                                       m_setup.networkPaths));
    // Re-reads the record after the editor returns, so that the row, the summary panel and the PDF
    // tab show the edited state.
    positionCurrent();
}

void DocumentSearchDialog::sendToFolder()
{
    const auto keys = selectedKeys();
    if (!keys.empty() && m_setup.sendToFolder && !m_searching) {
        m_setup.sendToFolder(keys);
    }
}

void DocumentSearchDialog::sendAsEmail()
{
    const auto keys = selectedKeys();
    if (!keys.empty() && m_setup.sendAsEmail && !m_searching) {
        m_setup.sendAsEmail(keys);
    }
}

// The rows come in view order with the texts shown, so that print and export follow the current
// sort.
std::vector<std::vector<std::string>> DocumentSearchDialog::listedCells() const
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r) {
        std::vector<std::string> cells;
        for (int c = 0; c < ResultColumnCount; ++c) {
            cells.push_back(toStd(cellText(r, c)));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

void DocumentSearchDialog::print()
{
    QString text;
    {
        // The inner block ends the busy cursor before the memo window opens and waits for the
        // user.
        BusyCursor busy;
        const bool fullText = m_setup.mode == DocumentSearchMode::FullText;
        text = qs(reports::buildDocumentSearchReport(listedCells(), fullText, toStd(m_searchBox->text()),
                                                     reports::ReportContext::current()));
    }
    showInputMemo(this, kReportCaption, "", true, ".htm", text);
}

void DocumentSearchDialog::exportList()
{
    const auto file = prompts().chooseSaveFile("Export", {}, "CSV files (*.csv)", "csv");
    if (!file) {
        return;
    }
    // Any answer but Yes leaves the existing file untouched.
    if (QFileInfo::exists(*file) && prompts().askYesNo(InputMemoDialog::kOverwriteQuestion) != Answer::Yes) {
        return;
    }
    BusyCursor busy;
    str::saveStrToFile(toStd(*file), reports::csvText(search::documentResultHeaders(), listedCells()));
}

void DocumentSearchDialog::sortByColumn(int column)
{
    if (column < 0 || column >= ResultColumnCount) {
        return;
    }
    m_sort.click(column, m_proxy, m_view);
}

// ---- State ----------------------------------------------------------------------------------

void DocumentSearchDialog::updateState()
{
    // The one place that derives the state of actions and tabs. Code that changes the rows, the
    // selection, the search text or m_searching has to call it afterwards.
    const bool selected = currentViewRow() >= 0;
    const bool fullText = m_setup.mode == DocumentSearchMode::FullText;
    m_viewDoc->setEnabled(selected);
    m_summaryInfo->setEnabled(selected);
    // Edit and Send wait for the end of a search: the catalogue is being read.
    m_edit->setEnabled(selected && m_setup.editor && !m_searching);
    m_sendToFolder->setEnabled(selected && m_setup.sendToFolder && !m_searching);
    m_sendAsEmail->setEnabled(selected && m_setup.sendAsEmail && !m_searching);
    m_print->setEnabled(rowCount() > 0 && !m_searching);
    m_export->setEnabled(rowCount() > 0 && !m_searching);
    m_stop->setEnabled(m_searching);
    m_searchAction->setEnabled(!m_searching && !m_searchBox->text().isEmpty());
    // The search is built only to learn whether the text is accepted, and the result is dropped.
    // Saving is thus offered for exactly the texts that runSearch could turn into a search.
    m_saveAction->setEnabled(!m_searching &&
                             coreAccepts([this] { search::documentFullTextSearch(toStd(m_searchBox->text())); }));
    // Read-only rather than disabled, so the box keeps the focus and its words stay readable
    // during the search.
    m_searchBox->setReadOnly(m_searching);
    m_criteria->setEnabled(!m_searching);
    // A hidden label takes no room in the layout, so an empty count leaves no gap below the pages.
    m_count->setVisible(!m_count->text().isEmpty());
    // Metadata mode has nothing to show without rows. The test of m_searching keeps the tab in
    // place when a repeated search starts with an emptied list.
    if (!fullText && rowCount() == 0 && !m_searching) {
        m_pages->setTabVisible(ResultsPage, false);
    }
}

void DocumentSearchDialog::fitColumns()
{
    if (m_columnsFitted) {
        return;
    }
    // Fitted once per window, on the first batch of the first search; later searches keep the
    // widths, including those the user has dragged.
    m_columnsFitted = true;
    fitResultColumns(m_view, ResultColumnCount);
    // The title takes the width left over (titles are the longest texts, often empty in the first rows).
    m_view->header()->setSectionResizeMode(ResultColTitle, QHeaderView::Stretch);
}

// The keys come in the selection model's order, which need not be the order of the rows in the
// view.
std::vector<catalogue::DocumentKey> DocumentSearchDialog::selectedKeys() const
{
    std::vector<catalogue::DocumentKey> keys;
    for (const QModelIndex& index : m_view->selectionModel()->selectedRows()) {
        keys.push_back(record(index.row()).key());
    }
    return keys;
}

// The current row counts only while it is selected: after Ctrl+click has deselected it, it is
// still current but gives -1, and the actions are disabled. positionCurrent deliberately asks for
// less.
int DocumentSearchDialog::currentViewRow() const
{
    const QModelIndex index = m_view->currentIndex();
    return index.isValid() && m_view->selectionModel()->isSelected(index) ? index.row() : -1;
}

int DocumentSearchDialog::rowCount() const
{
    return m_proxy->rowCount();
}

// viewRow must be a listed row: for any other sourceRow gives -1, and row() throws on it. The
// reference points into the model's rows, so it must not be kept across appendRows, clear or
// replaceRecord.
const catalogue::DocumentRecord& DocumentSearchDialog::record(int viewRow) const
{
    return m_model->row(m_proxy->sourceRow(viewRow)).record;
}

QString DocumentSearchDialog::cellText(int viewRow, int column) const
{
    return resultCellText(m_proxy, viewRow, column);
}

QColor DocumentSearchDialog::rowBackground(int viewRow) const
{
    return resultRowBackground(m_proxy, viewRow);
}

void DocumentSearchDialog::selectRow(int viewRow)
{
    selectResultRow(m_view, viewRow);
}

// Empty until a row is positioned and again after clearResults. It can differ from the current row
// when that row's record is gone from the catalogue.
std::optional<catalogue::DocumentKey> DocumentSearchDialog::positionedKey() const
{
    return m_positioned ? std::optional(m_positioned->key()) : std::nullopt;
}

void DocumentSearchDialog::seedColours(unsigned seed)
{
    m_model->seedColours(seed);
}

bool DocumentSearchDialog::resultsTabShown() const
{
    return m_pages->isTabVisible(ResultsPage);
}

bool DocumentSearchDialog::resultsTabActive() const
{
    return m_pages->currentIndex() == ResultsPage;
}

// Tells whether the tab is offered, not whether it is in front.
bool DocumentSearchDialog::pdfTabShown() const
{
    return m_resultTabs->isTabVisible(PdfTab);
}

// Counts the pages of the file loaded last. After moving to another PDF that is still the earlier
// one until the PDF tab is shown.
int DocumentSearchDialog::pdfPageCount() const
{
    return m_pdf->pageCount();
}

bool DocumentSearchDialog::printEnabled() const
{
    return m_print->isEnabled();
}

bool DocumentSearchDialog::exportEnabled() const
{
    return m_export->isEnabled();
}

bool DocumentSearchDialog::editEnabled() const
{
    return m_edit->isEnabled();
}

} // namespace kiv::gui
