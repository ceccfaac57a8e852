#pragma once

// The rows of the document list and the model the list view shows them through.
//
// DocumentListModel holds one DocumentRow per listed document in fill order; the columns are fixed
// ("Sub-folders", "File name", "Doc type", "Title", "File date", "Time", "Size", "Status"). Sorting and
// the quick filter's hidden rows are done by DocumentListProxy on top of it, so a fill of many
// thousand rows is one model reset and a filter one invalidation.

#include "catalogue/records.h"
#include "gui/group_colours.h"
#include "population/document_list.h"
#include "util/datetime.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QSortFilterProxyModel>
#include <functional>
#include <vector>

namespace kiv::gui {

enum DocColumn {
    ColSubFolders = 0,
    ColFileName = 1,
    ColDocType = 2,
    ColTitle = 3,
    ColFileDate = 4,
    ColTime = 5,
    ColSize = 6,
    ColStatus = 7,
    DocColumnCount = 8
};

// How a column sorts.
enum class SortKind { Text, Date, Time, Number };

// The caption of a column ("Sub-folders", "File name", ...).
QString docColumnCaption(int column);
SortKind docColumnSortKind(int column);

// The orders of the lists' columns: a Date column compares the days, a Time column the times of day
// (anything else counts as Date); text compares by the locale's collation, letter case ignored.
bool dateSortsBefore(SortKind kind, const DateTime& a, const DateTime& b);
bool textSortsBefore(const QString& a, const QString& b);

// One listed document.
struct DocumentRow
{
    // The row's sub-folder path relative to the current folder, in the catalogue's notation ("\"
    // between folder names); empty for the current folder's own documents.
    QString caption;
    QString fileName; // the part of File name after its last backslash
    QString docType;
    QString title;
    DateTime filedate; // zero: no date
    qint64 fileSize = 0;
    QString status;
    QColor background;   // the group colour; invalid keeps the list's default colours
    bool hidden = false; // hidden by the quick filter while the filtered view is on
};

// The row of a listed document record; caption is its sub-folder path in the catalogue's notation.
DocumentRow documentRowOf(const catalogue::DocumentRecord& rec, const QString& caption);
// The rows of a folder's document list (population::documentListRows) with their group colours: a
// colour is drawn from colours at the start, and a new one at each change of sub-folder caption;
// the folder's own rows (empty caption) keep the list's default colours.
std::vector<DocumentRow> documentRowsOf(const std::vector<population::DocumentListRow>& rows, int brightnessFactor,
                                        GroupColours& colours);

// Makes the rows of documentRowsOf one at a time, as the records are read, so that a list of
// 100,000 documents is never held twice. Rows of one sub-folder share one caption string.
class DocumentRowMaker
{
  public:
    // Draws the first group colour from colours, which must outlive the maker.
    DocumentRowMaker(int brightnessFactor, GroupColours& colours);
    // The row of the next record in list order; caption in the catalogue's notation.
    DocumentRow next(const catalogue::DocumentRecord& rec, const std::string& caption);

  private:
    int m_brightness;
    GroupColours& m_colours;
    QColor m_colour;
    std::string m_caption; // the caption of the row made last, and as a QString
    QString m_qCaption;
};

class DocumentListModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    // Called when an in-place edit of File name or Title is confirmed with a changed text. It does
    // the work (rename on disk, write the record) and returns true to accept the edit; on failure it
    // shows the error itself and returns false, and the row keeps its old text.
    using EditHandler = std::function<bool(int row, int column, const QString& text)>;

    explicit DocumentListModel(QObject* parent = nullptr);

    // Replaces every row (one model reset).
    void setRows(std::vector<DocumentRow> rows);
    void clear() { setRows({}); }
    const std::vector<DocumentRow>& rows() const { return m_rows; }
    const DocumentRow& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    // True when some row comes from a sub-folder.
    bool hasSubFolderRows() const;

    // The text a cell shows: column 0 the caption with "/" between folder names, File date in the
    // locale's short date format, Time as "hh:nn:ss am/pm", Size as a decimal integer.
    QString cellText(int row, int column) const;
    static QString cellText(const DocumentRow& row, int column);

    // Sets the hidden flags of the quick filter (one per row); the proxy must be invalidated after.
    void setHidden(const std::vector<bool>& hidden);
    // Takes the record's fields of one row (document type, title, file date, size, status) from
    // fields, after the record was changed elsewhere; the row's caption, file name, colour and
    // hidden flag stay.
    void updateRow(int index, const DocumentRow& fields);
    // Changes one cell's stored text (File name or Title) without asking the edit handler.
    void setCellText(int index, int column, const QString& text);

    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    // Whether sub-folder rows show their group colour (the RandomColors setting).
    void setGroupColoursShown(bool shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  private:
    std::vector<DocumentRow> m_rows;
    EditHandler m_editHandler;
    bool m_groupColours = true;
};

// Sorting by the column's kind, and the quick filter's filtered view.
class DocumentListProxy : public QSortFilterProxyModel
{
    Q_OBJECT

  public:
    explicit DocumentListProxy(QObject* parent = nullptr);

    // The filtered view: when on, rows whose hidden flag is set are left out.
    void setFilterActive(bool active);
    bool filterActive() const { return m_filterActive; }
    // Re-reads the hidden flags (after DocumentListModel::setHidden).
    void refilter();

    // The source row of a proxy row, -1 for none.
    int sourceRow(int proxyRow) const;

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    bool m_filterActive = false;
};

} // namespace kiv::gui
