#pragma once

#include <string>

namespace kiv::sys {

// The system's temporary directory ($TMPDIR or /tmp), with a trailing "/".
std::string getTempDir();
// The login name of the process owner, or defaultName when it cannot be found.
std::string getLoginUser(const std::string& defaultName = {});
// The network user: on Linux the login name of the process owner; empty on failure.
std::string getNetworkUser();
// Opens fileName with its associated program through xdg-open (started with an argument
// vector, never a shell), in defaultDir when given. Returns a value above 32 when the program
// was started; 2 when the file does not exist, 31 when no opener is installed, 8 when it could
// not be started.
int openWithShell(const std::string& fileName, const std::string& defaultDir = {});
// Full path of the running executable's directory, with no trailing "/".
std::string executableDir();

// Lowers the calling thread's scheduling priority by steps nice levels (Linux schedules each
// thread on its own). Threads that only feed another one use it so that the fed thread gets the
// processor first. Failure changes nothing and is ignored.
void lowerThreadPriority(int steps);

} // namespace kiv::sys
