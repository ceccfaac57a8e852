#pragma once

// Folder records that stay current through the program's own changes. A folder record is current
// when it is dated no earlier than its directory's last change; the main window offers to update a
// folder whose directory changed after its record. When the program itself changes a directory
// (deleting, pasting, importing, renaming, updating), a record that was current before is dated to
// the directory's new change time, so the program's own change is not taken for someone else's.

#include "catalogue/store.h"

#include <string>
#include <utility>
#include <vector>

namespace kiv::population {

// Whether the folder record of dir is dated no earlier than the directory's last change (nobody has
// changed the directory since the record was brought up to date). False without a record.
bool folderRecordCurrent(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir);

// Dates the folder record to dir's last change when the directory is newer: after the program's own
// change to dir, or after its records were brought up to date with it. No record: nothing.
void keepFolderRecordCurrent(catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir);

// The folders whose records were current before the program's own change to their directories.
// Afterwards keep() dates them to the directories' new change times; a record that was out of date
// before stays so.
class CurrentFolders
{
  public:
    // Notes folder, whose directory is dir, when its record is current now (once per folder).
    void note(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, const std::string& dir);
    bool empty() const { return m_current.empty(); }
    // After the change, inside the write that records it.
    void keep(catalogue::Store& catalogue) const;

  private:
    std::vector<catalogue::FolderKey> m_seen;
    std::vector<std::pair<catalogue::FolderKey, std::string>> m_current;
};

} // namespace kiv::population
