#pragma once

// Deleting a catalogued folder: its directory first (to the Trash, or permanently after a
// question where there is none), then its documents, thumbnails and record in one short write
// transaction. Every question is asked before the transaction opens.

#include "catalogue/store.h"
#include "util/files.h"

#include <cstdint>

namespace kiv::population {

// The refusal for a folder that has sub-folder records.
inline constexpr const char* kHasSubFolders = "You cannot delete folder with sub-folders";

struct FolderDeleteResult
{
    bool started = true;           // false: a question was answered No and nothing was changed
    bool directoryDeleted = false; // the folder's directory went to the Trash or was deleted
    int64_t documentsDeleted = 0;  // document records of the folder deleted
    int64_t thumbnailsDeleted = 0; // thumbnail records of the folder deleted
};

// Deletes the folder record key with its documents and thumbnails. The folder's directory (found
// through its drive map, Network Path with useNetwork) goes first: confirm is asked "Delete the
// folder "<dir>" and everything in it?" and, where the file system has no Trash, "Delete
// permanently?"; a No to either leaves everything (started false). A directory that does not
// exist is not asked about: only the records go. Throws kiv::Error, with nothing deleted, for a
// folder that is not in the catalogue, a folder with sub-folder records (kHasSubFolders), a drive
// map root that cannot be reached, a key that does not name a folder inside its root; and with
// the records kept, when the directory cannot be deleted.
FolderDeleteResult deleteFolder(catalogue::Store& catalogue, const catalogue::FolderKey& key, bool useNetwork,
                                const files::ConfirmFn& confirm);

} // namespace kiv::population
