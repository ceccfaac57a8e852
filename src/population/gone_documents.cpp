/*
 * Walks document records and collects those whose file is missing below the root of their drive
 * map. The check lambda in findGoneDocuments handles one record and returns false only to end the
 * walk on a cancel. It gets each root from RootCache, which writes its skip messages into the same
 * GoneDocuments that check fills.
 */
#include "population/gone_documents.h"

#include "catalogue/drive_maps.h"
#include "population/file_names.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <map>
#include <optional>

namespace kiv::population {

namespace {

// The roots of the drive maps met, each resolved and checked once.
class RootCache
{
  public:
    RootCache(const catalogue::Store& store, bool useNetwork, GoneDocuments& result)
        : m_store(store), m_useNetwork(useNetwork), m_result(result)
    {
    }

    // The root whose files may be looked for; nullptr when the drive map's records are skipped.
    const std::string* root(const std::string& driveMap)
    {
        // Upper-casing the key lets "d:" and "D:" share one entry, and so one skip message.
        auto it = m_roots.find(str::upperStr(driveMap));
        if (it == m_roots.end()) {
            // A failed lookup is stored too, as nullopt, so the drive map is neither tried nor
            // reported again for its next record.
            it = m_roots.emplace(str::upperStr(driveMap), usableRoot(driveMap)).first;
        }
        // Points into the map's node, which later insertions do not move.
        return it->second ? &*it->second : nullptr;
    }

  private:
    std::optional<std::string> usableRoot(const std::string& driveMap)
    {
        std::string r = catalogue::driveMapPath(m_store, driveMap, m_useNetwork);
        // Tested before reachability, since this value is a marker and not a path.
        if (r == catalogue::kUnknownDriveMap) {
            m_result.skippedDriveMaps.push_back(
                fmt::format("{}: the drive map cannot be resolved; its records were not checked", driveMap));
            return std::nullopt;
        }
        if (!rootReachable(r)) {
            m_result.skippedDriveMaps.push_back(
                fmt::format("{}: the root {} cannot be reached; its records were not checked", driveMap, r));
            return std::nullopt;
        }
        return r;
    }

    const catalogue::Store& m_store;
    bool m_useNetwork;
    GoneDocuments& m_result;
    std::map<std::string, std::optional<std::string>> m_roots; // by upper-cased drive map
};

} // namespace

GoneDocuments findGoneDocuments(const catalogue::Store& store, bool useNetwork, const std::string& driveMap,
                                const WorkHooks& hooks)
{
    GoneDocuments result;
    RootCache roots(store, useNetwork, result);
    auto check = [&](const catalogue::DocumentRecord& rec) {
        if (hooks.cancelRequested()) {
            result.cancelled = true;
            return false;
        }
        const std::string* root = roots.root(rec.driveMap);
        // Goes on with the next record; a skipped one counts neither as checked nor as gone.
        if (!root) {
            return true;
        }
        ++result.checked;
        if (!existsIgnoringCase(*root, rec.parentFolders, rec.folder, rec.fileName)) {
            result.gone.push_back(
                {rec.key(), catalogue::buildPath(*root, rec.parentFolders, rec.folder, rec.fileName)});
        }
        return true;
    };
    if (driveMap.empty()) {
        store.forEachDocument({}, check);
        return result;
    }
    // One drive map: the root folder's own documents, then those of every folder below it.
    const catalogue::FolderKey top{driveMap, {}, {}};
    for (const auto& rec : store.folderDocuments(top)) {
        // check has already set cancelled, so the second walk must not start.
        if (!check(rec)) {
            return result;
        }
    }
    store.forEachDocumentBelow(top, check);
    return result;
}

} // namespace kiv::population
