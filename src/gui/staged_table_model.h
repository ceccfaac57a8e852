#pragma once

// StagedTableModel: an editable grid over a catalogue table whose changes wait in memory until
// applyStaged(), so that a dialog holds no write transaction while a person edits. Each change is
// tried at once in a short transaction that is rolled back, so the table's refusals still show on
// the row being posted; applyStaged() then writes every change in one short transaction.

#include "gui/editable_table_model.h"

#include <vector>

namespace kiv::catalogue {
class Store;
}

namespace kiv::gui {

class StagedTableModel : public EditableTableModel
{
    Q_OBJECT

  public:
    // catalogue must outlive the model.
    StagedTableModel(catalogue::Store& catalogue, const QStringList& headers, QObject* parent = nullptr);

    // Writes every staged change in one transaction (the catalogue's rules are checked on the way)
    // and forgets them. Throws kiv::Error when one is refused: nothing is written and the staged
    // changes stay.
    void applyStaged();
    // Forgets the staged changes and reads the stored rows again.
    void dropStaged();
    // True while changes wait for applyStaged().
    bool hasStaged() const { return !m_staged.empty(); }

  protected:
    struct Change
    {
        enum class Kind { Insert, Update, Delete };
        Kind kind;
        QStringList old; // the row as stored before (Update, Delete)
        QStringList row; // the row as typed (Insert, Update)
    };

    // Writes one change through the catalogue. Returns the row as the catalogue stores it (Insert and
    // Update; empty for Delete). Throws kiv::Error when the catalogue refuses it.
    virtual QStringList write(const Change& change) = 0;
    // Every stored row, in the order to show.
    virtual QList<QStringList> readRows() = 0;

    catalogue::Store& catalogue() const { return m_catalogue; }

  private:
    QList<QStringList> loadRows() final;
    QStringList storeInsert(const QStringList& row) final;
    QStringList storeUpdate(const QStringList& old, const QStringList& row) final;
    void storeDelete(const QStringList& row) final;
    // Tries the deletion after the staged changes and rolls it back; stages nothing.
    void storeCheckDelete(const QStringList& row) final;
    QStringList tryChange(const Change& change);
    // Writes the staged changes and then change in a trial that is always rolled back.
    QStringList trial(const Change& change);
    // Writes every staged change, in order (inside a trial or the Save transaction).
    void writeStaged();

    catalogue::Store& m_catalogue;
    std::vector<Change> m_staged;
};

} // namespace kiv::gui
