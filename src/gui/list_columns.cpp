#include "gui/list_columns.h"

#include "gui/error_handler.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

namespace kiv::gui {

void setUpListView(QTreeView* view, QAbstractItemModel* model, QAbstractItemView::SelectionMode selection)
{
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(selection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void fitColumns(QTreeView* view, const std::vector<int>& columns, int minWidth, int maxWidth, int padding)
{
    QHeaderView* header = view->header();
    for (int column : columns) {
        view->resizeColumnToContents(column);
        header->resizeSection(
            column, std::clamp(header->sectionSize(column) + padding, minWidth, std::max(minWidth, maxWidth)));
    }
}

void fitColumnsToTexts(QTreeView* view, int minWidth, int maxWidth, int padding)
{
    std::vector<int> shown;
    for (int c = 0; c + 1 < view->header()->count(); ++c) {
        if (!view->isColumnHidden(c)) {
            shown.push_back(c);
        }
    }
    fitColumns(view, shown, minWidth, maxWidth, padding);
}

void HeaderSort::click(int clicked, QSortFilterProxyModel* proxy, QTreeView* view)
{
    BusyCursor busy;
    const bool descending = clicked == column && order == Qt::AscendingOrder;
    column = clicked;
    order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    proxy->sort(column, order);
    const QSignalBlocker block(view->header());
    view->header()->setSortIndicator(column, order);
    if (view->currentIndex().isValid()) {
        view->scrollTo(view->currentIndex());
    }
}

void HeaderSort::reapply(QSortFilterProxyModel* proxy) const
{
    if (column >= 0) {
        proxy->sort(column, order);
    }
}

} // namespace kiv::gui
