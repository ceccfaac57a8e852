/*
 * Holds the found documents as ready-made text cells plus their records, and sorts them for the
 * view. A batch is turned into rows, given its folder-group colours and inserted in one step; the
 * group state and the current colour carry over to the next batch, until clear starts both afresh.
 * The proxy compares dates and sizes through the records and the other columns through the cells,
 * so cells and record of a row must change together.
 */
#include "gui/document_result_model.h"

#include "gui/document_list_model.h"
#include "gui/qt_strings.h"
#include "gui/result_list_view.h"
#include "search/document_search.h"

namespace kiv::gui {

DocumentResultModel::DocumentResultModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void DocumentResultModel::setColouring(bool randomColors, int brightnessFactor)
{
    m_randomColors = randomColors;
    m_brightness = brightnessFactor;
}

void DocumentResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_groups = {};
    // No coloured group has the number -1, so the next coloured row draws a new colour even if its
    // group number was used before.
    m_colourGroup = -1;
    endResetModel();
}

void DocumentResultModel::appendRows(std::vector<catalogue::DocumentRecord>& batch, const Locale& locale)
{
    if (batch.empty()) {
        return;
    }
    // Worked out for the whole batch at once, before the loop below moves the records away.
    const std::vector<int> groups = m_groups.next(batch);
    std::vector<DocumentResultRow> rows;
    rows.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        DocumentResultRow row;
        for (const std::string& cell : search::documentResultCells(batch[i], locale)) {
            row.cells << qs(cell);
        }
        // The first row of each folder group draws the colour the whole group shares.
        if (m_randomColors && groups[i] >= 0) {
            if (groups[i] != m_colourGroup) {
                m_colour = m_colours.next(m_brightness);
                m_colourGroup = groups[i];
            }
            row.background = m_colour;
        }
        // Moved last, since the cells above are read from it. The batch keeps its length, but its
        // records are used up.
        row.record = std::move(batch[i]);
        rows.push_back(std::move(row));
    }
    const int first = rowCount();
    // Both ends are inclusive: with 200 rows present, a batch of 50 announces rows 200 to 249. An
    // empty batch would give an end before its start, hence the early return.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    m_rows.insert(m_rows.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
}

void DocumentResultModel::replaceRecord(int index, catalogue::DocumentRecord record, const Locale& locale)
{
    // The index counts this model's rows, not the proxy's; one out of range changes nothing.
    if (index < 0 || index >= rowCount()) {
        return;
    }
    DocumentResultRow& r = m_rows[static_cast<size_t>(index)];
    r.cells.clear();
    for (const std::string& cell : search::documentResultCells(record, locale)) {
        r.cells << qs(cell);
    }
    r.record = std::move(record);
    // Announces all columns of the row, as a re-read record may differ in each of them.
    emit dataChanged(this->index(index, 0), this->index(index, ResultColumnCount - 1));
}

int DocumentResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DocumentResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultColumnCount;
}

QVariant DocumentResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DocumentResultRow& r = row(index.row());
    if (role == Qt::TextAlignmentRole) {
        return index.column() == ResultColSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    // The long texts may be cut off by their column: they have tool tips.
    return groupedRowData(r.cells, r.background, index.column(), role,
                          {ResultColFolder, ResultColTitle, ResultColName});
}

QVariant DocumentResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto& headers = search::documentResultHeaders();
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(headers.size())) {
        return qs(headers[static_cast<size_t>(section)]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

DocumentResultProxy::DocumentResultProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Rows are not sorted again by themselves when records arrive or are replaced; the order
    // changes when a sort is asked for.
    setDynamicSortFilter(false);
}

int DocumentResultProxy::sourceRow(int proxyRow) const
{
    const QModelIndex source = mapToSource(index(proxyRow, 0));
    return source.isValid() ? source.row() : -1;
}

bool DocumentResultProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const DocumentResultModel*>(sourceModel());
    const DocumentResultRow& a = model->row(left.row());
    const DocumentResultRow& b = model->row(right.row());
    // Sizes compare as numbers, because as text "10" would come before "9". Both date columns read
    // the same field and differ in the sort kind.
    switch (left.column()) {
    case ResultColFileDate:
        return dateSortsBefore(SortKind::Date, a.record.filedate, b.record.filedate);
    case ResultColTime:
        return dateSortsBefore(SortKind::Time, a.record.filedate, b.record.filedate);
    case ResultColSize:
        return a.record.fileSize < b.record.fileSize;
    default:
        return textSortsBefore(a.cells.value(left.column()), b.cells.value(left.column()));
    }
}

} // namespace kiv::gui
