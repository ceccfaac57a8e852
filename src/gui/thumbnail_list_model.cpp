/*
 * Supplies the thumbnail list as a chain of model, sorter and filter. The model answers one cell
 * in two ways: formatted text for display and, under SortRole, a plain number for size and date.
 * The sorter compares the SortRole values, and the filter asks the model below it for the file
 * name text and decides row by row. Filtering after sorting means a filter change leaves the
 * sorter's order untouched.
 */
#include "gui/thumbnail_list_model.h"

#include "gui/document_list_model.h"
#include "gui/group_colours.h"
#include "gui/qt_strings.h"
#include "search/display.h"

namespace kiv::gui {

namespace {

// Indexed by ThumbnailColumn, so the captions must stand in the order of that enum.
const char* const kCaptions[ThumbColumnCount] = {"Sub-folders", "File name", "Size", "Date"};

} // namespace

void ThumbnailListModel::setRows(std::vector<reports::ThumbnailListRow> rows, std::vector<QColor> backgrounds)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_backgrounds = std::move(backgrounds);
    // Brings the colours to one per row: missing entries become invalid colours and surplus ones
    // are cut. With 5 rows and no backgrounds this gives 5 invalid colours, and data() can index
    // both vectors by the same row.
    m_backgrounds.resize(m_rows.size());
    endResetModel();
}

int ThumbnailListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ThumbnailListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ThumbColumnCount;
}

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const reports::ThumbnailListRow& r = m_rows[static_cast<size_t>(index.row())];
    const QColor& background = m_backgrounds[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ThumbSubFoldersColumn:
            return qs(search::shownPath(r.caption));
        case ThumbFileNameColumn:
            return qs(r.record.fileName);
        case ThumbSizeColumn:
            return QString::number(r.record.size);
        case ThumbDateColumn:
            return qs(search::dateTimeText(r.record.date, Locale::system()));
        }
        break;
    case SortRole:
        // The display text would sort 1000 before 900; the number puts 900 first. Dates go out as
        // seconds for the same reason.
        if (index.column() == ThumbSizeColumn) {
            return QVariant::fromValue<qint64>(r.record.size);
        }
        if (index.column() == ThumbDateColumn) {
            return QVariant::fromValue<qint64>(static_cast<qint64>(r.record.date.toTimeT()));
        }
        return data(index, Qt::DisplayRole);
    case Qt::TextAlignmentRole:
        return index.column() == ThumbSizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case Qt::BackgroundRole:
        return background.isValid() ? QVariant(background) : QVariant();
    // The text colour is chosen to go with the group's background. A row without one returns an
    // empty variant for both roles, which leaves the colours to the view.
    case Qt::ForegroundRole:
        return background.isValid() ? QVariant(readableTextColour(background)) : QVariant();
    default:
        break;
    }
    return {};
}

QVariant ThumbnailListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ThumbColumnCount) {
        return QString(kCaptions[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

ThumbnailSortProxy::ThumbnailSortProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // lessThan asks for SortRole by name, so this setting and that method have to stay in step.
    setSortRole(ThumbnailListModel::SortRole);
}

bool ThumbnailSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(ThumbnailListModel::SortRole);
    const QVariant b = right.data(ThumbnailListModel::SortRole);
    // These two columns deliver qint64 values under SortRole; the others fall back to display text
    // and take the text comparison below.
    if (left.column() == ThumbSizeColumn || left.column() == ThumbDateColumn) {
        return a.toLongLong() < b.toLongLong();
    }
    return textSortsBefore(a.toString(), b.toString());
}

void ThumbnailFilterProxy::setFilters(const QString& extension, const QString& text)
{
    m_extension = toStd(extension);
    m_text = toStd(text);
    // Makes the proxy ask filterAcceptsRow again for its rows. Both filters are stored first, so
    // one pass covers the two changes.
    invalidateFilter();
}

bool ThumbnailFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // sourceRow counts in the model directly below, here the sorted one, so the name is read
    // through that model and not from the unsorted rows.
    const QString name = sourceModel()->index(sourceRow, ThumbFileNameColumn, sourceParent).data().toString();
    return reports::thumbnailRowVisible(toStd(name), m_extension, m_text);
}

} // namespace kiv::gui
