#pragma once

// DocumentSearchDialog ("Documents search", help context 16): finds documents by the words of
// six columns (full-text mode, the search box on the tool bar) or by the criteria page and the
// document type's form (metadata mode). Rows appear in batches as the core finds them and the
// search can be stopped. The selected row's summary and extended metadata show below the list,
// a PDF in the "PDF view " tab; the rows can be opened, edited, sent and printed.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "gui/catalogue_browser.h"
#include "gui/list_columns.h"
#include "search/document_search.h"
#include "search/saved_search.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QPdfDocument;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace kiv::gui {

class DocumentCriteriaPage;
class DocumentResultModel;
class DocumentResultProxy;
class DocumentSummaryPanel;

enum class DocumentSearchMode { FullText, Metadata };

// What the dialog is opened with.
struct DocumentSearchSetup
{
    DocumentSearchMode mode = DocumentSearchMode::FullText;
    std::string userId;               // handed to the document editor
    catalogue::UserSettings settings; // PdfViewer, RandomColors and BrightnessFactor
    bool networkPaths = false;        // drive maps resolve through their Network Path
    // Opens the document editor; null leaves "Edit" off.
    CatalogueBrowser::DocumentEditorFn editor;
    // "Send" > "Any folder" and "As email attachment" of the selected documents; null leaves Send off.
    std::function<void(const std::vector<catalogue::DocumentKey>&)> sendToFolder;
    std::function<void(const std::vector<catalogue::DocumentKey>&)> sendAsEmail;
    // "Save search…": receives the window's search to save under a name (askAndSaveSearch); null
    // leaves the button off.
    std::function<void(const search::SavedSearch&)> saveSearch;
};

class DocumentSearchDialog : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kReportCaption = "Folder report";

    // catalogue must outlive the dialog.
    DocumentSearchDialog(const catalogue::Store& catalogue, DocumentSearchSetup setup, QWidget* parent = nullptr);
    ~DocumentSearchDialog() override;

    // Runs the search of the mode: the rows come in batches (batchShown() after each) while the
    // window keeps taking input; stopSearch() ends it after the batch being shown. Shows "No results
    // returned" when nothing was found. Throws kiv::Error "No search condition specified" when
    // nothing was filled in (nothing runs then) and the catalogue's errors.
    void runSearch();
    // Asks a running search to stop before its next batch.
    void stopSearch();
    // Full-text mode: the search box's words (as typing them does: the results are cleared).
    void setSearchText(const QString& text);
    // Metadata mode: fills the "Metadata search" page with criteria (DocumentCriteriaPage::
    // setCriteria). The next search runs with criteria as they are, also when a form line could not
    // be put back in the form; a change on the page before it makes it read the page again.
    void setCriteria(const search::DocumentCriteria& criteria);
    // The search the window holds, as a saved search keeps it: the search box's words, or the
    // page's criteria. Throws kiv::Error when the form values cannot be read.
    search::SavedSearch currentSearch();
    // "Save search…": hands currentSearch() to the setup's saveSearch. Throws what that throws.
    void saveSearch();
    // Whether "Save search…" is offered and enabled (the core accepts the mode's criteria).
    bool saveEnabled() const;
    bool isSearching() const { return m_searching; }
    // True when the last search was stopped before its end.
    bool lastSearchStopped() const { return m_stopped; }
    // The batch sizes of the next searches (tests make them small).
    void setBatchSizes(search::BatchSizes sizes) { m_batchSizes = sizes; }

    // "View document": opens the current row's file with its program. Throws kiv::Error "File <path>
    // not available" when it is missing.
    void viewCurrent();
    // "Summary information" of the current row's file.
    void showSummaryInformation();
    // "Edit": the document editor for the current row; afterwards the row and the summary panel show
    // the record as the catalogue holds it.
    void editCurrent();
    // "Send" of the selected rows.
    void sendToFolder();
    void sendAsEmail();
    // "Print": the report of the rows in list order in the memo dialog.
    void print();
    // "Export…": the rows in list order, with the headers, as a CSV file chosen by the user; an
    // existing file is replaced only after "Overwrite existing file?". Throws kiv::Error when the
    // file cannot be written.
    void exportList();
    // Sorts by a column as a header click does: descending when that column was ascending, else
    // ascending.
    void sortByColumn(int column);

    // The rows in list order, and the text and background of a cell as the view shows them.
    int rowCount() const;
    const catalogue::DocumentRecord& record(int viewRow) const;
    QString cellText(int viewRow, int column) const;
    QColor rowBackground(int viewRow) const;
    // Makes a view row current and selected (positions its document).
    void selectRow(int viewRow);
    // The key of the positioned document; nullopt before the first selection.
    std::optional<catalogue::DocumentKey> positionedKey() const;

    QLineEdit* searchBox() const { return m_searchBox; }
    DocumentCriteriaPage* criteriaPage() const { return m_criteria; }
    DocumentSummaryPanel* summaryPanel() const { return m_summary; }
    QTreeView* view() const { return m_view; }
    // The random source of the row colours (tests seed it before a search).
    void seedColours(unsigned seed);
    bool resultsTabShown() const;
    bool resultsTabActive() const;
    bool pdfTabShown() const;
    // Makes the "PDF view " tab active (loading the positioned PDF once).
    void showPdfTab();
    // The file loaded into the PDF view; empty when none.
    QString loadedPdf() const { return m_loadedPdf; }
    // The pages of the loaded PDF; 0 when none is loaded or it could not be read.
    int pdfPageCount() const;
    bool printEnabled() const;
    bool exportEnabled() const;
    bool editEnabled() const;

  signals:
    // A batch of rows was added to the list; rows is the list's length now.
    void batchShown(int rows);

  protected:
    void done(int result) override;

  private:
    void buildToolBar(QToolBar* bar);
    QWidget* buildResultsPage();
    void buildActions();
    void searchTextChanged();
    void clearResults();
    bool showBatch(std::vector<catalogue::DocumentRecord>& batch);
    void searchEnded(int64_t rows);
    void positionCurrent();
    void pageChanged();
    void updateState();
    void fitColumns();
    std::vector<catalogue::DocumentKey> selectedKeys() const;
    // The cells of every row in list order, as shown.
    std::vector<std::vector<std::string>> listedCells() const;
    int currentViewRow() const;

    const catalogue::Store& m_catalogue;
    DocumentSearchSetup m_setup;
    search::BatchSizes m_batchSizes;
    bool m_searching = false;
    bool m_stopRequested = false;
    bool m_stopped = false;
    bool m_columnsFitted = false;
    HeaderSort m_sort;
    std::optional<catalogue::DocumentRecord> m_positioned;
    bool m_pdfPending = false;
    QString m_loadedPdf;
    std::optional<search::DocumentCriteria> m_given; // setCriteria's criteria, for the next search

    DocumentResultModel* m_model;
    DocumentResultProxy* m_proxy;
    QTabWidget* m_pages = nullptr;
    QTabWidget* m_resultTabs = nullptr;
    DocumentCriteriaPage* m_criteria = nullptr;
    QWidget* m_resultsPage = nullptr;
    QTreeView* m_view = nullptr;
    DocumentSummaryPanel* m_summary = nullptr;
    QPdfDocument* m_pdf = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_searchBox = nullptr;
    QAction* m_searchBoxAction = nullptr;
    QAction* m_searchAction = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_viewDoc = nullptr;
    QAction* m_summaryInfo = nullptr;
    QAction* m_edit = nullptr;
    QAction* m_print = nullptr;
    QAction* m_export = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_sendToFolder = nullptr;
    QAction* m_sendAsEmail = nullptr;
};

} // namespace kiv::gui
