#pragma once

// The "Folders search" window (help context 8). In full-text mode the words typed in the tool
// bar's search box are searched in the folders' titles, descriptions, keywords and paths; in
// metadata mode the "Metadata search" page's criteria (and the folder type's form) are. Found
// folders appear on "Results" as they are found, and a running search can be stopped. A chosen
// result shows on "Folder info" with its record, metadata and documents. "Select" ends the window
// with that folder for the main window; "Print" reports the page shown.

#include "catalogue/store.h"
#include "gui/folder_search_models.h"
#include "gui/folder_search_setup.h"
#include "gui/list_columns.h"
#include "reports/search_reports.h"
#include "search/folder_search.h"
#include "search/saved_search.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeView;

namespace kiv::gui {

class FolderCriteriaPage;
class FolderSearchInfo;

class FolderSearchDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kReportCaption = "Folder search report";
    static constexpr const char* kExportTitle = "Export";
    static constexpr const char* kExportFilter = "CSV files (*.csv)";
    // The found rows are handed to the list after this many folders were read.
    static constexpr int kRowsPerBatch = 50;

    // catalogue must outlive the dialog.
    FolderSearchDialog(const catalogue::Store& catalogue, FolderSearchSetup setup, QWidget* parent = nullptr);
    ~FolderSearchDialog() override;

    // Full-text mode: the search box's text (as typing it does: the results are cleared).
    void setSearchText(const QString& text);
    // Metadata mode: fills the "Metadata search" page with criteria (FolderCriteriaPage::
    // setCriteria). The next search runs with criteria as they are, also when a form line could not
    // be put back in the form; a change on the page before it makes it read the page again.
    void setCriteria(const search::FolderCriteria& criteria);
    // The search the window holds, as a saved search keeps it: the search box's words, or the
    // page's criteria. Throws kiv::Error when the form values cannot be read.
    search::SavedSearch currentSearch() const;
    // "Save search…": hands currentSearch() to the setup's saveSearch. Throws what that throws.
    void saveSearch();
    // Whether "Save search…" is offered and enabled (the core accepts the mode's criteria).
    bool saveEnabled() const;
    // Runs the search of the mode. The rows are shown as they are found; window events are let
    // through between batches so the search can be stopped. Throws kiv::Error "No search condition
    // specified" when nothing is filled in (nothing is run); shows "No results returned" when
    // nothing was found.
    void search();
    // Asks a running search to stop before its next batch; the rows found so far stay.
    void stopSearch();
    bool isSearching() const { return m_searching; }
    // Whether the last search was stopped before its end.
    bool lastSearchStopped() const { return m_stopped; }
    // Problems of the last search (rows whose metadata could not be checked).
    const std::vector<std::string>& problems() const { return m_problems; }

    // The result list (view rows).
    int resultCount() const;
    QString resultCell(int viewRow, int column) const;
    void selectResult(int viewRow);
    // Sorts the result list as a header click does.
    void sortResults(int column);
    // The folder of the selected result row, if any.
    std::optional<catalogue::FolderKey> selectedKey() const;

    // "Select": ends the window with OK when a result row is selected; chosenFolder() is then its folder.
    void selectFolder();
    const std::optional<catalogue::FolderKey>& chosenFolder() const { return m_result; }

    // Makes a page current: 0 "Metadata search", 1 "Results", 2 "Folder info" (whose document list
    // is filled again).
    void showPage(int index);
    int currentPage() const;
    bool isPageVisible(int index) const;
    // "Print": the report of the "Results" or "Folder info" page in the memo dialog. Throws
    // kiv::Error when the page shown has nothing to print.
    void print();
    // The report of the page shown, as print() shows it.
    std::string reportText() const;
    bool printEnabled() const;
    // "Export…": asks for a file (and before replacing one) and writes the result list as listed,
    // as CSV with the list's header. Throws kiv::Error when the file cannot be written.
    void exportResults();

    FolderCriteriaPage* criteriaPage() const { return m_criteria; }
    FolderSearchInfo* infoPage() const { return m_info; }

    void reject() override;

  signals:
    // A batch of rows was added to the result list; count is the number of rows listed now.
    void resultsGrew(int count);

  private:
    void buildToolBar();
    void buildResults();
    void searchChanged();
    void runSearch(const search::FolderSearch& built);
    void resultSelectionChanged();
    void updateState();
    void finishAfterSearch();
    void fitResultColumns();
    std::vector<reports::Cells> resultRows() const;

    const catalogue::Store& m_catalogue;
    FolderSearchSetup m_setup;
    QTabWidget* m_pages;
    FolderCriteriaPage* m_criteria;
    QWidget* m_resultsPage;
    QTreeView* m_resultView;
    FolderResultModel* m_results;
    FolderResultProxy* m_proxy;
    FolderSearchInfo* m_info;
    QLineEdit* m_searchBox = nullptr;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_selectButton = nullptr;
    QToolButton* m_printButton = nullptr;
    QToolButton* m_saveButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QLabel* m_status = nullptr;

    bool m_searching = false;
    bool m_stopRequested = false;
    bool m_stopped = false;
    int m_closeAfterSearch = -1; // the dialog's result to end with once the search has stopped
    std::vector<std::string> m_problems;
    std::optional<catalogue::FolderKey> m_result;
    std::optional<search::FolderCriteria> m_given; // setCriteria's criteria, for the next search
    HeaderSort m_sort;
};

} // namespace kiv::gui
