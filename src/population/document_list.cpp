#include "population/document_list.h"

#include "catalogue/drive_maps.h"

namespace kiv::population {

std::vector<DocumentListRow> documentListRows(const catalogue::Catalogue& catalogue, const catalogue::FolderKey& folder,
                                              bool showSubFolders)
{
    std::vector<DocumentListRow> rows;
    catalogue::FolderKey own = folder;
    if (own.folder.empty()) {
        own.parentFolders.clear();
    }
    for (auto& rec : catalogue.folderDocuments(own)) {
        rows.push_back({{}, std::move(rec)});
    }
    if (!showSubFolders) {
        return rows;
    }
    const std::string p = own.path();
    catalogue.forEachDocumentBelow(own, [&](const catalogue::DocumentRecord& rec) {
        std::string caption = rec.parentFolders;
        if (!caption.empty()) {
            caption += '\\';
        }
        caption += rec.folder;
        if (!p.empty()) {
            caption.erase(0, std::min(caption.size(), p.size() + 1));
        }
        rows.push_back({std::move(caption), rec});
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
