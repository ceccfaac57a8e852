#pragma once

// One robot per catalogue: the robot holds the catalogue's lock "kivbot" (catalogue_lock.h) for as
// long as it runs: a lock file kivbot.lock in the catalogue directory, or a session lock of the
// server for a catalogue on one, so that robots on other workstations are kept out too. The lock
// says who holds it ("pid host"), so that a second robot can name the first. It goes with the
// process, also when it is killed.

#include "catalogue/catalogue_lock.h"

#include <memory>
#include <string>

namespace kiv::robot {

class RobotLock
{
  public:
    // Takes the robot's lock of the catalogue at location, saying this process's id and host name.
    // Throws kiv::Error "Another robot is already working on this catalogue (pid N on HOST)."
    // when another process holds it, and a kiv::Error naming the file or the server when the lock
    // cannot be asked for.
    explicit RobotLock(const catalogue::CatalogueLocation& location);
    // Releases the lock (a lock file stays).
    ~RobotLock();
    RobotLock(const RobotLock&) = delete;
    RobotLock& operator=(const RobotLock&) = delete;

  private:
    std::unique_ptr<catalogue::CatalogueLock> m_lock;
};

// The holder named in a lock file's text "pid host", as "pid N on HOST"; "pid ? on ?" for a text
// that does not say (the holder has not written it yet).
std::string lockHolder(const std::string& lockText);

} // namespace kiv::robot
