#pragma once

// What the result lists share: their view set-up, fitting their columns to their texts, and
// sorting by a header click.

#include <QAbstractItemView>
#include <Qt>
#include <vector>

class QAbstractItemModel;
class QSortFilterProxyModel;
class QTreeView;

namespace kiv::gui {

// Room beside a column's longest text, so that it does not touch the next column.
inline constexpr int kColumnPadding = 12;

// Sets up a read-only list view over model: whole rows selected (selection as given), no tree
// decoration, uniform row heights, and a clickable header that shows the sort column (none at first).
void setUpListView(QTreeView* view, QAbstractItemModel* model,
                   QAbstractItemView::SelectionMode selection = QAbstractItemView::SingleSelection);

// Fits each of columns to the texts of the rows in view plus padding, within minWidth and maxWidth
// pixels (minWidth wins when maxWidth is smaller).
void fitColumns(QTreeView* view, const std::vector<int>& columns, int minWidth, int maxWidth,
                int padding = kColumnPadding);

// Fits every shown column of view but the last (which takes the rest of the width) to its texts
// plus padding, within minWidth and maxWidth, so that one long text does not push the other
// columns out of a small window.
void fitColumnsToTexts(QTreeView* view, int minWidth, int maxWidth, int padding = kColumnPadding);

// The sort of a list by header clicks.
struct HeaderSort
{
    int column = -1; // none yet
    Qt::SortOrder order = Qt::AscendingOrder;

    // A click on column: it becomes the sort column, descending when it was ascending, else
    // ascending. proxy sorts by it (with the busy cursor), view's header shows the indicator
    // (without its signals) and the current row stays in view.
    void click(int clicked, QSortFilterProxyModel* proxy, QTreeView* view);
    // Sorts proxy again by the last column clicked (after a refill); nothing before the first click.
    void reapply(QSortFilterProxyModel* proxy) const;
};

} // namespace kiv::gui
