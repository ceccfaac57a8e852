// wynkiv: the WynKiv desktop application.

#include "gui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

int main(int argc, char** argv)
{
    // Qt WebEngine needs shared OpenGL contexts, set before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("WynKiv");
    QApplication::setApplicationVersion(KIV_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription("WynKiv document catalogue");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption catalogueOption("catalogue", "Use the catalogue in <dir>.", "dir");
    QCommandLineOption noSplashOption("no-splash", "Start without the splash screen.");
    parser.addOption(catalogueOption);
    parser.addOption(noSplashOption);
    parser.process(app);

    kiv::gui::MainWindow window;
    // Without a window manager (a bare X server) maximising does nothing: start at screen size.
    if (auto* screen = QGuiApplication::primaryScreen()) {
        window.resize(screen->availableGeometry().size());
    }
    window.showMaximized();
    return app.exec();
}
