/*
 * Helpers that give a sorted tree view its list set-up, column widths and row selection, and that
 * supply and read back the cells of coloured rows. Row numbers here are view rows, counted after
 * sorting, so selecting a row and reading its text or colour with the same number concern the same
 * line. groupedRowData is the model's side, and the last two functions read such data back through
 * the proxy.
 */
#include "gui/result_list_view.h"

#include "gui/error_handler.h"
#include "gui/group_colours.h"
#include "gui/list_columns.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace kiv::gui {

namespace {

// Widths the columns may take when fitted to their texts.
constexpr int kMinColumnWidth = 60;
constexpr int kMaxColumnWidth = 360;

} // namespace

void setUpResultView(QTreeView* view, QSortFilterProxyModel* model)
{
    setUpListView(view, model);
}

void fitResultColumns(QTreeView* view, int columns)
{
    // A negative count is taken as 0, since the cast to size_t would otherwise ask for a huge
    // vector. With columns = 3 the list becomes 0, 1, 2.
    std::vector<int> first(static_cast<size_t>(std::max(columns, 0)));
    std::iota(first.begin(), first.end(), 0);
    fitColumns(view, first, kMinColumnWidth, kMaxColumnWidth);
}

void selectResultRow(QTreeView* view, int viewRow)
{
    const QModelIndex index = view->model()->index(viewRow, 0);
    if (!index.isValid()) {
        return;
    }
    view->setCurrentIndex(index);
    // Selects across all columns and drops any earlier selection, whatever selection the line
    // above made by the view's own settings.
    view->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

QVariant groupedRowData(const QStringList& cells, const QColor& background, int column, int role,
                        std::initializer_list<int> tipColumns)
{
    switch (role) {
    case Qt::DisplayRole:
        // value() gives an empty string for a column beyond the cells, so a short row needs no
        // check.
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
