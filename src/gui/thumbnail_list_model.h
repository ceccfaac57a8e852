#pragma once

// The thumbnail viewer's list (ImageTree1): one row per stored thumbnail with the columns
// "Sub-folders", "File name", "Size" and "Date". ThumbnailSortProxy sorts it (text for
// "Sub-folders" and "File name", number for "Size", date-time for "Date"); ThumbnailFilterProxy,
// placed over the sorted rows, hides the rows the extension and word filters leave out, so the
// sorted order of every row (hidden or not) stays at hand for the report's numbering.

#include "reports/thumbnail_report.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <vector>

namespace kiv::gui {

enum ThumbnailColumn { ThumbSubFoldersColumn, ThumbFileNameColumn, ThumbSizeColumn, ThumbDateColumn, ThumbColumnCount };

class ThumbnailListModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    // The value a column sorts by: the text for text columns, a number for "Size" and "Date".
    static constexpr int SortRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the rows. backgrounds holds one colour per row (invalid: the default colours) and may
    // be empty. The rows come without their pictures (reports::thumbnailListRows): the viewer reads
    // a thumbnail when it is shown.
    void setRows(std::vector<reports::ThumbnailListRow> rows, std::vector<QColor> backgrounds = {});
    const std::vector<reports::ThumbnailListRow>& rows() const { return m_rows; }
    const reports::ThumbnailListRow& row(int sourceRow) const { return m_rows.at(static_cast<size_t>(sourceRow)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<reports::ThumbnailListRow> m_rows;
    std::vector<QColor> m_backgrounds;
};

// Sorts the list by a column's kind; keeps sorting as rows change.
class ThumbnailSortProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit ThumbnailSortProxy(QObject* parent = nullptr);

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// Hides the rows whose file name the filters leave out (reports::thumbnailRowVisible).
class ThumbnailFilterProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // extension: with its period, empty for every extension; text: empty for no word filter.
    void setFilters(const QString& extension, const QString& text);

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    std::string m_extension;
    std::string m_text;
};

} // namespace kiv::gui
