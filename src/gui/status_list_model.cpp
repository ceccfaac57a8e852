/*
 * Turns the documents of a status query into coloured, ready-to-show rows and serves them to the
 * status list. statusRows builds the cells and group colours once, so data() merely hands out what
 * a row already holds. StatusListModel keeps the rows in query order, and StatusListProxy orders
 * them on top by looking back into the model's rows. The proxy compares the stored file date for
 * the two date columns, so their order does not depend on how the locale writes a date.
 */
#include "gui/status_list_model.h"

#include "gui/document_list_model.h"
#include "gui/group_colours.h"
#include "gui/qt_strings.h"
#include "gui/result_list_view.h"
#include "search/row_groups.h"
#include "search/status_query.h"

namespace kiv::gui {

std::vector<StatusRow> statusRows(std::vector<catalogue::DocumentRecord> records, const Locale& locale,
                                  bool randomColors, int brightnessFactor, GroupColours& colours)
{
    // Taken from the whole vector up front, because the loop below moves the records away one by
    // one.
    const std::vector<int> groups = search::statusColourGroups(records);
    std::vector<StatusRow> rows;
    rows.reserve(records.size());
    QColor colour;
    for (size_t i = 0; i < records.size(); ++i) {
        StatusRow row;
        for (const std::string& cell : search::statusCells(records[i], locale)) {
            row.cells << qs(cell);
        }
        // With groups 5, 5, 8 the first row draws a colour, the second repeats it and the third
        // draws another: a change from the row before starts a group, so the rows of one group
        // have to be adjacent. Without randomColors the background stays an invalid QColor.
        if (randomColors) {
            // The first row of each folder group draws the colour the whole group shares.
            if (i == 0 || groups[i] != groups[i - 1]) {
                colour = colours.next(brightnessFactor);
            }
            row.background = colour;
        }
        // The move comes after statusCells has read the record; done earlier, the cells would be
        // built from an emptied record.
        row.record = std::move(records[i]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// ---- StatusListModel ------------------------------------------------------------------------------

StatusListModel::StatusListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// The reset makes attached proxies and views drop their indexes, so row numbers held from before
// the call no longer apply.
void StatusListModel::setRows(std::vector<StatusRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// A valid parent is a row of this flat table, which has no children, hence 0.
int StatusListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int StatusListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : StatusColumnCount;
}

QVariant StatusListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const StatusRow& r = row(index.row());
    // The long texts may be cut off by their column: they have tool tips.
    return groupedRowData(r.cells, r.background, index.column(), role,
                          {StatusColParentFolders, StatusColTitle, StatusColName});
}

QVariant StatusListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto& headers = search::statusHeaders();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(headers.size())) {
        return qs(headers[static_cast<size_t>(section)]);
    }
    // Vertical headers, other roles and sections out of range get the base class's answer.
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- StatusListProxy ------------------------------------------------------------------------------

StatusListProxy::StatusListProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Changed source data does not move rows by itself; the order follows from sort calls.
    setDynamicSortFilter(false);
}

int StatusListProxy::sourceRow(int proxyRow) const
{
    const QModelIndex source = mapToSource(index(proxyRow, 0));
    return source.isValid() ? source.row() : -1;
}

// The cast is unchecked, so the source model must be a StatusListModel. Both indexes are source
// indexes in the same column, which is why the left one alone picks the comparison. Descending
// order needs no case here: the base class applies the direction.
bool StatusListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const StatusListModel*>(sourceModel());
    const StatusRow& a = model->row(left.row());
    const StatusRow& b = model->row(right.row());
    switch (left.column()) {
    case StatusColFileDate:
        return dateSortsBefore(SortKind::Date, a.record.filedate, b.record.filedate);
    case StatusColTime:
        return dateSortsBefore(SortKind::Time, a.record.filedate, b.record.filedate);
    default:
        return textSortsBefore(a.cells.value(left.column()), b.cells.value(left.column()));
    }
}

} // namespace kiv::gui
