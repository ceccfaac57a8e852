#pragma once

// Library messages under population: the GLib log of libgsf and the GLib object system beneath
// it, and the start-up of all the libraries' quiet handlers.
// A damaged compound document makes libgsf log warnings and failed assertions; what the user
// needs of them already comes back as the library's error (reported through kiv::Error), so the
// lines themselves never reach stderr.

namespace kiv::population {

// Installs, once per process, a GLib default log handler that drops the messages of the domains
// of libgsf and GLib and passes those of every other domain to GLib's own handler. Called before
// libgsf is first used; calling it again does nothing. Thread-safe.
void quietLibraryLogs();

// Keeps every library's messages off stderr from the start: the XML libraries' (initXml) and
// the GLib log's (quietLibraryLogs). The programs call it first thing in main, before any thread
// starts, so that every thread begins with the quiet handlers. Calling it again does nothing.
void quietLibraryMessages();

} // namespace kiv::population
