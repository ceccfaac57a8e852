#pragma once

// Rules of the folder type and document type records (FolderCfg, DocCfg) that apply whoever
// writes them: the configuration dialogs and kiv types.

#include "catalogue/records.h"
#include "util/datetime.h"

#include <string>

namespace kiv::catalogue {

// Before a record is posted (inserted or edited): when its type name is not empty, an empty
// UserID becomes userId and an empty Date becomes today (date only).
void prepareTypeRecordForPost(TypeConfigRecord& rec, const std::string& userId, const DateTime& today);

} // namespace kiv::catalogue
