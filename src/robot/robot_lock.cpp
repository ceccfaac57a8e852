/*
 * Takes the catalogue's robot lock with the text "pid host", and reads such a text back to name
 * the holder when the lock is refused.
 */
#include "robot/robot_lock.h"

#include "util/error.h"

#include <fmt/format.h>
#include <sstream>
#include <unistd.h>

namespace kiv::robot {

namespace {

std::string hostName()
{
    char host[256] = {};
    // One byte is held back from the zeroed buffer, so the name ends in a null even when cut
    // short.
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return "?";
    }
    return host;
}

} // namespace

std::string lockHolder(const std::string& lockText)
{
    std::istringstream in(lockText);
    long pid = 0;
    std::string host;
    // "4711 desk" gives "pid 4711 on desk"; "4711" alone or "0 desk" counts as unknown.
    if (!(in >> pid >> host) || pid <= 0) {
        return "pid ? on ?";
    }
    return fmt::format("pid {} on {}", pid, host);
}

RobotLock::RobotLock(const catalogue::CatalogueLocation& location)
{
    std::string heldBy;
    m_lock = catalogue::takeCatalogueLock(location, "kivbot",
                                          fmt::format("{} {}", static_cast<long>(::getpid()), hostName()), &heldBy);
    if (!m_lock) {
        throw Error(fmt::format("Another robot is already working on this catalogue ({}).", lockHolder(heldBy)));
    }
}

RobotLock::~RobotLock() = default;

} // namespace kiv::robot
