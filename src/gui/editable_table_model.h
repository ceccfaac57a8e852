#pragma once

// EditableTableModel: the model of a data-aware grid. Its rows are records read through the catalogue
// API, held as texts, one per column; a subclass says how rows are read, stored and deleted. Like a
// table of the catalogue it has three states: Browse; Edit, where one row's values have changed but are
// not stored yet; Insert, where a new row exists only in the grid. post() stores the pending row through
// the subclass (a refusal leaves the row pending), cancel() drops its changes.
//
// Writes go straight to the catalogue: dialogs that must be able to undo them run inside a transaction.

#include <QAbstractTableModel>
#include <QStringList>

namespace kiv::gui {

class EditableTableModel : public QAbstractTableModel
{
    Q_OBJECT

  public:
    enum class State { Browse, Edit, Insert };

    explicit EditableTableModel(const QStringList& headers, QObject* parent = nullptr);

    State state() const { return m_state; }
    // The row being edited or inserted; -1 in Browse.
    int pendingRow() const { return m_state == State::Browse ? -1 : m_pendingRow; }
    // A read-only model refuses every change; refresh still works.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // The texts of a row as shown (the pending values for the pending row).
    QStringList rowValues(int row) const;

    // Starts an insert: a blank row at row (the end when row is out of range), in Insert state. A pending
    // change is posted first. Returns the new row. Throws kiv::Error when that post fails or the model is
    // read-only.
    int insertRecord(int row);
    // Puts row into Edit state; a pending change of another row is posted first. Throws kiv::Error.
    void editRecord(int row);
    // Stores the pending row. Throws kiv::Error, keeping the row pending, when the store refuses it. An
    // insert whose row is still blank is dropped instead.
    void post();
    // Drops the pending change: an inserted row goes away, an edited row shows its stored values again.
    void cancel();
    // Deletes the record of row (a pending insert of that row is just dropped). Throws kiv::Error.
    void deleteRecord(int row);
    // Throws kiv::Error with the store's refusal when deleting row would be refused, before anyone is
    // asked to confirm a deletion that cannot happen. Changes nothing.
    void checkDelete(int row);
    // Drops a pending change and reads every row again.
    void refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Changing a cell starts an Edit of its row (posting another pending row first). A refused post is
    // shown in an error box and the change is not made.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  signals:
    // The state or the pending row changed.
    void stateChanged();

  protected:
    // Every record, in the order to show.
    virtual QList<QStringList> loadRows() = 0;
    // Stores a new record; returns it as stored (the store may normalise values). Throws kiv::Error.
    virtual QStringList storeInsert(const QStringList& row) = 0;
    // Replaces the record stored as old by row; returns it as stored. Throws kiv::Error.
    virtual QStringList storeUpdate(const QStringList& old, const QStringList& row) = 0;
    // Deletes the stored record. Throws kiv::Error.
    virtual void storeDelete(const QStringList& row) = 0;
    // Throws kiv::Error when the store would refuse deleting the stored record; changes nothing.
    // The default refuses nothing.
    virtual void storeCheckDelete(const QStringList& row);
    // Whether a cell may be typed into; inserting tells whether the row is a pending insert.
    virtual bool isCellEditable(int column, bool inserting) const;
    // The values of a new row.
    virtual QStringList blankRow() const;

    // Reads the rows for the first time (subclasses call it from their constructor).
    void load();

  private:
    void setState(State state, int row);
    void requireWritable() const;

    QStringList m_headers;
    QList<QStringList> m_rows;
    State m_state = State::Browse;
    int m_pendingRow = -1;
    QStringList m_original; // the stored values of the row in Edit
    bool m_readOnly = false;
};

} // namespace kiv::gui
