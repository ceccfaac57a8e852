#pragma once

// The "Folder info" page of the "Folders search" window: the found folder's record ("Folder"), its
// filled metadata form ("Extended metadata") and its documents (with ShowSubFolders those of the
// folders below it), and the document actions of the list's menu: view, summary information,
// metadata, send to a folder or by e-mail. The main window's file list is not touched.

#include "catalogue/store.h"
#include "gui/folder_search_models.h"
#include "gui/folder_search_setup.h"
#include "gui/group_colours.h"
#include "gui/list_columns.h"
#include "population/document_list.h"
#include "reports/search_reports.h"

#include <QWidget>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QTabWidget;
class QTreeView;

namespace kiv::gui {

class FolderInfoPage;
class HtmlView;

class FolderSearchInfo : public QWidget
{
    Q_OBJECT

  public:
    // catalogue and setup must outlive the page.
    FolderSearchInfo(const catalogue::Store& catalogue, const FolderSearchSetup& setup, QWidget* parent = nullptr);
    ~FolderSearchInfo() override;

    // Shows a found folder's record and its filled form ("Extended metadata" visible only with a
    // form); the document list is emptied until fillDocuments().
    void showFolder(const catalogue::FolderRecord& record);
    // Lists the folder's documents again from the catalogue.
    void fillDocuments();
    const std::optional<catalogue::FolderRecord>& folder() const { return m_folder; }

    // The document list as shown (view rows) and the documents of the selected rows.
    int documentCount() const;
    QString documentCell(int viewRow, int column) const;
    QColor documentBackground(int viewRow) const;
    bool subFoldersColumnShown() const;
    void selectDocument(int viewRow);
    std::vector<catalogue::DocumentKey> selectedDocumentKeys() const;
    // Sorts as a header click does: descending when the column was ascending, else ascending.
    void sortByColumn(int column);

    // The document actions on the selected rows (the first one for the single-document actions).
    // Failures are kiv::Error ("File <path> not available").
    void viewDocument();
    void showSummary();
    void showMetadata();
    void sendToFolder();
    void sendAsEmail();

    // The page's report: the folder as shown and its document rows as listed.
    std::string reportText() const;

    bool extendedMetadataShown() const;
    HtmlView* formView() const { return m_xmpView; }
    QTreeView* documentView() const { return m_view; }
    // The random source of the group colours (tests seed it).
    void seedColours(unsigned seed) { m_colours.seed(seed); }

  private:
    QMenu* buildMenu();
    void updateActions();
    std::optional<catalogue::DocumentKey> firstSelected() const;

    const catalogue::Store& m_catalogue;
    const FolderSearchSetup& m_setup;
    QTabWidget* m_tabs;
    FolderInfoPage* m_record;
    HtmlView* m_xmpView;
    QTreeView* m_view;
    FolderDocumentsModel* m_model;
    DocumentListProxy* m_proxy;
    QMenu* m_menu = nullptr;
    std::vector<QAction*> m_rowActions;
    GroupColours m_colours;
    std::optional<catalogue::FolderRecord> m_folder;
    std::vector<population::DocumentListRow> m_rows; // the model's rows, in source order
    HeaderSort m_sort;
};

} // namespace kiv::gui
