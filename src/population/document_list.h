#pragma once

// The rows of the document list: the documents of a folder and, when asked, of every folder
// below it, each with its sub-folder caption.

#include "catalogue/store.h"

#include <functional>
#include <string>
#include <vector>

namespace kiv::population {

struct DocumentListRow
{
    // The row's sub-folder path relative to the folder, names joined by "\"; empty for the
    // folder's own documents.
    std::string caption;
    catalogue::DocumentRecord record;
};

// The folder's own documents in key order (for a drive map's root record, the documents
// directly under the root), then with showSubFolders the documents of every folder below it
// in key order. A sibling folder whose name merely begins with the folder's name is not below
// it.
std::vector<DocumentListRow> documentListRows(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                              bool showSubFolders);

// documentListRows one row at a time, in the same order, without holding them all: fn gets the
// row's caption and record (valid during the call) and returns false to stop.
using DocumentListRowFn = std::function<bool(const std::string& caption, const catalogue::DocumentRecord& record)>;
void forEachDocumentListRow(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, bool showSubFolders,
                            const DocumentListRowFn& fn);

// The document a row addresses: the folder's key extended by the row's caption, and the file
// name.
catalogue::DocumentKey rowDocumentKey(const catalogue::FolderKey& folder, const std::string& caption,
                                      const std::string& fileName);

} // namespace kiv::population
