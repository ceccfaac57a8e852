#pragma once

// Library messages under population: the start-up of the libraries' quiet handlers. The XML
// libraries report through kiv::Error what the user needs of a broken file, so their own lines
// never reach stderr. The modules quiet their libraries themselves when they are loaded (the
// compound document module the GLib log of libgsf, the image module that of libvips).

namespace kiv::population {

// Keeps the XML libraries' messages off stderr from the start (initXml). The programs call it
// first thing in main, before any thread starts, so that every thread begins with the quiet
// handlers. Calling it again does nothing.
void quietLibraryMessages();

} // namespace kiv::population
