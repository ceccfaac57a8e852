#pragma once

// One robot per catalogue: the robot holds an advisory lock (flock) on "kivbot.lock" in the
// catalogue directory for as long as it runs. The file says who holds it ("pid host"), so that a
// second robot can name the first. The lock goes with the process, also when it is killed; the
// file stays and is used again.

#include <string>

namespace kiv::robot {

inline constexpr const char* kLockFile = "kivbot.lock";

class RobotLock
{
  public:
    // Takes the lock of catalogueDir and writes this process's id and host name into the file.
    // Throws kiv::Error "Another robot is already working on this catalogue (pid N on HOST)."
    // when another process holds it, and a kiv::Error naming the file when it cannot be opened.
    explicit RobotLock(const std::string& catalogueDir);
    // Releases the lock (the file stays).
    ~RobotLock();
    RobotLock(const RobotLock&) = delete;
    RobotLock& operator=(const RobotLock&) = delete;

  private:
    int m_fd = -1;
};

// The holder named in a lock file's text "pid host", as "pid N on HOST"; "pid ? on ?" for a text
// that does not say (the holder has not written it yet).
std::string lockHolder(const std::string& lockText);

} // namespace kiv::robot
