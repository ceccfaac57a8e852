/*
 * Numbers list rows so that neighbours with equal keys share a group. Folder and status lists pass
 * their keys to colourGroups, while document results go through DocumentResultGroups, which keeps
 * the last key and group between batches.
 */
#include "search/row_groups.h"

#include "search/display.h"

namespace kiv::search {

std::vector<int> colourGroups(const std::vector<std::string>& keys, const std::vector<bool>& plain)
{
    std::vector<int> groups;
    groups.reserve(keys.size());
    int group = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i] != keys[i - 1]) {
            ++group;
        }
        // The count moves on under plain rows too: keys A, A, empty, B with the third row plain
        // give 0, 0, -1, 2.
        groups.push_back(i < plain.size() && plain[i] ? -1 : group);
    }
    return groups;
}

std::vector<int> subFolderColourGroups(const std::vector<population::DocumentListRow>& rows)
{
    std::vector<std::string> keys;
    std::vector<bool> plain;
    for (const auto& r : rows) {
        keys.push_back(r.caption);
        plain.push_back(r.caption.empty());
    }
    return colourGroups(keys, plain);
}

std::vector<int> documentResultColourGroups(const std::vector<catalogue::DocumentRecord>& rows)
{
    // A new object for each call makes the numbering start at 0.
    return DocumentResultGroups().next(rows);
}

std::vector<int> DocumentResultGroups::next(const std::vector<catalogue::DocumentRecord>& batch)
{
    std::vector<int> groups;
    groups.reserve(batch.size());
    for (const auto& r : batch) {
        std::string key = folderPathOf(r.parentFolders, r.folder);
        // Without m_started, a first row with a non-empty path would differ from the empty
        // m_lastKey and start at group 1.
        if (m_started && key != m_lastKey) {
            ++m_group;
        }
        m_started = true;
        m_lastKey = std::move(key);
        groups.push_back(r.driveMap.empty() ? -1 : m_group);
    }
    return groups;
}

std::vector<int> statusColourGroups(const std::vector<catalogue::DocumentRecord>& rows)
{
    std::vector<std::string> keys;
    for (const auto& r : rows) {
        keys.push_back(folderText(r.folderKey()));
    }
    return colourGroups(keys);
}

} // namespace kiv::search
