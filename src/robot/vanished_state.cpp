/*
 * Keeps the key paths of gone files already reported: the constructor loads them, update()
 * replaces those of one drive map, and save() writes all of them back. Changes stay in memory
 * until save(), so without it the next object reports the same files again.
 */
#include "robot/vanished_state.h"

#include "catalogue/drive_maps.h"
#include "util/error.h"
#include "util/strings.h"

#include <cstdio>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <set>
#include <unistd.h>

namespace kiv::robot {

namespace {

// The drive map of a key path: the text before the first backslash.
std::string driveMapOf(const std::string& keyPath)
{
    // Without a backslash find() gives npos, and the whole text is returned.
    return keyPath.substr(0, keyPath.find('\\'));
}

} // namespace

VanishedState::VanishedState(const std::string& catalogueDir)
    : m_path((std::filesystem::path(catalogueDir) / kVanishedFile).string())
{
    std::ifstream in(m_path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            m_keyPaths.push_back(line);
        }
    }
}

// With X\A, X\B and Y\C remembered, updating X with B and D returns D and leaves Y\C, X\B, X\D; A
// is forgotten.
std::vector<catalogue::DocumentKey> VanishedState::update(const std::string& driveMap,
                                                          const std::vector<catalogue::DocumentKey>& gone)
{
    std::set<std::string> known;
    std::vector<std::string> kept;
    for (auto& k : m_keyPaths) {
        if (str::sameTextStr(driveMapOf(k), driveMap)) {
            known.insert(str::upperStr(k));
        } else {
            kept.push_back(std::move(k));
        }
    }
    std::vector<catalogue::DocumentKey> fresh;
    for (const auto& key : gone) {
        std::string k = catalogue::keyPath(key);
        if (!known.count(str::upperStr(k))) {
            fresh.push_back(key);
        }
        kept.push_back(std::move(k));
    }
    m_keyPaths = std::move(kept);
    return fresh;
}

void VanishedState::save() const
{
    const std::string tmp = m_path + ".new";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const auto& k : m_keyPaths) {
            out << k << '\n';
        }
        // Flushing first brings out errors of buffered writes before the check; the enclosing
        // block closes the file before it is renamed.
        out.flush();
        if (!out) {
            throw Error(fmt::format("Cannot write {}", tmp));
        }
    }
    if (std::rename(tmp.c_str(), m_path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        throw Error(fmt::format("Cannot write {}", m_path));
    }
}

} // namespace kiv::robot
