/*
 * Compares a folder record's date with its directory's change time and moves the date forward
 * where needed. Callers run note() before changing a directory and keep() after it, because the
 * change itself makes a current record look outdated.
 */
#include "population/folder_dates.h"

#include "util/files.h"

#include <algorithm>

namespace kiv::population {

bool folderRecordCurrent(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir)
{
    const auto rec = catalogue.findFolder(folder);
    return rec && !(files::folderDate(dir) > rec->date);
}

void keepFolderRecordCurrent(catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir)
{
    auto rec = catalogue.findFolder(folder);
    const DateTime modified = files::folderDate(dir);
    if (rec && modified > rec->date) {
        rec->date = modified;
        catalogue.updateFolder(*rec);
    }
}

void CurrentFolders::note(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir)
{
    if (std::find(m_seen.begin(), m_seen.end(), folder) != m_seen.end()) {
        return;
    }
    // Remembered even when the record is not current, so the first verdict stands: a later call
    // might already see the program's own change.
    m_seen.push_back(folder);
    if (folderRecordCurrent(catalogue, folder, dir)) {
        m_current.emplace_back(folder, dir);
    }
}

void CurrentFolders::keep(catalogue::Store& catalogue) const
{
    for (const auto& [folder, dir] : m_current) {
        keepFolderRecordCurrent(catalogue, folder, dir);
    }
}

} // namespace kiv::population
