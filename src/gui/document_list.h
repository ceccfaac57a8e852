#pragma once

// DocumentList: the document list of the main window (DocTree1) with its header menu, sorting,
// sub-folder rows and their group colours, in-place rename and retitle, type-ahead and the quick filter.
//
// It fills itself from the catalogue for one folder (and, with "Files in sub-folders", every folder
// below it) and addresses each row's document through the folder it was filled for. Column switches
// and "Sticky header sections" change the settings record it is given.

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "gui/document_list_model.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QMenu;
class QTreeView;

namespace kiv::gui {

class QuickFilterBar;
class QuickFilterStrip;

class DocumentList : public QObject
{
    Q_OBJECT

  public:
    // The view (DocTree1) gets this list's model; filterStrip holds the quick filter's widgets (may be
    // null). catalogue and settings must outlive the list.
    DocumentList(QTreeView* view, QuickFilterStrip* filterStrip, catalogue::Store& catalogue,
                 catalogue::UserSettings& settings, QObject* parent = nullptr);
    ~DocumentList() override;

    // FillDocumentList: the documents of folder, and with ShowSubFolders those of every folder below
    // it; rootPath is the drive map's root (for renames). Column 0 shows only when sub-folder rows were
    // added; sorting and the filter are reset. The view is left empty when open is false (the document
    // table is closed).
    void fill(const catalogue::FolderKey& folder, const std::string& rootPath);
    // Removes every row and forgets the folder (the document table is closed).
    void clear();
    // True while the list holds the documents of a folder.
    bool isOpen() const { return m_open; }
    const catalogue::FolderKey& folder() const { return m_folder; }

    // The document a row addresses (source row numbers), and its file's path.
    catalogue::DocumentKey documentKey(int sourceRow) const;
    std::string filePath(int sourceRow) const;
    // Selected rows as source row numbers, in view order; the current row first when nothing is selected.
    std::vector<int> selectedRows() const;
    // The documents of the selected rows in view order; empty when no row is selected (the current
    // row alone does not count) or no folder is listed.
    std::vector<catalogue::DocumentKey> selectedDocumentKeys() const;
    // The view's row of a source row (-1 when hidden) and back.
    int viewRow(int sourceRow) const;
    // Selects one row (source row number) and makes it current.
    void selectRow(int sourceRow);

    // Re-reads one row's document type, title, file date, size and status from its record (after
    // the record was edited or its file was written).
    void refreshRow(int sourceRow);

    // Sorts by a column as a header click does: descending when that column was ascending, else ascending.
    void sortByColumn(int column);
    // Column switches of the header menu (columns 2 to 7): invert the setting, show or hide the column.
    void toggleColumn(int column);
    // The "Sub-folders" switch: shows or hides column 0 until the next fill decides again.
    void toggleSubFoldersColumn();
    // "Sticky header sections": the sections share the list's width.
    void toggleStickyHeaders();
    // Re-applies the column settings (after the options dialog).
    void applySettings();
    // Moves the selection to the next row whose file name starts with text (letter case ignored).
    bool typeAhead(const QString& text, bool fromCurrent);

    // Whether drive maps resolve through their Network Path (the network-paths flag).
    void setUseNetwork(bool useNetwork) { m_useNetwork = useNetwork; }

    // The random source of the group colours (tests seed it).
    void seedColours(unsigned seed) { m_colours.seed(seed); }

    DocumentListModel& model() { return *m_model; }
    DocumentListProxy& proxy() { return *m_proxy; }
    QuickFilterBar* filterBar() const { return m_filterBar; }
    QTreeView* view() const { return m_view; }
    QMenu* headerMenu() const { return m_headerMenu; }
    // The header menu's switch of a column (0 "Sub-folders", 2..7) or "Sticky header sections" (-1).
    QAction* switchAction(int column) const;
    bool isColumnShown(int column) const;

  signals:
    // The rows were refilled or cleared.
    void filled();
    // The selection changed; count is the number of selected rows.
    void selectionChanged(int count);
    // The rows listed changed: shown rows (after the quick filter) of total rows.
    void countChanged(int shown, int total);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool editCell(int row, int column, const QString& text);
    void renameFile(int row, const QString& newName);
    void retitle(int row, const QString& title);
    void buildHeaderMenu();
    void applyColumnSwitches();
    void refreshFilterFields();
    void fitSections();
    void fitNameColumns();
    bool settingOf(int column) const;
    void setSettingOf(int column, bool shown);

    QTreeView* m_view;
    catalogue::Store& m_catalogue;
    catalogue::UserSettings& m_settings;
    DocumentListModel* m_model;
    DocumentListProxy* m_proxy;
    QuickFilterBar* m_filterBar = nullptr;
    QMenu* m_headerMenu = nullptr;
    QAction* m_switches[DocColumnCount] = {};
    QAction* m_stickyAction = nullptr;

    bool m_open = false;
    catalogue::FolderKey m_folder;
    std::string m_rootPath;
    bool m_useNetwork = false;
    enum class SortState { None, Ascending, Descending };
    SortState m_sortState[DocColumnCount] = {};
    bool m_fitting = false;
    GroupColours m_colours;
    QString m_typed;
    qint64 m_typedAt = 0;
};

} // namespace kiv::gui
