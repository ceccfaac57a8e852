#pragma once

// The GLib log of the libraries under population (libgsf and the GLib object system beneath it).
// A damaged compound document makes libgsf log warnings and failed assertions; what the user
// needs of them already comes back as the library's error (reported through kiv::Error), so the
// lines themselves never reach stderr.

namespace kiv::population {

// Installs, once per process, a GLib default log handler that drops the messages of the domains
// of libgsf and GLib and passes those of every other domain to GLib's own handler. Called before
// libgsf is first used; calling it again does nothing. Thread-safe.
void quietLibraryLogs();

} // namespace kiv::population
