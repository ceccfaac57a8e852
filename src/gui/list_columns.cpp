/*
 * Sizes the columns of a tree view and keeps the sort state behind its header clicks.
 */
#include "gui/list_columns.h"

#include "gui/error_handler.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

namespace kiv::gui {

void fitColumnsToTexts(QTreeView* view, int padding, int minWidth, int maxWidth)
{
    QHeaderView* header = view->header();
    // The last column is left alone. With padding 10 and limits 40 and 300, contents of 90 give
    // 100, 20 give 40 and 400 give 300; minWidth must not exceed maxWidth.
    for (int c = 0; c + 1 < header->count(); ++c) {
        if (view->isColumnHidden(c)) {
            continue;
        }
        view->resizeColumnToContents(c);
        header->resizeSection(c, std::clamp(header->sectionSize(c) + padding, minWidth, maxWidth));
    }
}

void HeaderSort::click(int clicked, QSortFilterProxyModel* proxy, QTreeView* view)
{
    BusyCursor busy;
    // Repeated clicks on one column alternate ascending and descending; another column starts
    // ascending.
    const bool descending = clicked == column && order == Qt::AscendingOrder;
    column = clicked;
    order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    proxy->sort(column, order);
    // Moving the indicator would otherwise signal a sort change and could start a second sort.
    const QSignalBlocker block(view->header());
    view->header()->setSortIndicator(column, order);
    if (view->currentIndex().isValid()) {
        view->scrollTo(view->currentIndex());
    }
}

void HeaderSort::reapply(QSortFilterProxyModel* proxy) const
{
    // A negative column means that no sort has been chosen, so the proxy is left as it is.
    if (column >= 0) {
        proxy->sort(column, order);
    }
}

} // namespace kiv::gui
