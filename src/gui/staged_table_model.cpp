#include "gui/staged_table_model.h"

#include "catalogue/catalogue.h"

#include <optional>

namespace kiv::gui {

StagedTableModel::StagedTableModel(catalogue::Catalogue& catalogue, const QStringList& headers, QObject* parent)
    : EditableTableModel(headers, parent), m_catalogue(catalogue)
{
}

QList<QStringList> StagedTableModel::loadRows()
{
    // The stored rows as the staged changes would leave them, read in a trial that is rolled back.
    std::optional<catalogue::Transaction> trial;
    if (!m_staged.empty()) {
        trial.emplace(m_catalogue);
        for (const Change& c : m_staged) {
            write(c);
        }
    }
    return readRows();
}

QStringList StagedTableModel::tryChange(const Change& change)
{
    QStringList stored;
    {
        // No commit: the trial leaves the catalogue as it was.
        catalogue::Transaction trial(m_catalogue);
        for (const Change& c : m_staged) {
            write(c);
        }
        stored = write(change);
    }
    m_staged.push_back(change);
    return stored;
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
    for (const Change& c : m_staged) {
        write(c);
    }
    tx.commit();
    m_staged.clear();
}

void StagedTableModel::dropStaged()
{
    m_staged.clear();
    refresh();
}

} // namespace kiv::gui
