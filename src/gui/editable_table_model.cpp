/*
 * Keeps a grid's rows as lists of texts, with one row at most pending. Typing reaches setData(),
 * which has editRecord() set the stored values aside; post() then hands the row to the subclass's
 * store calls, while cancel() puts the old values back or removes the new row. State changes go
 * through setState(), which also has views redraw the row markers. A store call comes before the
 * change it confirms, so one that throws leaves the pending row as it was.
 */
#include "gui/editable_table_model.h"

#include "gui/error_handler.h"
#include "util/error.h"

namespace kiv::gui {

EditableTableModel::EditableTableModel(const QStringList& headers, QObject* parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

void EditableTableModel::load()
{
    beginResetModel();
    m_rows = loadRows();
    endResetModel();
}

void EditableTableModel::setReadOnly(bool readOnly)
{
    if (readOnly && m_state != State::Browse) {
        cancel();
    }
    m_readOnly = readOnly;
    emit stateChanged();
}

void EditableTableModel::requireWritable() const
{
    if (m_readOnly) {
        throw Error("The table is read-only");
    }
}

void EditableTableModel::setState(State state, int row)
{
    m_state = state;
    m_pendingRow = state == State::Browse ? -1 : row;
    // The stored values are cleared outside Edit, so a caller must set m_original before entering
    // Edit and use it before leaving.
    if (state != State::Edit) {
        m_original.clear();
    }
    // All row headers are announced, since the previous pending row's number is already
    // overwritten; an empty model has no range to announce.
    if (!m_rows.isEmpty()) {
        emit headerDataChanged(Qt::Vertical, 0, int(m_rows.size()) - 1);
    }
    emit stateChanged();
}

QStringList EditableTableModel::rowValues(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row] : QStringList();
}

QStringList EditableTableModel::blankRow() const
{
    QStringList row;
    for (int i = 0; i < m_headers.size(); ++i) {
        row << QString();
    }
    return row;
}

bool EditableTableModel::isCellEditable(int, bool) const
{
    return true;
}

int EditableTableModel::insertRecord(int row)
{
    requireWritable();
    // Posting comes before the range check because it may drop a blank pending row. With 3 stored
    // rows and a blank one pending at 3, a request for row 4 finds 3 rows after the post and
    // becomes 3.
    post();
    if (row < 0 || row > m_rows.size()) {
        row = m_rows.size();
    }
    beginInsertRows({}, row, row);
    m_rows.insert(row, blankRow());
    endInsertRows();
    setState(State::Insert, row);
    return row;
}

void EditableTableModel::editRecord(int row)
{
    requireWritable();
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    if (m_state != State::Browse && m_pendingRow != row) {
        post();
    }
    // A row already pending is left alone, so a second edit does not overwrite m_original with
    // half-typed values, and a pending insert stays an insert.
    if (m_state == State::Browse) {
        m_original = m_rows[row];
        setState(State::Edit, row);
    }
}

void EditableTableModel::post()
{
    if (m_state == State::Browse) {
        return;
    }
    const int row = m_pendingRow;
    if (m_state == State::Insert) {
        if (m_rows[row] == blankRow()) {
            cancel();
            return;
        }
        // The store's version replaces the typed texts. If the call throws, setState() below is
        // not reached and the row stays pending.
        m_rows[row] = storeInsert(m_rows[row]);
    } else if (m_rows[row] != m_original) {
        m_rows[row] = storeUpdate(m_original, m_rows[row]);
    }
    setState(State::Browse, -1);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void EditableTableModel::cancel()
{
    if (m_state == State::Browse) {
        return;
    }
    const int row = m_pendingRow;
    if (m_state == State::Insert) {
        setState(State::Browse, -1);
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
        return;
    }
    // Restored before setState(), which clears m_original.
    m_rows[row] = m_original;
    setState(State::Browse, -1);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void EditableTableModel::deleteRecord(int row)
{
    requireWritable();
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    if (m_state != State::Browse) {
        if (m_pendingRow == row) {
            // A row not stored yet just goes; an edited row is deleted as it is stored.
            const bool inserted = m_state == State::Insert;
            // The state is read before this call because cancel() returns to Browse. It also
            // restores an edited row, so storeDelete() below gets the stored values.
            cancel();
            if (inserted) {
                return;
            }
        } else {
            post();
        }
    }
    // The row leaves the grid only after the store has deleted it, so a refusal keeps it visible.
    storeDelete(m_rows[row]);
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    emit stateChanged();
}

void EditableTableModel::checkDelete(int row)
{
    requireWritable();
    const bool pendingInsert = m_state == State::Insert && m_pendingRow == row;
    if (row >= 0 && row < m_rows.size() && !pendingInsert) {
        // For a row in Edit the stored values are checked, as deleteRecord() would delete those
        // and not the typed ones.
        storeCheckDelete(m_state == State::Edit && m_pendingRow == row ? m_original : m_rows[row]);
    }
}

void EditableTableModel::storeCheckDelete(const QStringList&)
{
}

void EditableTableModel::refresh()
{
    cancel();
    load();
    emit stateChanged();
}

int EditableTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EditableTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant EditableTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_headers.size()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return m_rows[index.row()].value(index.column());
    }
    return {};
}

QVariant EditableTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Horizontal) {
        return m_headers.value(section);
    }
    // The row marker of a data-aware grid: "*" on a new row, a pencil-like mark on an edited one.
    if (section == pendingRow()) {
        return m_state == State::Insert ? QString("*") : QString("I");
    }
    return QString();
}

Qt::ItemFlags EditableTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const bool inserting = m_state == State::Insert && index.row() == m_pendingRow;
    // setData() tests the same flag, so these rules also bind changes made from code.
    if (!m_readOnly && isCellEditable(index.column(), inserting)) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool EditableTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) {
        return false;
    }
    const int row = index.row();
    const QString text = value.toString();
    if (m_state == State::Browse && m_rows[row][index.column()] == text) {
        return true; // an editor opened and closed without a change
    }
    // editRecord() may post another row and throw; the guard shows the refusal, and the view gets
    // false instead of an exception.
    const bool ready = runGuarded([&] { editRecord(row); });
    if (!ready || m_pendingRow != row) {
        return false;
    }
    m_rows[row][index.column()] = text;
    emit dataChanged(index, index);
    return true;
}

} // namespace kiv::gui
