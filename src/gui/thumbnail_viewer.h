#pragma once

// "View thumbnail images" (TvwThumbnail): the catalogued folders in a tree ("Folders"), the stored
// thumbnails of the selected folder (with "Show files in sub-folders" also of every folder below
// it) in a list, one thumbnail enlarged in a collapsible panel under the tree, the "File extension"
// and word ("Filter") filters, and the tool bar "Update" (the population dialog in its thumbnail
// mode for the selected folder), "Print" (the "Thumbnail report") and "Close".

#include "catalogue/settings.h"
#include "catalogue/store.h"
#include "gui/group_colours.h"
#include "gui/list_columns.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStandardItem;
class QToolButton;
class QTreeView;

namespace kiv::gui {

class FolderTree;
class ThumbnailFilterProxy;
class ThumbnailImageView;
class ThumbnailListModel;
class ThumbnailSortProxy;

// What the viewer is opened with.
struct ThumbnailViewerSetup
{
    catalogue::UserSettings settings; // SingleClick: a click on a folder expands it
    bool networkPaths = false;        // drive maps resolve through their Network Path
    // "Update": makes the thumbnails below a folder (the population dialog in thumbnail mode) with
    // the drive map, its resolved root and the folder's path below the root (empty for the drive
    // map's root). Null leaves "Update" off.
    std::function<void(const std::string& driveMap, const std::string& root, const std::string& folderPath)> update;
};

class ThumbnailViewer : public QDialog
{
    Q_OBJECT

  public:
    static constexpr const char* kReportCaption = "Thumbnail report";

    // catalogue must outlive the viewer. The folder tree is filled when the viewer is first shown.
    ThumbnailViewer(catalogue::Store& catalogue, ThumbnailViewerSetup setup, QWidget* parent = nullptr);
    ~ThumbnailViewer() override;

    FolderTree& folderTree() const { return *m_tree; }
    QTreeView* listView() const { return m_list; }

    // Fills the list with the thumbnails of node's folder (and, with sub-folders shown, of every
    // folder below it); nullptr empties it. Called when the tree's selection changes.
    void showFolder(QStandardItem* node);
    // "Show files in sub-folders": fills the list again.
    void setShowSubFolders(bool on);
    // "File extension": the choices (an empty entry first) and the one chosen (with its period).
    QStringList extensionChoices() const;
    void setExtension(const QString& extension);
    // The word filter's text and its "Filter" switch. Pressing it down with an empty text pops it up
    // again; while it is down a change of the text filters again.
    void setFilterText(const QString& text);
    void setFilterDown(bool down);
    bool filterDown() const;

    // The rows the filters leave visible, in list order (view rows), and their cells.
    int rowCount() const;
    QString cellText(int viewRow, int column) const;
    QColor rowBackground(int viewRow) const;
    bool subFoldersColumnShown() const;
    // The thumbnail key of a view row.
    catalogue::DocumentKey rowKey(int viewRow) const;
    // Sorts as a header click does: descending when that column was ascending, else ascending.
    void sortByColumn(int column);

    // Makes a view row current: its thumbnail shows enlarged (the panel hides when the record is
    // gone). Throws kiv::Error when the stored bytes cannot be decoded; the panel is then hidden.
    void selectRow(int viewRow);
    // The enlarged view and whether it is shown.
    ThumbnailImageView* imageView() const { return m_image; }
    bool imageShown() const;
    // A double click on a row: opens the image file with its program. Throws kiv::Error "File <path>
    // not available" when it is missing.
    void openRow(int viewRow);

    // "Update" for the selected folder: the setup's update, then the folder's sub-folder nodes and
    // its list are read again. Nothing happens without a selected folder.
    void updateThumbnails();
    // "Print": the report of the rows in list order in the memo dialog; hidden rows keep their
    // numbers.
    void print();
    // The report text print() shows.
    std::string reportText() const;
    // "Export…": asks for a file (CSV files) and writes exportText() into it. Cancel writes nothing;
    // a write failure throws kiv::Error.
    void exportList();
    // The rows the filters leave visible, in list order, as CSV with the list's captions as its header
    // ("Sub-folders" only while that column is shown).
    std::string exportText() const;

    // Drive map, Parent folders and Folder of the selection joined ("/" between names).
    std::string displayPath() const;
    // The random source of the group colours (tests seed it before filling).
    void seedColours(unsigned seed) { m_colours.seed(seed); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildToolBar();
    QWidget* buildFolderSide();
    void buildList();
    void refill();
    void fitColumns();
    void applyFilters();
    void rebuildExtensions();
    void filterToggled(bool down);
    void hideImage();
    int sourceRow(int viewRow) const;

    catalogue::Store& m_catalogue;
    ThumbnailViewerSetup m_setup;
    GroupColours m_colours;
    std::optional<catalogue::FolderKey> m_selection;
    ThumbnailListModel* m_model;
    ThumbnailSortProxy* m_sorted;
    ThumbnailFilterProxy* m_filtered;
    QTreeView* m_list;
    QTreeView* m_treeView;
    QLabel* m_count;
    FolderTree* m_tree;
    QWidget* m_imagePanel = nullptr;
    QToolButton* m_imageToggle = nullptr;
    ThumbnailImageView* m_image = nullptr;
    QToolButton* m_updateButton = nullptr;
    QCheckBox* m_subFolders = nullptr;
    QComboBox* m_extension = nullptr;
    QLineEdit* m_filterText = nullptr;
    QToolButton* m_filterButton = nullptr;
    HeaderSort m_sort;
    bool m_filled = false;
    bool m_choosingRow = false; // selectRow is making a row current
};

} // namespace kiv::gui
