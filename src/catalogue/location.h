#pragma once

// Where the catalogue lives and facts about its directory that start-up needs.

#include <string>

namespace kiv::catalogue {

// The catalogue directory, in this order: option (e.g. --catalogue DIR) when not empty, the
// WYNKIV_HOME environment variable, the program's own directory when it holds a catalogue
// (portable install), else $XDG_DATA_HOME/wynkiv (~/.local/share/wynkiv). Returned absolute,
// without a trailing "/"; never upper-cased.
std::string resolveCatalogueDir(const std::string& option = {});

// True when path lies on a network file system (NFS, SMB/CIFS, AFS, Ceph, 9p and FUSE network
// mounts such as sshfs). A path that does not exist is judged by its nearest existing parent.
bool isNetworkFileSystem(const std::string& path);

// Creates dir (with missing parents) with permissions rwxr-x--- at most. Throws kiv::Error with
// the reason when it cannot be created or is not writable.
void ensureCatalogueDir(const std::string& dir);

// The per-process private directory: $TMPDIR (or /tmp) + "/kiv" + process id + a random
// suffix, made new by mkdtemp (mode 0700), removed with its contents on destruction.
class PrivateDir
{
  public:
    PrivateDir();
    ~PrivateDir();
    PrivateDir(const PrivateDir&) = delete;
    PrivateDir& operator=(const PrivateDir&) = delete;
    // The directory, without a trailing "/"; empty when it could not be created.
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

} // namespace kiv::catalogue
