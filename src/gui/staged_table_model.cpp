/*
 * Keeps edits as an ordered list and replays it before each read or new trial, so both see the
 * table as the earlier edits would leave it. Reloads, trials and the final save all go through
 * writeStaged(); only the save commits.
 */
#include "gui/staged_table_model.h"

#include "catalogue/store.h"

namespace kiv::gui {

StagedTableModel::StagedTableModel(catalogue::Store& catalogue, const QStringList& headers, QObject* parent)
    : EditableTableModel(headers, parent), m_catalogue(catalogue)
{
}

QList<QStringList> StagedTableModel::loadRows()
{
    if (m_staged.empty()) {
        return readRows();
    }
    // The stored rows as the staged changes would leave them.
    QList<QStringList> rows;
    catalogue::tryWrites(m_catalogue, [&] {
        writeStaged();
        rows = readRows();
    });
    return rows;
}

QStringList StagedTableModel::trial(const Change& change)
{
    QStringList stored;
    catalogue::tryWrites(m_catalogue, [&] {
        writeStaged();
        stored = write(change);
    });
    return stored;
}

QStringList StagedTableModel::tryChange(const Change& change)
{
    // A refusal throws out of trial() before push_back, so a refused change never joins the list.
    QStringList stored = trial(change);
    m_staged.push_back(change);
    return stored;
}

void StagedTableModel::storeCheckDelete(const QStringList& row)
{
    trial({Change::Kind::Delete, row, {}});
}

void StagedTableModel::writeStaged()
{
    // The order matters: an update may name a row that an earlier insert in the list created.
    for (const Change& c : m_staged) {
        write(c);
    }
}

QStringList StagedTableModel::storeInsert(const QStringList& row)
{
    return tryChange({Change::Kind::Insert, {}, row});
}

QStringList StagedTableModel::storeUpdate(const QStringList& old, const QStringList& row)
{
    return tryChange({Change::Kind::Update, old, row});
}

void StagedTableModel::storeDelete(const QStringList& row)
{
    tryChange({Change::Kind::Delete, row, {}});
}

void StagedTableModel::applyStaged()
{
    catalogue::Transaction tx(m_catalogue);
    writeStaged();
    tx.commit();
    // Cleared only after the commit, so a throw above leaves the list whole for another attempt.
    m_staged.clear();
}

void StagedTableModel::dropStaged()
{
    m_staged.clear();
    refresh();
}

} // namespace kiv::gui
