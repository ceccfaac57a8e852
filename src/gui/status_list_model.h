#pragma once

// The rows of the document status list and the models its view shows them through.
//
// StatusListModel holds one StatusRow per document in the order the status query gives them; the
// columns are search::statusHeaders(). StatusListProxy sorts them: "File date" by day, "Time" by time
// of day, the other columns by text.

#include "catalogue/records.h"
#include "util/locale.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

namespace kiv::gui {

class GroupColours;

enum StatusColumn {
    StatusColDrive = 0,
    StatusColParentFolders = 1,
    StatusColFolder = 2,
    StatusColName = 3,
    StatusColTitle = 4,
    StatusColFileDate = 5,
    StatusColTime = 6,
    StatusColStatus = 7,
    StatusColumnCount = 8
};

// One listed document.
struct StatusRow
{
    catalogue::DocumentRecord record;
    QStringList cells; // search::statusCells, in column order
    QColor background; // the folder group's colour; invalid keeps the list's default colours
};

// The rows of records in their order: their cells in locale, and with randomColors one colour from
// colours per folder group (search::statusColourGroups), lightened by brightnessFactor.
std::vector<StatusRow> statusRows(std::vector<catalogue::DocumentRecord> records, const Locale& locale,
                                  bool randomColors, int brightnessFactor, GroupColours& colours);

class StatusListModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit StatusListModel(QObject* parent = nullptr);

    // Replaces every row (one model reset).
    void setRows(std::vector<StatusRow> rows);
    const std::vector<StatusRow>& rows() const { return m_rows; }
    const StatusRow& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<StatusRow> m_rows;
};

// The status list's order on top of StatusListModel.
class StatusListProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit StatusListProxy(QObject* parent = nullptr);

    // The source row of a proxy row, -1 for none.
    int sourceRow(int proxyRow) const;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace kiv::gui
