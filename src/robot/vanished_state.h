#pragma once

// The vanished files the robot has reported, remembered in "kivbot.vanished" in the catalogue
// directory (one key path per line), so that a gone file is reported once and not at every pass,
// also across "kivbot --once" runs. A file that comes back and goes again is reported again.

#include "catalogue/records.h"

#include <string>
#include <vector>

namespace kiv::robot {

inline constexpr const char* kVanishedFile = "kivbot.vanished";

class VanishedState
{
  public:
    // Reads the file of catalogueDir; a missing or unreadable file remembers nothing (each gone
    // file is then reported once more).
    explicit VanishedState(const std::string& catalogueDir);

    // Remembers gone as the gone files of driveMap (what was remembered for it before is
    // replaced; other drive maps keep theirs) and returns the keys of gone that were not
    // remembered: the files to report. Keys compare ignoring letter case.
    std::vector<catalogue::DocumentKey> update(const std::string& driveMap,
                                               const std::vector<catalogue::DocumentKey>& gone);

    // Writes the file (a temporary file renamed over it). Throws kiv::Error when it cannot.
    void save() const;

  private:
    std::string m_path;
    std::vector<std::string> m_keyPaths;
};

} // namespace kiv::robot
