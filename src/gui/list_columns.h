#pragma once

// What the result lists share about their columns: fitting them to their texts, and sorting by a
// header click.

#include <Qt>

class QSortFilterProxyModel;
class QTreeView;

namespace kiv::gui {

// Fits every shown column of view but the last (which takes the rest of the width) to its texts
// plus padding, within minWidth and maxWidth, so that one long text does not push the other
// columns out of a small window.
void fitColumnsToTexts(QTreeView* view, int padding, int minWidth, int maxWidth);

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
