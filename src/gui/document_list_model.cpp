/*
 * Turns document records into display rows, serves them to a Qt view as a flat table, and sorts
 * and hides them in a proxy layered on top. Rows enter through a full reset and later change one
 * at a time through record updates or cell edits, and an edit has to pass the edit handler, if one
 * is set, before the stored text changes. Filtering takes two steps: hidden flags are written into
 * the rows first, then the proxy is told to read them again. Sorting compares the typed row fields
 * for dates and sizes, and the displayed text for the other columns.
 */
#include "gui/document_list_model.h"

#include "gui/qt_strings.h"

#include <QCollator>

namespace kiv::gui {

DocumentRow documentRowOf(const catalogue::DocumentRecord& rec, const QString& caption)
{
    DocumentRow r;
    r.caption = caption;
    // The record's name may carry a folder part, so the part after the last separator is what the
    // list shows and what in-place renaming starts from.
    r.fileName = qs(std::string(catalogue::splitAtLastSeparator(rec.fileName).second));
    r.docType = qs(rec.documentType);
    r.title = qs(rec.title);
    r.filedate = rec.filedate;
    r.fileSize = rec.fileSize;
    r.status = qs(rec.status);
    return r;
}

// The constructor takes one colour from the shared source before any row exists. For the captions
// "", "a", "a", "b" the source is therefore asked three times: here, at "a" and at "b". Changing
// the number of draws changes the colours a seeded source gives to later groups.
DocumentRowMaker::DocumentRowMaker(int brightnessFactor, GroupColours& colours)
    : m_brightness(brightnessFactor), m_colours(colours), m_colour(colours.next(brightnessFactor))
{
}

DocumentRow DocumentRowMaker::next(const catalogue::DocumentRecord& rec, const std::string& caption)
{
    // The comparison is with the previous row alone, so records must arrive grouped by sub-folder.
    // The order "a", "b", "a" would give the second "a" group a colour of its own. The converted
    // caption is also renewed here, which lets the rows of a group share one string.
    if (caption != m_caption) {
        // Rows of one sub-folder share a group colour; the next sub-folder draws a new one.
        if (!caption.empty()) {
            m_colour = m_colours.next(m_brightness);
        }
        m_caption = caption;
        m_qCaption = qs(caption);
    }
    DocumentRow row = documentRowOf(rec, m_qCaption);
    if (!caption.empty()) {
        row.background = m_colour;
    }
    return row;
}

std::vector<DocumentRow> documentRowsOf(const std::vector<population::DocumentListRow>& rows, int brightnessFactor,
                                        GroupColours& colours)
{
    std::vector<DocumentRow> result;
    result.reserve(rows.size());
    // One maker serves the whole loop because it carries the last caption and colour from row to
    // row.
    DocumentRowMaker maker(brightnessFactor, colours);
    for (const auto& r : rows) {
        result.push_back(maker.next(r.record, r.caption));
    }
    return result;
}

namespace {

constexpr const char* kCaptions[DocColumnCount] = {"Sub-folders", "File name", "Doc type", "Title",
                                                   "File date",   "Time",      "Size",     "Status"};

int timeOfDay(const DateTime& d)
{
    // Seconds since midnight: 13:05:09 gives (13 * 60 + 5) * 60 + 9 = 47109.
    return (d.hour * 60 + d.minute) * 60 + d.second;
}

const QCollator& textCollator()
{
    // Built on first use and kept, since a sort calls the comparison many times and setting up a
    // collator for each pair would be costly.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

bool dateSortsBefore(SortKind kind, const DateTime& a, const DateTime& b)
{
    // Two files of the same day tie under Date even when their times differ, as the day index
    // leaves the time out.
    return kind == SortKind::Time ? timeOfDay(a) < timeOfDay(b) : a.dayIndex() < b.dayIndex();
}

bool textSortsBefore(const QString& a, const QString& b)
{
    return textCollator().compare(a, b) < 0;
}

QString docColumnCaption(int column)
{
    return column >= 0 && column < DocColumnCount ? QString(kCaptions[column]) : QString();
}

SortKind docColumnSortKind(int column)
{
    switch (column) {
    case ColFileDate:
        return SortKind::Date;
    case ColTime:
        return SortKind::Time;
    case ColSize:
        return SortKind::Number;
    default:
        return SortKind::Text;
    }
}

// ---- DocumentListModel ----------------------------------------------------------------------------

DocumentListModel::DocumentListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void DocumentListModel::setRows(std::vector<DocumentRow> rows)
{
    // The reset drops the view's selection and current index, so a caller that needs them has to
    // restore them afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

bool DocumentListModel::hasSubFolderRows() const
{
    for (const auto& r : m_rows) {
        if (!r.caption.isEmpty()) {
            return true;
        }
    }
    return false;
}

QString DocumentListModel::cellText(const DocumentRow& row, int column)
{
    switch (column) {
    case ColSubFolders:
        // replace() changes the string it is called on, so it works on a copy and the stored
        // caption keeps its backslashes: "a\b" is shown as "a/b".
        return QString(row.caption).replace('\\', '/');
    case ColFileName:
        return row.fileName;
    case ColDocType:
        return row.docType;
    case ColTitle:
        return row.title;
    case ColFileDate:
        return row.filedate.isZero() ? QString() : qs(str::dateToStrFmt("", row.filedate));
    case ColTime:
        return row.filedate.isZero() ? QString() : qs(formatDateTime("hh:nn:ss am/pm", row.filedate));
    case ColSize:
        return QString::number(row.fileSize);
    case ColStatus:
        return row.status;
    default:
        return {};
    }
}

QString DocumentListModel::cellText(int row, int column) const
{
    return cellText(this->row(row), column);
}

void DocumentListModel::setHidden(const std::vector<bool>& hidden)
{
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Rows beyond the end of a shorter vector become visible, so an empty vector unhides the
        // whole list. No signal is sent from here.
        m_rows[i].hidden = i < hidden.size() && hidden[i];
    }
}

void DocumentListModel::updateRow(int index, const DocumentRow& fields)
{
    if (index < 0 || index >= rowCount()) {
        return;
    }
    auto& r = m_rows[static_cast<size_t>(index)];
    r.docType = fields.docType;
    r.title = fields.title;
    r.filedate = fields.filedate;
    r.fileSize = fields.fileSize;
    r.status = fields.status;
    // The range from Doc type to Status also takes in Time, which has no field of its own and is
    // derived from the file date.
    emit dataChanged(this->index(index, ColDocType), this->index(index, ColStatus));
}

void DocumentListModel::setCellText(int index, int column, const QString& text)
{
    if (index < 0 || index >= rowCount()) {
        return;
    }
    auto& r = m_rows[static_cast<size_t>(index)];
    if (column == ColFileName) {
        r.fileName = text;
    } else if (column == ColTitle) {
        r.title = text;
    } else {
        return;
    }
    emit dataChanged(this->index(index, column), this->index(index, column));
}

void DocumentListModel::setGroupColoursShown(bool shown)
{
    if (shown == m_groupColours) {
        return;
    }
    m_groupColours = shown;
    // An empty list has no last row to build an index from: rowCount() - 1 would be -1.
    if (!m_rows.empty()) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, DocColumnCount - 1), {Qt::BackgroundRole});
    }
}

int DocumentListModel::rowCount(const QModelIndex& parent) const
{
    // Table cells have no children, so a valid parent must report zero rows, or views would treat
    // the list as a tree.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int DocumentListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : DocColumnCount;
}

QVariant DocumentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const DocumentRow& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The editor opens with the same text the cell shows, which lets setData recognise an
    // unchanged edit by comparing with cellText.
    case Qt::EditRole:
        return cellText(r, index.column());
    case Qt::ToolTipRole:
        if (index.column() == ColTitle || index.column() == ColFileName || index.column() == ColSubFolders) {
            const QString text = cellText(r, index.column());
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        return {};
    case Qt::BackgroundRole:
        if (m_groupColours && r.background.isValid()) {
            return r.background;
        }
        return {};
    case Qt::ForegroundRole:
        // A group colour may be dark (a low BrightnessFactor): the text takes black or white, whichever
        // stands out more against it, whatever the palette.
        if (m_groupColours && r.background.isValid()) {
            return readableTextColour(r.background);
        }
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == ColSize) {
            return int(Qt::AlignRight | Qt::AlignVCenter);
        }
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DocumentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return docColumnCaption(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DocumentListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && (index.column() == ColFileName || index.column() == ColTitle)) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DocumentListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const QString text = value.toString();
    // Confirming an editor without changing anything stops here, so no rename or record write is
    // started.
    if (text == cellText(index.row(), index.column())) {
        return false;
    }
    // The handler runs before the model is touched. If it refuses, the old text is still in place
    // and nothing has to be rolled back; with no handler set, the edit is simply stored.
    if (m_editHandler && !m_editHandler(index.row(), index.column(), text)) {
        return false;
    }
    setCellText(index.row(), index.column(), text);
    return true;
}

// ---- DocumentListProxy ----------------------------------------------------------------------------

DocumentListProxy::DocumentListProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // With dynamic sorting off, an edited or updated row stays where it is instead of jumping away
    // under the user. The price is that sorting and filtering must be re-run explicitly, as
    // refilter() does.
    setDynamicSortFilter(false);
}

void DocumentListProxy::setFilterActive(bool active)
{
    if (active == m_filterActive) {
        return;
    }
    m_filterActive = active;
    refilter();
}

void DocumentListProxy::refilter()
{
    invalidateRowsFilter();
    // Without dynamic sorting the rows a filter lets back in come last: the user's sort is put back.
    if (sortColumn() >= 0) {
        sort(sortColumn(), sortOrder());
    }
}

int DocumentListProxy::sourceRow(int proxyRow) const
{
    // A proxy row out of range yields an invalid index, which maps to an invalid source index and
    // so to -1.
    const QModelIndex source = mapToSource(index(proxyRow, 0));
    return source.isValid() ? source.row() : -1;
}

bool DocumentListProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (!m_filterActive) {
        return true;
    }
    // The cast is unchecked, so this proxy must be given a DocumentListModel as its source;
    // lessThan relies on the same.
    const auto* model = static_cast<const DocumentListModel*>(sourceModel());
    return !model->row(sourceRow).hidden;
}

bool DocumentListProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* model = static_cast<const DocumentListModel*>(sourceModel());
    const DocumentRow& a = model->row(left.row());
    const DocumentRow& b = model->row(right.row());
    const int column = left.column();
    switch (docColumnSortKind(column)) {
    case SortKind::Date:
    case SortKind::Time:
        return dateSortsBefore(docColumnSortKind(column), a.filedate, b.filedate);
    case SortKind::Number:
        // Sizes compare as numbers, so 900 comes before 1000; compared as the text in the cells,
        // "1000" would come first.
        return a.fileSize < b.fileSize;
    case SortKind::Text:
        break;
    }
    return textSortsBefore(DocumentListModel::cellText(a, column), DocumentListModel::cellText(b, column));
}

} // namespace kiv::gui
