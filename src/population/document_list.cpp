/*
 * Lists a folder's documents one row at a time, its own first and then, on request, those below
 * it, each of these labelled with its path relative to the folder. The vector form collects what
 * the callback form delivers, so both give the same order.
 */
#include "population/document_list.h"

#include "catalogue/drive_maps.h"

namespace kiv::population {

void forEachDocumentListRow(const catalogue::Store& catalogue, const catalogue::FolderKey& folder, bool showSubFolders,
                            const DocumentListRowFn& fn)
{
    catalogue::FolderKey own = folder;
    // Without a folder name the key means the drive map's root, so parent folders left in it are
    // dropped before either listing uses them.
    if (own.folder.empty()) {
        own.parentFolders.clear();
    }
    const std::string none;
    bool goOn = true;
    catalogue.forEachFolderDocument(own, [&](const catalogue::DocumentRecord& rec) {
        goOn = fn(none, rec);
        return goOn;
    });
    if (!goOn || !showSubFolders) {
        return;
    }
    const std::string p = own.path();
    std::string caption;
    catalogue.forEachDocumentBelow(own, [&](const catalogue::DocumentRecord& rec) {
        caption = rec.parentFolders;
        if (!caption.empty()) {
            caption += '\\';
        }
        caption += rec.folder;
        // Cuts the starting folder's path and the backslash after it: with p "A\B", "A\B\C"
        // becomes "C". An empty p cuts nothing.
        if (!p.empty()) {
            caption.erase(0, std::min(caption.size(), p.size() + 1));
        }
        return fn(caption, rec);
    });
}

std::vector<DocumentListRow> documentListRows(const catalogue::Store& catalogue, const catalogue::FolderKey& folder,
                                              bool showSubFolders)
{
    std::vector<DocumentListRow> rows;
    forEachDocumentListRow(catalogue, folder, showSubFolders,
                           [&rows](const std::string& caption, const catalogue::DocumentRecord& rec) {
                               rows.push_back({caption, rec});
                               return true;
                           });
    return rows;
}

catalogue::DocumentKey rowDocumentKey(const catalogue::FolderKey& folder, const std::string& caption,
                                      const std::string& fileName)
{
    catalogue::FolderKey k = catalogue::splitFolderKey(caption, folder);
    return {k.driveMap, k.parentFolders, k.folder, fileName};
}

} // namespace kiv::population
