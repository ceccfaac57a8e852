#pragma once

// A lock of a whole catalogue that only one process at a time holds, on every workstation that
// opens the catalogue (e.g. one robot per catalogue). For a catalogue file it is an advisory lock
// (flock) on a file "NAME.lock" in the catalogue directory, whose text says who holds it; for a
// catalogue on a server it is a session lock of the server (pg_advisory_lock) on a connection of
// its own, with the holder's text as that connection's application name. Either goes with the
// process, also when it is killed.

#include "catalogue/catalogue_location.h"

#include <memory>
#include <string>

namespace kiv::catalogue {

class CatalogueLock
{
  public:
    virtual ~CatalogueLock() = default;
};

// Takes the lock named name (letters, digits and "_") of the catalogue at location, leaving
// holderText (one short line) where a second taker can read it. Returns nullptr when another
// process holds the lock, with *heldBy set to that holder's text (empty when it has not said).
// Throws kiv::Error when the lock file cannot be opened or the server cannot be reached.
std::unique_ptr<CatalogueLock> takeCatalogueLock(const CatalogueLocation& location, const std::string& name,
                                                 const std::string& holderText, std::string* heldBy);

} // namespace kiv::catalogue
