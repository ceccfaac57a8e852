/*
 * Runs a folder search in a tabbed window and lists the rows while they are still arriving. Text
 * or criteria are built into a search, runSearch() streams its batches into the result model, and
 * the view reads them through a sorting proxy; the selected row fills the folder page and is what
 * Select hands back. runSearch() lets events in between batches, so slots can be entered while
 * m_searching is set. Stopping, closing and selecting then only leave a request, and updateState()
 * carries out a pending close once the search has ended.
 */
#include "gui/folder_search_dialog.h"

#include "gui/error_handler.h"
#include "gui/file_list_commands.h"
#include "gui/folder_search_criteria.h"
#include "gui/folder_search_info.h"
#include "gui/folder_search_models.h"
#include "gui/help_window.h"
#include "gui/input_memo_dialog.h"
#include "gui/prompts.h"
#include "gui/qt_strings.h"
#include "gui/save_search_prompt.h"
#include "gui/tool_buttons.h"
#include "reports/csv.h"
#include "reports/search_reports.h"
#include "search/statement.h"
#include "util/error.h"
#include "util/help.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace kiv::gui {

namespace {

// The values are tab indices, so they must match the order of the addTab calls. Hiding a tab with
// setTabVisible leaves the other indices unchanged.
enum Page { MetaPage = 0, ResultPage = 1, FolderPage = 2 };

// The result columns' starting widths: Drive, Parent folders, Folder, Title, Date, Time.
constexpr int kResultWidths[FolderResultColumnCount] = {110, 300, 200, 320, 100, 100};

} // namespace

FolderSearchDialog::FolderSearchDialog(const catalogue::Store& catalogue, FolderSearchSetup setup, QWidget* parent)
    : QDialog(parent), m_catalogue(catalogue), m_setup(std::move(setup)), m_pages(new QTabWidget),
      m_criteria(new FolderCriteriaPage(catalogue)), m_resultsPage(new QWidget), m_resultView(new QTreeView),
      m_results(new FolderResultModel(this)), m_proxy(new FolderResultProxy(this)),
      m_info(new FolderSearchInfo(catalogue, m_setup))
{
    setObjectName("FldrSrchFm");
    setWindowTitle("Folders search");
    setSizeGripEnabled(true);
    installHelpKey(this, help::FolderSearch);

    buildToolBar();
    buildResults();
    m_pages->setObjectName("ElPageControl1");
    m_pages->addTab(m_criteria, "Metadata search");
    m_pages->addTab(m_resultsPage, "Results");
    m_pages->addTab(m_info, "Folder info");
    m_pages->setTabVisible(FolderPage, false);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // The documents are filled in when the folder page is opened, not at each selection, so
        // moving through the results stays light.
        if (index == FolderPage) {
            runGuarded([this] { m_info->fillDocuments(); });
        }
        updateState();
    });
    connect(m_criteria, &FolderCriteriaPage::searchRequested, this, guarded([this] { search(); }));
    connect(m_criteria, &FolderCriteriaPage::saveRequested, this, guarded([this] { saveSearch(); }));
    // Criteria kept by setCriteria count only until a field changes; from then on the page is what
    // gets searched.
    connect(m_criteria, &FolderCriteriaPage::changed, this, [this] { m_given.reset(); });
    m_criteria->setSaveOffered(!m_setup.fullText && m_setup.saveSearch);

    // buildToolBar() made this layout, so it has to run before this line.
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    layout->addWidget(m_pages, 1);

    // Full-text mode starts on an empty result page and does not offer the criteria; metadata mode
    // keeps the result page hidden until a search has something to show.
    if (m_setup.fullText) {
        m_pages->setTabVisible(MetaPage, false);
        m_pages->setCurrentIndex(ResultPage);
        m_searchBox->setFocus();
    } else {
        m_pages->setTabVisible(ResultPage, false);
        m_pages->setCurrentIndex(MetaPage);
        m_criteria->fillChoices();
    }
    // Without a primary screen 1280 x 860 is assumed. The size is capped at nine tenths of the
    // screen: 1920 x 1080 gives 1280 x 860, while 1280 x 860 gives 1152 x 774.
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 860);
    resize(std::min(1280, screen.width() * 9 / 10), std::min(860, screen.height() * 9 / 10));
    updateState();
}

FolderSearchDialog::~FolderSearchDialog() = default;

void FolderSearchDialog::buildToolBar()
{
    QToolBar* bar = makeDialogToolBar(this);
    m_searchBox = new QLineEdit;
    m_searchBox->setObjectName("SearchValue1");
    m_searchBox->setPlaceholderText("Words to search for");
    m_searchBox->setClearButtonEnabled(true);
    m_searchBox->setMinimumWidth(280);
    QAction* box = bar->addWidget(m_searchBox);
    m_searchButton =
        addToolButton(bar, "SearchBtn1", "Search", themedIcon(this, "edit-find", QStyle::SP_FileDialogContentsView),
                      "Search the folders for the words");
    m_saveButton = addToolButton(bar, "SaveSearchBtn1", "Save search…",
                                 themedIcon(this, "document-save", QStyle::SP_DialogSaveButton),
                                 "Save these words under a name, for every workstation");
    bar->addSeparator();
    m_selectButton =
        addToolButton(bar, "SelectBtn", "Select", themedIcon(this, "go-jump", QStyle::SP_DialogApplyButton),
                      "Show the selected folder in the main window");
    m_printButton =
        addToolButton(bar, "PrintBtn", "Print", themedIcon(this, "document-print", QStyle::SP_FileDialogContentsView),
                      "Report of the page shown");
    bar->addSeparator();
    auto* close = addToolButton(bar, "CloseBtn", "Close",
                                themedIcon(this, "window-close", QStyle::SP_DialogCloseButton), "Close");
    auto* help =
        addToolButton(bar, "HelpBtn", "Help", themedIcon(this, "help-contents", QStyle::SP_DialogHelpButton), "Help");
    const bool offerSave = m_setup.fullText && m_setup.saveSearch;
    // A widget in a tool bar is shown or hidden through the QAction the bar made for it, so the
    // buttons' actions are looked up first.
    for (QAction* a : bar->actions()) {
        if (bar->widgetForAction(a) == m_searchButton) {
            a->setVisible(m_setup.fullText);
        } else if (bar->widgetForAction(a) == m_saveButton) {
            a->setVisible(offerSave);
        }
    }
    box->setVisible(m_setup.fullText);
    connect(m_searchBox, &QLineEdit::textChanged, this, [this] { searchChanged(); });
    connect(m_searchBox, &QLineEdit::returnPressed, this, guarded([this] {
                // Enter works even while the Search button is disabled, so the empty text is
                // checked here again.
                if (!m_searchBox->text().isEmpty()) {
                    search();
                }
            }));
    connect(m_searchButton, &QToolButton::clicked, this, guarded([this] { search(); }));
    connect(m_saveButton, &QToolButton::clicked, this, guarded([this] { saveSearch(); }));
    connect(m_selectButton, &QToolButton::clicked, this, guarded([this] { selectFolder(); }));
    connect(m_printButton, &QToolButton::clicked, this, guarded([this] { print(); }));
    // reject is virtual, so this reaches the override below, which waits for a running search.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    connect(help, &QToolButton::clicked, this, [] { HelpWindow::showHelp(help::FolderSearch); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(bar);
}

void FolderSearchDialog::buildResults()
{
    m_resultsPage->setObjectName("ResultTabSheet");
    m_proxy->setSourceModel(m_results);
    m_resultView->setObjectName("FolderTree1");
    setUpListView(m_resultView, m_proxy, QAbstractItemView::SingleSelection);
    QHeaderView* header = m_resultView->header();
    for (int c = 0; c < FolderResultColumnCount; ++c) {
        header->resizeSection(c, kResultWidths[c]);
    }
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { sortResults(column); });
    // The view's selection model comes with its model, so the connection has to follow
    // setUpListView.
    connect(m_resultView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { runGuarded([this] { resultSelectionChanged(); }); });
    connect(m_resultView, &QTreeView::doubleClicked, this, [this] { showPage(FolderPage); });

    m_status = new QLabel;
    m_status->setObjectName("ResultCount");
    m_stopButton = new QPushButton("Stop");
    m_stopButton->setObjectName("StopBtn");
    m_stopButton->setIcon(themedIcon(this, "process-stop", QStyle::SP_BrowserStop));
    m_stopButton->setToolTip("Stop the search; the folders found so far stay listed");
    connect(m_stopButton, &QPushButton::clicked, this, [this] { stopSearch(); });
    m_exportButton = new QPushButton("Export…");
    m_exportButton->setObjectName("ExportBtn");
    m_exportButton->setIcon(themedIcon(this, "document-save-as", QStyle::SP_DialogSaveButton));
    m_exportButton->setToolTip("Save the folders listed as a CSV file");
    connect(m_exportButton, &QPushButton::clicked, this, guarded([this] { exportResults(); }));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(m_status, 1);
    statusRow->addWidget(m_stopButton);
    statusRow->addWidget(m_exportButton);

    auto* layout = new QVBoxLayout(m_resultsPage);
    layout->addWidget(m_resultView, 1);
    layout->addLayout(statusRow);
}

void FolderSearchDialog::setSearchText(const QString& text)
{
    m_searchBox->setText(text);
}

void FolderSearchDialog::setCriteria(const search::FolderCriteria& criteria)
{
    // The form may be unable to take its lines back; keeping the criteria in m_given lets the next
    // search use them whole all the same.
    m_criteria->setCriteria(criteria);
    m_given = criteria; // after the page's changes, which forget an earlier one
}

search::SavedSearch FolderSearchDialog::currentSearch() const
{
    return m_setup.fullText ? search::fullTextSavedSearch(search::SavedSearchKind::Folders, toStd(m_searchBox->text()))
                            : search::metadataSavedSearch(m_criteria->criteria());
}

void FolderSearchDialog::saveSearch()
{
    if (m_setup.saveSearch && !m_searching) {
        m_setup.saveSearch(currentSearch());
    }
}

bool FolderSearchDialog::saveEnabled() const
{
    if (!m_setup.saveSearch) {
        return false;
    }
    return m_setup.fullText ? m_saveButton->isEnabled() : m_criteria->saveEnabled() && m_criteria->isEnabled();
}

// Typing in the search box: the old results go, and the search waits for words.
void FolderSearchDialog::searchChanged()
{
    m_results->clear();
    m_status->clear();
    m_pages->setTabVisible(FolderPage, false);
    updateState();
}

void FolderSearchDialog::search()
{
    // runSearch() processes events, so a second call could arrive before the first has returned.
    if (m_searching) {
        return;
    }
    if (m_setup.fullText) {
        runSearch(search::folderFullTextSearch(toStd(m_searchBox->text())));
        return;
    }
    // Criteria given by setCriteria serve one search; later ones read the page. The search is
    // built before runSearch() is entered, so if building fails the listed results are still
    // there.
    const search::FolderCriteria criteria = m_given ? *m_given : m_criteria->criteria();
    m_given.reset();
    runSearch(search::folderMetadataSearch(criteria));
}

void FolderSearchDialog::runSearch(const search::FolderSearch& built)
{
    m_results->clear();
    m_problems.clear();
    m_pages->setTabVisible(FolderPage, false);
    m_searching = true;
    m_stopRequested = false;
    m_stopped = false;
    m_status->setText("Searching…");
    updateState();
    // Runs on every way out, exceptions included. updateState() then also closes the window if
    // that was asked for during the search, so no close happens while this method still works with
    // the results.
    const ScopeExit done([this] {
        m_searching = false;
        updateState();
    });

    const Locale& locale = Locale::system();
    search::FolderRowFeed feed;
    feed.checkEvery = kRowsPerBatch;
    feed.batch = [this, &locale](std::vector<catalogue::FolderRecord>&& rows) {
        // Only the first batch brings up the result page and fits the columns, so later batches do
        // not pull the user back from a page opened meanwhile.
        const bool first = m_results->rowCount() == 0;
        m_results->appendRows(std::move(rows), locale);
        if (first) {
            fitResultColumns();
            m_pages->setTabVisible(ResultPage, true);
            m_pages->setCurrentIndex(ResultPage);
        }
        m_status->setText(QString("Searching… %1 folders found").arg(m_results->rowCount()));
        emit resultsGrew(m_results->rowCount());
    };
    // Between batches the window takes its events: the list repaints and Stop can be pressed.
    feed.stopRequested = [this] {
        // Events are handled before the flag is read, so a press of Stop, Close or Select takes
        // effect at this very check.
        QApplication::processEvents();
        return m_stopRequested;
    };
    const search::FolderStreamOutcome outcome = search::streamFolderSearch(m_catalogue, built, feed);
    m_stopped = outcome.stopped;
    m_problems = outcome.problems;
    const int found = m_results->rowCount();
    fitResultColumns();
    m_status->setText(m_stopped ? QString("Search stopped: %1 folders found").arg(found)
                                : QString("%1 folders found").arg(found));
    if (m_closeAfterSearch >= 0) {
        return; // the window is closing: nothing more is shown
    }
    showProblems(m_problems);
    // Nothing found: metadata mode returns to the criteria by hiding the result page, while
    // full-text mode has no other page to go to. A search stopped at 0 rows still shows its result
    // page, with "Search stopped: 0 folders found".
    if (found == 0 && !m_stopped) {
        if (!m_setup.fullText) {
            m_pages->setTabVisible(ResultPage, false);
        }
        prompts().showMessage(search::kNoResults);
    } else {
        m_pages->setTabVisible(ResultPage, true);
        m_pages->setCurrentIndex(ResultPage);
    }
}

void FolderSearchDialog::fitResultColumns()
{
    fitColumns(m_resultView, {FolderResultColParentFolders, FolderResultColFolder, FolderResultColTitle}, 100,
               m_resultView->viewport()->width() / 3);
}

void FolderSearchDialog::stopSearch()
{
    if (m_searching) {
        // Only a request: the search ends when feed.stopRequested is next asked, and the rows
        // listed so far stay.
        m_stopRequested = true;
    }
}

void FolderSearchDialog::finishAfterSearch()
{
    // -1 means no close is pending; Rejected (0) and Accepted (1) are both valid codes. The field
    // is reset before done() so that a later updateState() cannot close the window twice.
    if (!m_searching && m_closeAfterSearch >= 0) {
        const int code = m_closeAfterSearch;
        m_closeAfterSearch = -1;
        done(code);
    }
}

void FolderSearchDialog::reject()
{
    // Closing now would end the dialog while runSearch() is still on the call stack. Esc, Close
    // and the window's close button all come through here, and a close asked after Select replaces
    // its Accepted code.
    if (m_searching) {
        m_stopRequested = true;
        m_closeAfterSearch = QDialog::Rejected;
        return;
    }
    QDialog::reject();
}

int FolderSearchDialog::resultCount() const
{
    return m_proxy->rowCount();
}

QString FolderSearchDialog::resultCell(int viewRow, int column) const
{
    return m_proxy->index(viewRow, column).data().toString();
}

void FolderSearchDialog::selectResult(int viewRow)
{
    const QModelIndex index = m_proxy->index(viewRow, 0);
    m_resultView->setCurrentIndex(index);
    m_resultView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FolderSearchDialog::sortResults(int column)
{
    if (column >= 0 && column < FolderResultColumnCount) {
        m_sort.click(column, m_proxy, m_resultView);
    }
}

std::optional<catalogue::FolderKey> FolderSearchDialog::selectedKey() const
{
    const QModelIndexList rows = m_resultView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    // The view's row number is a proxy row and must be mapped back: after sorting, row 0 on screen
    // may be record 7 in the model. A negative result means no such record.
    const int source = m_proxy->sourceRow(rows.front().row());
    if (source < 0) {
        return std::nullopt;
    }
    return m_results->record(source).key();
}

void FolderSearchDialog::resultSelectionChanged()
{
    const QModelIndexList rows = m_resultView->selectionModel()->selectedRows();
    const int source = rows.isEmpty() ? -1 : m_proxy->sourceRow(rows.front().row());
    // The folder page is offered only while a row is selected; its documents wait until the page
    // is opened.
    m_pages->setTabVisible(FolderPage, source >= 0);
    if (source >= 0) {
        m_info->showFolder(m_results->record(source));
    }
    updateState();
}

void FolderSearchDialog::selectFolder()
{
    const auto key = selectedKey();
    if (!key) {
        return;
    }
    // Kept at the moment of the press, since the selection may change before a running search has
    // ended. The accept is then left to finishAfterSearch().
    m_result = key;
    if (m_searching) {
        m_stopRequested = true;
        m_closeAfterSearch = QDialog::Accepted;
        return;
    }
    accept();
}

void FolderSearchDialog::showPage(int index)
{
    if (isPageVisible(index)) {
        m_pages->setCurrentIndex(index);
    }
}

int FolderSearchDialog::currentPage() const
{
    return m_pages->currentIndex();
}

bool FolderSearchDialog::isPageVisible(int index) const
{
    return m_pages->isTabVisible(index);
}

// Takes the cells as displayed, in the current sort order, so the export and the report match the
// list on screen.
std::vector<reports::Cells> FolderSearchDialog::resultRows() const
{
    std::vector<reports::Cells> rows;
    for (int r = 0; r < resultCount(); ++r) {
        reports::Cells cells;
        for (int c = 0; c < FolderResultColumnCount; ++c) {
            cells.push_back(toStd(resultCell(r, c)));
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

void FolderSearchDialog::exportResults()
{
    if (resultCount() == 0 || m_searching) {
        return;
    }
    const auto file = prompts().chooseSaveFile(kExportTitle, {}, kExportFilter, "csv");
    if (!file) {
        return;
    }
    if (QFileInfo::exists(*file) && prompts().askYesNo(InputMemoDialog::kOverwriteQuestion) != Answer::Yes) {
        return;
    }
    str::saveStrToFile(toStd(*file), reports::csvText(search::folderResultHeaders(), resultRows()));
}

bool FolderSearchDialog::printEnabled() const
{
    return (currentPage() == ResultPage && resultCount() > 0) || currentPage() == FolderPage;
}

std::string FolderSearchDialog::reportText() const
{
    // Any page but the folder page gives the results report; print() checks printEnabled() first,
    // so it does not ask for one from the criteria page.
    if (currentPage() == FolderPage) {
        return m_info->reportText();
    }
    return reports::buildFolderResultsReport(resultRows(), reports::ReportContext::current());
}

void FolderSearchDialog::print()
{
    if (!printEnabled()) {
        return;
    }
    QString text;
    {
        // The inner block ends the busy cursor before the report window opens.
        BusyCursor busy;
        text = qs(reportText());
    }
    showInputMemo(this, kReportCaption, "", true, ".htm", text);
}

// Derives the controls' state from the search flag, the text, the selection and the page shown, so
// a change to one of them must be followed by a call.
void FolderSearchDialog::updateState()
{
    const bool idle = !m_searching;
    m_searchButton->setEnabled(idle && !m_searchBox->text().isEmpty());
    m_saveButton->setEnabled(idle && coreAccepts([this] { search::folderFullTextSearch(toStd(m_searchBox->text())); }));
    m_searchBox->setReadOnly(!idle);
    m_criteria->setEnabled(idle);
    m_stopButton->setVisible(m_searching);
    // Select stays available during a search; selectFolder() then stops it first.
    m_selectButton->setEnabled(selectedKey().has_value());
    m_printButton->setEnabled(idle && printEnabled());
    m_exportButton->setEnabled(idle && resultCount() > 0);
    // Last, because it may close the window.
    finishAfterSearch();
}

} // namespace kiv::gui
