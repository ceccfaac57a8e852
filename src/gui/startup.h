#pragma once

// Start-up of wynkiv: the command line, the catalogue directory and the per-process private directory.

#include "catalogue/catalogue_location.h"

#include <QString>
#include <QStringList>

namespace kiv::gui {

struct StartupOptions
{
    QString catalogueDir; // --catalogue DIR or postgresql://..., empty when not given
    bool splash = true;   // false with --no-splash
};

// Parses wynkiv's command line: --catalogue DIR, --no-splash, --help, --version. --help and --version
// print and end the process, as does an unknown option (with its error).
StartupOptions parseCommandLine(const QStringList& arguments);

// The catalogue directory, in this order: --catalogue DIR, the WYNKIV_HOME environment variable, the
// program's own directory when it holds a catalogue (a portable install), $XDG_DATA_HOME/wynkiv
// (~/.local/share/wynkiv). An absolute path; not created here.
QString catalogueDirectory(const StartupOptions& options);
// Where the catalogue is: --catalogue DIR or postgresql://... (resolveCatalogueLocation). Throws
// kiv::Error when the directory's wynkiv.ini names a server unfit to use.
catalogue::CatalogueLocation catalogueLocation(const StartupOptions& options);

// The per-process private directory: made new under the temporary directory as "kiv", the process id and
// a random tail, mode 0700; removed with its contents when the object goes.
class PrivateDirectory
{
  public:
    PrivateDirectory();
    ~PrivateDirectory();
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;
    // The directory with a trailing "/", empty when it could not be made (the step that needs it fails
    // later with its own error).
    const QString& path() const { return m_path; }

  private:
    QString m_path;
};

} // namespace kiv::gui
