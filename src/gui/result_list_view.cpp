#include "gui/result_list_view.h"

#include "gui/error_handler.h"
#include "gui/group_colours.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>

namespace kiv::gui {

namespace {

// Widths the columns may take when fitted to their texts.
constexpr int kMinColumnWidth = 60;
constexpr int kMaxColumnWidth = 360;
// Room beside the longest text, so that it does not touch the next column.
constexpr int kColumnPadding = 12;

} // namespace

void setUpResultView(QTreeView* view, QSortFilterProxyModel* model)
{
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
}

void fitResultColumns(QTreeView* view, int columns)
{
    QHeaderView* header = view->header();
    for (int c = 0; c < columns; ++c) {
        view->resizeColumnToContents(c);
        header->resizeSection(c, std::clamp(header->sectionSize(c) + kColumnPadding, kMinColumnWidth, kMaxColumnWidth));
    }
}

void selectResultRow(QTreeView* view, int viewRow)
{
    const QModelIndex index = view->model()->index(viewRow, 0);
    if (!index.isValid()) {
        return;
    }
    view->setCurrentIndex(index);
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

QVariant groupedRowData(const QStringList& cells, const QColor& background, int column, int role,
                        std::initializer_list<int> tipColumns)
{
    switch (role) {
    case Qt::DisplayRole:
        return cells.value(column);
    case Qt::ToolTipRole:
        if (std::find(tipColumns.begin(), tipColumns.end(), column) != tipColumns.end()) {
            const QString text = cells.value(column);
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    case Qt::BackgroundRole:
        return background.isValid() ? QVariant(background) : QVariant();
    case Qt::ForegroundRole:
        return background.isValid() ? QVariant(readableTextColour(background)) : QVariant();
    default:
        return {};
    }
}

QString resultCellText(const QSortFilterProxyModel* proxy, int viewRow, int column)
{
    return proxy->index(viewRow, column).data().toString();
}

QColor resultRowBackground(const QSortFilterProxyModel* proxy, int viewRow)
{
    return proxy->index(viewRow, 0).data(Qt::BackgroundRole).value<QColor>();
}

} // namespace kiv::gui
