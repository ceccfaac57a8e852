/*
 * Fills a tree view with catalogue folders one level at a time and handles selection, sorting and
 * file drops on it. The view's expand, click and double-click signals and the model's fetchMore
 * all end in loadSubFolderNodes, which turns a node into a catalogue key and appends the records
 * found. Two roles on a node, loaded and may-have-children, decide whether it can be expanded
 * before its children exist. The m_silent flag is shared by the code that selects or removes nodes
 * and holds back nodeSelected meanwhile. Drags arrive through an event filter on the view's
 * viewport.
 */
#include "gui/folder_tree.h"

#include "gui/qt_strings.h"
#include "util/error.h"
#include "util/scope_exit.h"
#include "util/strings.h"

#include <QApplication>
#include <QCollator>
#include <QDropEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>
#include <QTreeView>
#include <QUrl>

namespace kiv::gui {

namespace {

// A node of the tree; nodes sort by caption, letter case ignored.
class FolderItem : public QStandardItem
{
  public:
    explicit FolderItem(const QString& text) : QStandardItem(text) {}
    // Called by QStandardItem's sorting for each pair of siblings it compares, so toggleSort gets
    // its order from here.
    bool operator<(const QStandardItem& other) const override
    {
        // Built once and kept, because a sort of a large folder makes very many comparisons.
        static const QCollator collator = [] {
            QCollator c;
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator.compare(text(), other.text()) < 0;
    }
};

} // namespace

// ---- FolderTreeModel -------------------------------------------------------------------------------

FolderTreeModel::FolderTreeModel(QObject* parent) : QStandardItemModel(0, 1, parent)
{
    setHorizontalHeaderLabels({"Folder tree"});
}

// Decides whether the view offers an arrow. Existing child nodes settle it; without them, only a
// node not yet loaded may rely on its catalogue hint, so a node loaded and found empty loses its
// arrow.
bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    // The invisible root carries no roles, so only its real rows count.
    if (!parent.isValid()) {
        return QStandardItemModel::hasChildren(parent);
    }
    if (QStandardItemModel::hasChildren(parent)) {
        return true;
    }
    return !parent.data(LoadedRole).toBool() && parent.data(MayHaveChildRole).toBool();
}

// Stays false for the root, whose drive maps come from fillDriveMapNodes, and turns false as soon
// as LoadedRole is set, so an empty folder is not fetched over and over.
bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return parent.isValid() && !parent.data(LoadedRole).toBool() && !QStandardItemModel::hasChildren(parent);
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    if (m_loader && parent.isValid()) {
        m_loader(itemFromIndex(parent));
    }
}

// ---- FolderTree ------------------------------------------------------------------------------------

FolderTree::FolderTree(QTreeView* view, catalogue::Store& catalogue, const catalogue::UserSettings& settings,
                       QObject* parent)
    : QObject(parent), m_view(view), m_catalogue(catalogue), m_settings(settings), m_model(new FolderTreeModel(this)),
      m_driveMapIcon(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon)),
      m_folderIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
{
    m_model->setItemPrototype(new FolderItem(QString()));
    m_model->setLoader([this](QStandardItem* node) { loadSubFolderNodes(node); });
    QAbstractItemModel* old = m_view->model();
    // setModel gives the view a new selection model, so this must come before the connection to
    // selectionModel() below. The view does not delete its former model, which is why one that it
    // owns is disposed of next.
    m_view->setModel(m_model);
    if (old && old->parent() == m_view) {
        old->deleteLater();
    }
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setUniformRowHeights(true);
    m_view->setExpandsOnDoubleClick(true);
    m_view->setAnimated(false);
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setSortIndicatorShown(false);
    m_view->header()->setStretchLastSection(true);

    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Read when the signal arrives. Selection signals are delivered synchronously, so setting
        // the flag around a change is enough to mute it.
        if (!m_silent) {
            emit nodeSelected(selectedNode());
        }
    });
    // A double click expands a node (loading it); with SingleClick a click does.
    connect(m_view, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // The setting is read through the reference at each click, so a changed value takes effect
        // without rebuilding the tree.
        if (m_settings.singleClick && index.isValid()) {
            QStandardItem* node = m_model->itemFromIndex(index);
            loadSubFolderNodes(node);
            m_view->expand(index);
        }
    });
    connect(m_view, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) {
            loadSubFolderNodes(m_model->itemFromIndex(index));
        }
    });
    // Expanding a node (its arrow, the keyboard, a double click) loads it, also before the view is laid out.
    connect(m_view, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { loadSubFolderNodes(m_model->itemFromIndex(index)); });
    connect(m_view->header(), &QHeaderView::sectionClicked, this, [this] { toggleSort(); });
    m_view->installEventFilter(this);
}

// Returns a node that belongs to no model yet; the caller must append it, which passes on
// ownership. It starts as not loaded, with mayHaveChildren as the only sign of what lies below.
QStandardItem* FolderTree::makeNode(const QString& caption, bool driveMap, bool mayHaveChildren) const
{
    auto* node = new FolderItem(caption);
    node->setEditable(false);
    node->setIcon(driveMap ? m_driveMapIcon : m_folderIcon);
    node->setData(false, FolderTreeModel::LoadedRole);
    node->setData(mayHaveChildren, FolderTreeModel::MayHaveChildRole);
    return node;
}

void FolderTree::fillDriveMapNodes()
{
    m_view->setUpdatesEnabled(false);
    // Deletes the old nodes, so node pointers kept from before the call are no longer valid.
    m_model->removeRows(0, m_model->rowCount());
    for (const std::string& driveMap : m_catalogue.folderDriveMaps()) {
        const bool children = m_catalogue.hasChildFolders(catalogue::FolderKey{driveMap, {}, {}});
        m_model->appendRow(makeNode(qs(driveMap), true, children));
    }
    // The new rows stand in catalogue order, so the next header click starts with ascending again.
    m_sorted = false;
    m_view->header()->setSortIndicatorShown(false);
    m_view->setUpdatesEnabled(true);
}

void FolderTree::loadSubFolderNodes(QStandardItem* node)
{
    // The test is for child nodes, not for LoadedRole: a folder that was found empty is queried
    // again when it is next expanded or clicked, and can so pick up folders added since.
    if (!node || node->hasChildren()) {
        return;
    }
    m_view->setUpdatesEnabled(false);
    // Set before the rows are added, so that canFetchMore already answers false when the view
    // reacts to the insertion.
    node->setData(true, FolderTreeModel::LoadedRole);
    const catalogue::FolderKey key = nodeKey(node);
    QList<QStandardItem*> children;
    for (const auto& rec : m_catalogue.childFolders(key)) {
        // An empty Folder marks a drive map's root record, which the level-0 node already stands
        // for.
        if (rec.folder.empty()) {
            continue;
        }
        // Asks the catalogue once per child whether it has folders of its own, so the arrow is
        // right without loading the next level.
        children << makeNode(qs(rec.folder), false, m_catalogue.hasChildFolders(rec.key()));
    }
    // One insertion for all of them: the view and the model then do their work once, not once per
    // folder (a folder of 50,000 sub-folders took minutes).
    node->appendRows(children);
    // Replaces the earlier hint with what the query really found.
    node->setData(!children.isEmpty(), FolderTreeModel::MayHaveChildRole);
    m_view->setUpdatesEnabled(true);
}

void FolderTree::reloadSubFolderNodes(QStandardItem* node)
{
    if (!node) {
        return;
    }
    // The rows must go first, since loadSubFolderNodes does nothing for a node with children. All
    // nodes below this one are deleted, so pointers to them must be looked up again.
    node->removeRows(0, node->rowCount());
    node->setData(false, FolderTreeModel::LoadedRole);
    loadSubFolderNodes(node);
}

int FolderTree::level(const QStandardItem* node)
{
    // A null node gives 0 as well, the same as a drive map, so callers that care must test for
    // null themselves.
    int n = 0;
    for (const QStandardItem* p = node ? node->parent() : nullptr; p; p = p->parent()) {
        ++n;
    }
    return n;
}

std::string FolderTree::driveMapOf(const QStandardItem* node)
{
    const QStandardItem* top = node;
    while (top && top->parent()) {
        top = top->parent();
    }
    return top ? top->text().toStdString() : std::string();
}

std::string FolderTree::ownPath(const QStandardItem* node)
{
    std::string path;
    // Climbs from the node and puts each caption in front, stopping before level 0. For D: > A > B
    // > C the path grows as "C", "B\C", "A\B\C"; a drive map node gives an empty path.
    for (const QStandardItem* n = node; n && n->parent(); n = n->parent()) {
        path = path.empty() ? n->text().toStdString() : n->text().toStdString() + "\\" + path;
    }
    return path;
}

catalogue::FolderKey FolderTree::nodeKey(const QStandardItem* node)
{
    if (!node) {
        return {};
    }
    if (!node->parent()) {
        return {node->text().toStdString(), {}, {}};
    }
    // For node C in D: > A > B > C this gives drive map "D:", parent folders "A\B" and folder "C".
    // A folder directly below the drive map has empty parent folders.
    return {driveMapOf(node), ownPath(node->parent()), node->text().toStdString()};
}

bool FolderTree::hasSubFolders(const QStandardItem* node) const
{
    if (!node) {
        return false;
    }
    if (node->hasChildren()) {
        return true;
    }
    if (!node->parent()) {
        // A drive map node: any folder of the drive map besides its root record.
        catalogue::SearchQuery query;
        query.where(catalogue::Condition::compare("DriveMap", catalogue::CompareOp::Equal, node->text().toStdString()))
            .where(catalogue::Condition::compare("Folder", catalogue::CompareOp::NotEqual, std::string()));
        // Only existence matters: one record is enough, and the callback returns false to end the
        // walk.
        query.limit = 1;
        bool found = false;
        m_catalogue.forEachFolder(query, [&](const catalogue::FolderRecord&) {
            found = true;
            return false;
        });
        return found;
    }
    return m_catalogue.hasChildFolders(nodeKey(node));
}

QStandardItem* FolderTree::selectedNode() const
{
    const QModelIndexList selected = m_view->selectionModel()->selectedIndexes();
    // Single selection on a one-column model yields at most one index, so the first is the whole
    // selection.
    return selected.isEmpty() ? nullptr : m_model->itemFromIndex(selected.first());
}

void FolderTree::selectNode(QStandardItem* node, bool notify)
{
    // The former value is put back instead of false, so a silent call inside another silent
    // stretch, as in syncFolderTree, does not end the silence early.
    const bool wasSilent = m_silent;
    m_silent = !notify;
    if (node) {
        m_view->selectionModel()->setCurrentIndex(node->index(), QItemSelectionModel::ClearAndSelect);
    } else {
        m_view->selectionModel()->clear();
    }
    m_silent = wasSilent;
}

QStandardItem* FolderTree::driveMapNode(const std::string& driveMap) const
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStandardItem* node = m_model->item(r);
        if (str::sameTextStr(node->text().toStdString(), driveMap)) {
            return node;
        }
    }
    return nullptr;
}

QStandardItem* FolderTree::childNamed(QStandardItem* node, const std::string& name)
{
    if (!node) {
        return nullptr;
    }
    // Looks only at direct children that are already loaded. A null result therefore does not
    // prove that the catalogue lacks the folder; syncFolderTree reloads and looks again for that
    // reason.
    for (int r = 0; r < node->rowCount(); ++r) {
        QStandardItem* child = node->child(r);
        if (str::sameTextStr(child->text().toStdString(), name)) {
            return child;
        }
    }
    return nullptr;
}

void FolderTree::removeNode(QStandardItem* node)
{
    if (!node) {
        return;
    }
    const bool wasSilent = m_silent;
    // Removing the selected row can make the view move its selection, which must not be reported
    // as a choice by the user.
    m_silent = true;
    if (QStandardItem* parent = node->parent()) {
        parent->removeRow(node->row());
        if (!parent->hasChildren()) {
            // With its last child gone the parent drops its hint too, so it no longer claims
            // folders below it.
            parent->setData(false, FolderTreeModel::MayHaveChildRole);
        }
    } else {
        m_model->removeRow(node->row());
    }
    m_silent = wasSilent;
}

void FolderTree::syncFolderTree(const catalogue::FolderKey& key)
{
    const bool wasSilent = m_silent;
    m_silent = true;
    // Restores the flag on every way out, including the throw below.
    const ScopeExit restore([this, wasSilent] { m_silent = wasSilent; });

    QStandardItem* previous = selectedNode();
    QStandardItem* node = driveMapNode(key.driveMap);
    if (!node) {
        // The drive map had no node yet. The hint is set without asking the catalogue;
        // loadSubFolderNodes corrects it right after.
        node = makeNode(qs(key.driveMap), true, true);
        m_model->appendRow(node);
        selectNode(node, false);
        loadSubFolderNodes(node);
        m_view->expand(node->index());
    }
    std::string remaining = key.parentFolders;
    if (!remaining.empty()) {
        remaining += '\\';
    }
    // Each name ends in a backslash, so the loop can cut them off one by one: parents "A\B" and
    // folder "C" give "A\B\C\". A root record has both empty and gives "\", where the position is
    // 0 and the loop ends at once on the drive map node.
    remaining += key.folder + '\\';
    for (;;) {
        const size_t pos = remaining.find('\\');
        if (pos == std::string::npos || pos == 0) {
            break;
        }
        const std::string name = remaining.substr(0, pos);
        remaining.erase(0, pos + 1);
        QStandardItem* child = childNamed(node, name);
        // Either the level was not loaded or the catalogue has gained the folder since. One reload
        // covers both; if the name is still missing, the path cannot be followed.
        if (!child) {
            // Selecting the parent first moves the selection off the rows about to be deleted, and
            // leaves it here if the search fails.
            selectNode(node, false);
            reloadSubFolderNodes(node);
            child = childNamed(node, name);
            if (!child) {
                throw Error(kSyncFailed);
            }
        }
        // Expanding emits the view's expanded signal, but node has children by now, so the load it
        // triggers returns at once and child stays valid.
        m_view->expand(node->index());
        node = child;
    }
    selectNode(node, false);
    // A node that was already selected is not scrolled to, so the view keeps the position the user
    // gave it.
    if (node != previous) {
        m_view->scrollTo(node->index());
    }
}

void FolderTree::toggleSort()
{
    // The first click after a fill sorts ascending, the second descending, the third ascending
    // again. The state is shared by the whole tree, so a click after selecting another node
    // continues the alternation.
    m_sortOrder = (!m_sorted || m_sortOrder == Qt::DescendingOrder) ? Qt::AscendingOrder : Qt::DescendingOrder;
    m_sorted = true;
    if (QStandardItem* node = selectedNode()) {
        // Orders only nodes that exist now; folders loaded later are appended in catalogue order.
        node->sortChildren(0, m_sortOrder);
    } else {
        m_model->sort(0, m_sortOrder);
    }
    m_view->header()->setSortIndicatorShown(true);
    m_view->header()->setSortIndicator(0, m_sortOrder);
}

// ---- drops of local files -------------------------------------------------------------------------

void FolderTree::setDropsEnabled(bool on)
{
    m_dropsEnabled = on;
    m_view->setAcceptDrops(on);
    if (on) {
        // Installing the same filter again does not make it run twice. It is not removed when
        // drops are turned off; eventFilter checks m_dropsEnabled instead.
        m_view->viewport()->installEventFilter(this);
    } else {
        setDropTarget(nullptr);
    }
}

QStandardItem* FolderTree::dropTarget() const
{
    // The persistent index turns invalid when its row is removed during a drag, so this gives
    // nullptr and not a deleted node.
    return m_dropTarget.isValid() ? m_model->itemFromIndex(m_dropTarget) : nullptr;
}

QStringList FolderTree::localPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        // One URL that is not local discards the paths gathered so far, so a mixed drag is refused
        // whole and not copied in part.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty()) {
            return {};
        }
        paths << url.toLocalFile();
    }
    return paths;
}

QStandardItem* FolderTree::dropNodeAt(QDropEvent* event) const
{
    if (!(event->possibleActions() & Qt::CopyAction) || localPaths(event->mimeData()).isEmpty()) {
        return nullptr;
    }
    // The event was sent to the viewport, so its position is already in the coordinates indexAt
    // expects.
    const QModelIndex index = m_view->indexAt(event->position().toPoint());
    return index.isValid() ? m_model->itemFromIndex(index) : nullptr;
}

void FolderTree::setDropTarget(QStandardItem* node)
{
    if (QStandardItem* old = dropTarget(); old && old != node) {
        // Empty values remove the node's own background and font, and the view draws it in its
        // normal look again.
        old->setData(QVariant(), Qt::BackgroundRole);
        old->setData(QVariant(), Qt::FontRole);
    }
    m_dropTarget = node ? QPersistentModelIndex(node->index()) : QPersistentModelIndex();
    if (node) {
        // Lighter than the selection and in bold, so the target differs from the selected folder.
        QColor colour = m_view->palette().color(QPalette::Active, QPalette::Highlight);
        colour.setAlphaF(0.35f);
        QFont font = m_view->font();
        font.setBold(true);
        node->setData(QBrush(colour), Qt::BackgroundRole);
        node->setData(font, Qt::FontRole);
    }
}

// The drag events of the viewport: a drag of local files is taken as a copy onto the node under the
// pointer, which is highlighted while the drag hovers over it; anything else is refused.
bool FolderTree::dragEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        QStandardItem* node = dropNodeAt(drag);
        setDropTarget(node);
        if (node) {
            drag->setDropAction(Qt::CopyAction);
            // The rectangle tells Qt that the answer holds for the whole row, so it may leave out
            // move events until the pointer leaves it.
            drag->accept(m_view->visualRect(node->index()));
        } else if (event->type() == QEvent::DragEnter && !localPaths(drag->mimeData()).isEmpty() &&
                   (drag->possibleActions() & Qt::CopyAction)) {
            // Entered over empty space: keep the drag so it can move onto a node.
            drag->setDropAction(Qt::CopyAction);
            // Qt sends no move events after a refused enter, so ignoring here would lose the drag
            // for good. A later move over empty space is ignored, but the drag goes on.
            drag->accept();
        } else {
            drag->ignore();
        }
        // Reporting the event as handled keeps the tree view's own drag handling from running,
        // also for refused drags.
        return true;
    }
    case QEvent::DragLeave:
        setDropTarget(nullptr);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStandardItem* node = dropNodeAt(drop);
        // The highlight is cleared before the signal goes out, so it does not linger while a
        // receiver works; node was looked up beforehand.
        setDropTarget(nullptr);
        if (!node) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        emit filesDropped(node, localPaths(drop->mimeData()));
        return true;
    }
    default:
        return false;
    }
}

bool FolderTree::eventFilter(QObject* watched, QEvent* event)
{
    if (m_dropsEnabled && watched == m_view->viewport() && dragEvent(event)) {
        return true;
    }
    // Focus changes are only observed: the event still goes on to the view, unlike the drag events
    // taken above.
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn) {
            emit focusChanged(true);
        } else if (event->type() == QEvent::FocusOut) {
            emit focusChanged(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kiv::gui
