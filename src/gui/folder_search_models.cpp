/*
 * Holds the found folders and the chosen folder's documents as tables for the views, and orders
 * the found folders. Cell texts are written once, when rows are appended; display and text sorting
 * read those strings, while date and time sorting goes back to the record stored beside them.
 * Columns are matched by number, so the column enum, the cells and the captions have to keep the
 * same order.
 */
#include "gui/folder_search_models.h"

#include "gui/qt_strings.h"
#include "search/folder_search.h"

#include <QHeaderView>
#include <QTreeView>
#include <algorithm>

namespace kiv::gui {

namespace {

// A header caption of headers, or nothing outside them.
QVariant captionOf(const std::vector<std::string>& headers, int section, Qt::Orientation orientation, int role)
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(headers.size())) {
        return qs(headers[static_cast<size_t>(section)]);
    }
    return {};
}

} // namespace

FolderResultModel::FolderResultModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// The inserted range includes its last row: with 3 rows present and 2 added it runs from 3 to 4.
// An empty batch returns early, because its range would end before it starts.
void FolderResultModel::appendRows(std::vector<catalogue::FolderRecord> records, const Locale& locale)
{
    if (records.empty()) {
        return;
    }
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(records.size()) - 1);
    for (auto& rec : records) {
        Row row;
        for (const std::string& cell : search::folderResultCells(rec, locale)) {
            row.cells << qs(cell);
        }
        // The record is moved only after its cells are written, since folderResultCells reads it.
        row.record = std::move(rec);
        m_rows.push_back(std::move(row));
    }
    endInsertRows();
}

void FolderResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// A row outside the list throws from at(), whereas a column outside it gives an empty string.
QString FolderResultModel::cellText(int row, int column) const
{
    return m_rows.at(static_cast<size_t>(row)).cells.value(column);
}

int FolderResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FolderResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FolderResultColumnCount;
}

QVariant FolderResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    return cellText(index.row(), index.column());
}

// Vertical headers, other roles and sections without a caption fall back to the base class.
QVariant FolderResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant caption = captionOf(search::folderResultHeaders(), section, orientation, role);
    return caption.isValid() ? caption : QAbstractTableModel::headerData(section, orientation, role);
}

FolderResultProxy::FolderResultProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
}

int FolderResultProxy::sourceRow(int proxyRow) const
{
    const QModelIndex index = mapToSource(this->index(proxyRow, 0));
    return index.isValid() ? index.row() : -1;
}

// Both indexes belong to the source model, so their rows can be used in it directly. The cast
// requires that source to be a FolderResultModel.
bool FolderResultProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const FolderResultModel*>(sourceModel());
    const int column = left.column();
    if (column == FolderResultColDate || column == FolderResultColTime) {
        return dateSortsBefore(column == FolderResultColDate ? SortKind::Date : SortKind::Time,
                               model->record(left.row()).date, model->record(right.row()).date);
    }
    return textSortsBefore(model->cellText(left.row(), column), model->cellText(right.row(), column));
}

FolderDocumentsModel::FolderDocumentsModel(QObject* parent) : DocumentListModel(parent)
{
}

QVariant FolderDocumentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant caption = captionOf(search::folderDocumentHeaders(), section, orientation, role);
    return caption.isValid() ? caption : DocumentListModel::headerData(section, orientation, role);
}

// Removes only the editable flag; whatever else the base class allows for the cell stays.
Qt::ItemFlags FolderDocumentsModel::flags(const QModelIndex& index) const
{
    return DocumentListModel::flags(index) & ~Qt::ItemIsEditable;
}

} // namespace kiv::gui
