#include "population/library_logs.h"

#include "metadata/xml_document.h"

#include <glib.h>
#include <string_view>

namespace kiv::population {

namespace {

// libgsf logs under "libgsf" and "libgsf:<part>" (e.g. "libgsf:msole"); an object misused
// after a failure logs under "GLib" or "GLib-GObject".
bool isQuietDomain(const gchar* domain)
{
    if (!domain) {
        return false;
    }
    std::string_view d = domain;
    return d.starts_with("libgsf") || d == "GLib" || d == "GLib-GObject";
}

void logHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
{
    if (isQuietDomain(domain)) {
        return;
    }
    g_log_default_handler(domain, level, message, data);
}

} // namespace

void quietLibraryLogs()
{
    static const bool done = [] {
        g_log_set_default_handler(logHandler, nullptr);
        return true;
    }();
    (void)done;
}

void quietLibraryMessages()
{
    metadata::initXml();
    quietLibraryLogs();
}

} // namespace kiv::population
