#pragma once

// The rows of the document search's result list and the models its view shows them through.
//
// DocumentResultModel holds one row per found document in the order the search delivered them;
// rows arrive in batches while the search runs (appendRows) and keep the folder-group colours of
// search::DocumentResultGroups. The columns are search::documentResultHeaders().
// DocumentResultProxy sorts them: "File date" by day, "Time" by time of day, "Size" by number,
// the others by text.

#include "catalogue/records.h"
#include "gui/group_colours.h"
#include "search/row_groups.h"
#include "util/locale.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

namespace kiv::gui {

enum DocumentResultColumn {
    ResultColDrive = 0,
    ResultColFolder = 1,
    ResultColName = 2,
    ResultColTitle = 3,
    ResultColFileDate = 4,
    ResultColTime = 5,
    ResultColSize = 6,
    ResultColumnCount = 7
};

// One found document.
struct DocumentResultRow
{
    catalogue::DocumentRecord record;
    QStringList cells; // search::documentResultCells, in column order
    QColor background; // the folder group's colour; invalid keeps the list's default colours
};

class DocumentResultModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit DocumentResultModel(QObject* parent = nullptr);

    // How the next rows are coloured: with randomColors one colour per folder group, drawn from the
    // model's source and lightened by brightnessFactor; without, the default colours.
    void setColouring(bool randomColors, int brightnessFactor);
    // Makes the colours repeatable (tests).
    void seedColours(unsigned seed) { m_colours.seed(seed); }

    // Removes every row; the next row starts the folder groups afresh.
    void clear();
    // Appends a batch of a running search (moved out of batch), its cells written in locale.
    void appendRows(std::vector<catalogue::DocumentRecord>& batch, const Locale& locale);
    // Puts a re-read record in place of row index's (its cells follow; its colour stays).
    void replaceRecord(int index, catalogue::DocumentRecord record, const Locale& locale);

    const DocumentResultRow& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    std::vector<DocumentResultRow> m_rows;
    search::DocumentResultGroups m_groups;
    GroupColours m_colours;
    QColor m_colour;        // the colour of the current group
    int m_colourGroup = -1; // the group m_colour was drawn for
    bool m_randomColors = false;
    int m_brightness = 0;
};

// The result list's order on top of DocumentResultModel.
class DocumentResultProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit DocumentResultProxy(QObject* parent = nullptr);

    // The source row of a proxy row, -1 for none.
    int sourceRow(int proxyRow) const;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

} // namespace kiv::gui
