#pragma once

// Changing the settings file safely while other processes (the robot, other kiv runs, another
// window) change it too: every writer takes the same advisory lock, re-reads the file under it,
// changes only its own keys and replaces the file through a temporary file of its own.

#include "catalogue/settings.h"

#include <functional>
#include <string>

namespace kiv::catalogue {

// Changes the settings file at path under an exclusive advisory lock on "<path>.lock": the file
// is re-read under the lock, change sets the keys it changes on that fresh copy, and the result
// is written through a unique temporary name renamed over the file, so concurrent writers lose
// nothing. A TablePassword that the file held is always kept as the file held it: without it the
// sealed users table could never be read again. Returns the file as written. Throws kiv::Error when the lock, the
// read or the write fails, and passes on what change throws (nothing is written then).
SettingsFile updateSettingsFile(const std::string& path, const std::function<void(SettingsFile&)>& change);

// Runs work while holding the lock updateSettingsFile takes on path. For the one writer that
// changes the TablePassword (sealing the users table under a new key): work re-reads and saves
// the file itself. Passes on what work throws.
void withSettingsLock(const std::string& path, const std::function<void()>& work);

} // namespace kiv::catalogue
