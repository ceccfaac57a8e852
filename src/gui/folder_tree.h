#pragma once

// FolderTree: the folder tree of the main window (FolderTree1), built from the Folders table.
//
// Level-0 nodes are drive maps; a deeper node is a folder whose Folder is its caption. Nodes hold only
// their captions; keys are worked out from a node and its ancestors. Nodes below level 0 are loaded
// on demand (double click, expanding a node, or a single click with the SingleClick setting) and then
// kept until Reset, Re-populate or a synchronisation reloads them.

#include "catalogue/settings.h"
#include "catalogue/store.h"

#include <QIcon>
#include <QObject>
#include <QPersistentModelIndex>
#include <QStandardItemModel>
#include <QStringList>
#include <functional>
#include <string>

class QDropEvent;
class QMimeData;
class QTreeView;

namespace kiv::gui {

// The tree's model: nodes report children before they are loaded (when the catalogue has some) and
// load them when the view expands them.
class FolderTreeModel : public QStandardItemModel
{
    Q_OBJECT

  public:
    static constexpr int LoadedRole = Qt::UserRole + 1;       // the node's children were loaded
    static constexpr int MayHaveChildRole = Qt::UserRole + 2; // the catalogue has sub-folders for it

    explicit FolderTreeModel(QObject* parent = nullptr);
    // Loads the children of a node; set by FolderTree.
    void setLoader(std::function<void(QStandardItem*)> loader) { m_loader = std::move(loader); }

    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    std::function<void(QStandardItem*)> m_loader;
};

class FolderTree : public QObject
{
    Q_OBJECT

  public:
    static constexpr const char* kSyncFailed = "Unable to syncronize tree";

    // The view (FolderTree1) gets this tree's model. catalogue and settings must outlive the tree.
    FolderTree(QTreeView* view, catalogue::Store& catalogue, const catalogue::UserSettings& settings,
               QObject* parent = nullptr);

    QTreeView* view() const { return m_view; }
    FolderTreeModel* model() const { return m_model; }

    // FillDriveMapNodes: clears the tree and adds one level-0 node per drive map of the Folders table.
    void fillDriveMapNodes();
    // LoadSubFolderNodes: adds the sub-folders of node as its children. Nothing happens for no node or
    // a node that already has children.
    void loadSubFolderNodes(QStandardItem* node);
    // Removes the children of node and loads them again.
    void reloadSubFolderNodes(QStandardItem* node);

    // The node's level (0 for drive maps), its drive map (TreeItemRoot) and its own path below the
    // root (TreeItemPath: the captions above level 0, top first, joined by backslashes).
    static int level(const QStandardItem* node);
    static std::string driveMapOf(const QStandardItem* node);
    static std::string ownPath(const QStandardItem* node);
    // The folder key a node stands for: a drive map node its root record.
    static catalogue::FolderKey nodeKey(const QStandardItem* node);

    // HasSubFolders: true when node has child nodes or the catalogue has folders below it.
    bool hasSubFolders(const QStandardItem* node) const;

    // The selected node, nullptr for none.
    QStandardItem* selectedNode() const;
    // Selects node (nullptr clears the selection). notify false: nodeSelected is not emitted.
    void selectNode(QStandardItem* node, bool notify = true);
    // The level-0 node of a drive map (letter case ignored), nullptr when there is none.
    QStandardItem* driveMapNode(const std::string& driveMap) const;
    // The child of node captioned name (letter case ignored), nullptr when there is none.
    static QStandardItem* childNamed(QStandardItem* node, const std::string& name);
    // Removes node (and its children).
    void removeNode(QStandardItem* node);

    // SyncFolderTree: finds (loading nodes where needed) the node of key and selects it without
    // emitting nodeSelected. Throws kiv::Error kSyncFailed when a folder of the path has no node; the
    // selection then stays where the synchronisation stopped.
    void syncFolderTree(const catalogue::FolderKey& key);

    // A click on the header: sorts the children of the selected node at all levels, or the whole tree
    // when none is selected, ascending when unsorted or descending, else descending.
    void toggleSort();
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // Drops of local files and folders (a file manager's list of URLs) onto a node: off until the
    // owner of filesDropped turns them on. While a drag hovers over a node, that node is highlighted.
    void setDropsEnabled(bool on);
    bool dropsEnabled() const { return m_dropsEnabled; }
    // The node a drag hovers over (highlighted), nullptr when none.
    QStandardItem* dropTarget() const;
    // The local paths a drag carries: every URL when all of them are local files or folders; empty
    // when there is none or one of them is not local (such drops are refused).
    static QStringList localPaths(const QMimeData* data);

  signals:
    // Local files or folders were dropped onto node; paths are absolute, in the order dragged. Emitted
    // from the drop event: a receiver that asks questions should defer its work.
    void filesDropped(QStandardItem* node, const QStringList& paths);
    // The selection changed (by the user or selectNode with notify); node is nullptr for none.
    void nodeSelected(QStandardItem* node);
    // The tree received (true) or lost (false) the focus.
    void focusChanged(bool focused);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QStandardItem* makeNode(const QString& caption, bool driveMap, bool mayHaveChildren) const;
    bool dragEvent(QEvent* event);
    QStandardItem* dropNodeAt(QDropEvent* event) const;
    void setDropTarget(QStandardItem* node);

    QTreeView* m_view;
    catalogue::Store& m_catalogue;
    const catalogue::UserSettings& m_settings;
    FolderTreeModel* m_model;
    bool m_silent = false;
    bool m_sorted = false;
    bool m_dropsEnabled = false;
    QPersistentModelIndex m_dropTarget;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    // The nodes' icons, asked of the style once: the style reads and scales its image files on
    // every request, which took minutes for a folder of 50,000 sub-folders.
    QIcon m_driveMapIcon;
    QIcon m_folderIcon;
};

} // namespace kiv::gui
