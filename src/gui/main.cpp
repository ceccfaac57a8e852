// wynkiv: the WynKiv desktop application.

#include "gui/catalogue_browser.h"
#include "gui/catalogue_session.h"
#include "gui/error_handler.h"
#include "gui/html_view.h"
#include "gui/main_presenter.h"
#include "gui/main_window.h"
#include "gui/main_wiring.h"
#include "gui/prompts.h"
#include "gui/single_instance.h"
#include "gui/splash.h"
#include "gui/startup.h"
#include "population/library_logs.h"
#include "util/system.h"

#include <QDialog>
#include <QScreen>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace kiv::gui;

    // A file size limit (ulimit -f) must not end the program without a word: with the signal
    // ignored, the write that passes the limit fails and is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    kiv::population::quietLibraryMessages();

    // The web engine wants its URL scheme registered and shared OpenGL contexts set before the
    // application object exists.
    // --help and --version answer without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "--help-all" || arg == "--version" || arg == "-v") {
            QCoreApplication probe(argc, argv);
            QCoreApplication::setApplicationName("WynKiv");
            QCoreApplication::setApplicationVersion(KIV_VERSION);
            parseCommandLine(QCoreApplication::arguments());
            return 0;
        }
    }

    // The web engine's sandbox refuses to run as root: the HTML views there run without it (they show
    // only pages the program made, with every request refused).
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    HtmlView::registerUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    QApplication::setApplicationName("WynKiv");
    QApplication::setApplicationVersion(KIV_VERSION);
    QGuiApplication::setDesktopFileName("wynkiv");
    QApplication::setWindowIcon(applicationIcon());

    const StartupOptions options = parseCommandLine(QApplication::arguments());

    // One instance per user and catalogue directory: a second start on the same catalogue brings
    // the first window to the front and ends; another catalogue gets its own window.
    kiv::catalogue::CatalogueLocation location;
    if (!runGuarded([&] { location = catalogueLocation(options); })) {
        return 1;
    }
    const std::string instanceKey = location.directory + (location.onServer() ? "\n" + location.server : "");
    SingleInstance instance(SingleInstance::defaultName(QString::fromStdString(instanceKey)));
    if (!instance.claim()) {
        return 0;
    }

    PrivateDirectory privateDir;

    // The catalogue: opened, or made new with the current user as its first (Admin) user.
    std::unique_ptr<CatalogueSession> session;
    if (!runGuarded([&] { session = CatalogueSession::openOrCreate(location, kiv::sys::getLoginUser()); })) {
        return 1;
    }
    if (session->fileOnNetwork()) {
        prompts().showMessage(CatalogueSession::kNetworkNote);
    }

    MainPresenter presenter(*session);
    presenter.setProgramDir(session->server().empty() ? session->directory()
                                                      : kiv::catalogue::compactServerAddress(session->server()));
    presenter.setPrivateDir(privateDir.path().toStdString());
    presenter.setNetworkPaths(session->networkPaths());
    presenter.setRobotProgram((std::filesystem::path(kiv::sys::executableDir()) / "kivbot").string());
    // The settings record; a file that cannot be read leaves the defaults (its error is shown).
    runGuarded([&] { presenter.setSettings(session->loadSettings()); });

    MainWindow window(presenter);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, &MainWindow::bringToFront);
    // A refused user ends the program (the window skips its close step).
    QObject::connect(
        &window, &MainWindow::userRefused, &app, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);

    // The catalogue browser: folder tree, Folder Info page and document list over the catalogue.
    CatalogueBrowser browser(window, session->catalogue(), presenter.settings());
    wireMainWindow({window, *session, browser});
    if (!startMainWindow({window, *session, browser})) {
        return 1;
    }

    if (options.splash) {
        auto* splash = new Splash;
        splash->showFor();
    }
    return app.exec();
}
