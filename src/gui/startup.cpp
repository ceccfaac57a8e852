/*
 * Turns the command line into options, hands the catalogue choice to the core's resolvers, and
 * ties a temporary directory to the lifetime of a PrivateDirectory object.
 */
#include "gui/startup.h"

#include "catalogue/location.h"
#include "gui/qt_strings.h"
#include "util/system.h"

#include <QCommandLineParser>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace kiv::gui {

StartupOptions parseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("WynKiv document catalogue");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption catalogue("catalogue",
                                 "Use the catalogue in <dir>, or on the server at a postgresql:// address.", "dir");
    QCommandLineOption noSplash("no-splash", "Start without the splash screen.");
    parser.addOption(catalogue);
    parser.addOption(noSplash);
    parser.process(arguments);
    StartupOptions options;
    options.catalogueDir = parser.value(catalogue);
    options.splash = !parser.isSet(noSplash);
    return options;
}

QString catalogueDirectory(const StartupOptions& options)
{
    return qs(catalogue::resolveCatalogueDir(options.catalogueDir.toStdString()));
}

catalogue::CatalogueLocation catalogueLocation(const StartupOptions& options)
{
    return catalogue::resolveCatalogueLocation(options.catalogueDir.toStdString());
}

PrivateDirectory::PrivateDirectory()
{
    std::string pattern = sys::getTempDir() + "kiv" + std::to_string(::getpid()) + "XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable, null-terminated
    // copy. With "/tmp/" and process 4711 the result is "/tmp/kiv4711" and six random characters.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) {
        m_path = QString::fromLocal8Bit(buffer.data()) + "/";
    }
}

PrivateDirectory::~PrivateDirectory()
{
    // An empty path means that mkdtemp failed, so there is nothing to remove.
    if (!m_path.isEmpty()) {
        std::error_code ec;
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the destructor.
        std::filesystem::remove_all(m_path.toStdString(), ec);
    }
}

} // namespace kiv::gui
