#pragma once

// The two lists of the "Folders search" window: the found folders (filled batch by batch while a
// search runs) and the documents of the chosen folder, with the orders their header clicks sort by.

#include "catalogue/records.h"
#include "gui/document_list_model.h"
#include "gui/list_columns.h"
#include "util/locale.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <initializer_list>
#include <vector>

class QTreeView;

namespace kiv::gui {

enum FolderResultColumn {
    FolderResultColDrive = 0,
    FolderResultColParentFolders = 1,
    FolderResultColFolder = 2,
    FolderResultColTitle = 3,
    FolderResultColDate = 4,
    FolderResultColTime = 5,
    FolderResultColumnCount = 6
};

// The found folders, one row each, with the cells of search::folderResultCells.
class FolderResultModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    explicit FolderResultModel(QObject* parent = nullptr);

    // Adds rows at the end (one insertion), their cells written in locale.
    void appendRows(std::vector<catalogue::FolderRecord> records, const Locale& locale);
    // Removes every row (one model reset).
    void clear();
    const catalogue::FolderRecord& record(int row) const { return m_rows.at(static_cast<size_t>(row)).record; }
    // The text of a cell as the list shows it.
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  private:
    struct Row
    {
        catalogue::FolderRecord record;
        QStringList cells;
    };
    std::vector<Row> m_rows;
};

// The result list's order: "Date" by day, "Time" by time of day, the other columns by text.
class FolderResultProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit FolderResultProxy(QObject* parent = nullptr);
    // The source row of a proxy row, -1 for none.
    int sourceRow(int proxyRow) const;

  protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

// The chosen folder's documents: the document list's rows under the captions of the search window
// (search::folderDocumentHeaders), read-only.
class FolderDocumentsModel : public DocumentListModel
{
    Q_OBJECT

  public:
    explicit FolderDocumentsModel(QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

} // namespace kiv::gui
