// Start-up pieces: one instance per user, the splash, the command line, the catalogue and private
// directories.

#include "gui/single_instance.h"
#include "gui/splash.h"
#include "gui/startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace kiv::gui;

// Checks the pieces the program needs before its main window is up: the claim on an instance name,
// the self-deleting splash, the command line, the choice of the catalogue directory and a scratch
// directory tied to an object's lifetime. Each test builds its own objects, and the names claimed
// lie in a temporary directory, so a program the user has running is not disturbed. Only the
// environment variables are shared by the whole process, which makes the order of steps matter in
// the catalogue directory test.
class TestStartup : public QObject
{
    Q_OBJECT

  private slots:
    void secondStartAsksTheFirstToComeForward()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("WynKivTest");
        SingleInstance first(name);
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.claim());
        QVERIFY(first.isFirst());

        SingleInstance second(name);
        QVERIFY(!second.claim());
        QVERIFY(!second.isFirst());
        // wait() counts only an emission that arrives while it runs, so the request has to reach
        // the first instance through the event loop, not inside second.claim().
        QVERIFY(raised.wait(5000));
        QCOMPARE(raised.size(), 1);

        // Another name is another instance.
        SingleInstance other(dir.filePath("WynKivOther"));
        QVERIFY(other.claim());
    }

    void theNameIsFreeAgainWhenTheFirstEnds()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("WynKivTest");
        {
            // The inner scope ends the first instance; its destructor has to give the name up
            // before next claims it.
            SingleInstance first(name);
            QVERIFY(first.claim());
        }
        SingleInstance next(name);
        QVERIFY(next.claim());
    }

    void aLeftOverSocketFileDoesNotBlock()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("WynKivTest");
        // A closed plain file at the socket's path has no one listening behind it, so claim() must
        // get past the file instead of taking it for a running instance.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        SingleInstance instance(name);
        QVERIFY(instance.claim());
        QVERIFY(instance.isFirst());
    }

    // One name per user and catalogue directory: the same directory however it is written gives
    // the same name, another directory another one.
    void defaultNameIsPerUserAndCatalogue()
    {
        const QString name = SingleInstance::defaultName("/srv/catalogue");
        QVERIFY(QFileInfo(name).fileName().startsWith(QString("WynKiv%1-").arg(::getuid())));
        QCOMPARE(SingleInstance::defaultName("/srv/./catalogue/"), name);
        QCOMPARE(SingleInstance::defaultName("/srv/other/../catalogue"), name);
        QVERIFY(SingleInstance::defaultName("/srv/catalogue2") != name);
    }

    void splashPictureAndTimeout()
    {
        QCOMPARE(Splash::picture().size(), QSize(420, 250));
        // Nothing here deletes the splash. The QPointer turns null only when the object is
        // destroyed, so the test proves deletion and not mere hiding.
        QPointer<Splash> splash = new Splash;
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        splash->showFor(100);
        QVERIFY(splash->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
    }

    void splashClosesOnAClick()
    {
        QPointer<Splash> splash = new Splash;
        splash->showFor();
        QVERIFY(QTest::qWaitForWindowExposed(splash));
        QTest::mouseClick(splash, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
    }

    void commandLine()
    {
        StartupOptions plain = parseCommandLine({"wynkiv"});
        QVERIFY(plain.catalogueDir.isEmpty());
        QVERIFY(plain.splash);
        StartupOptions given = parseCommandLine({"wynkiv", "--catalogue", "/srv/cat", "--no-splash"});
        QCOMPARE(given.catalogueDir, QString("/srv/cat"));
        QVERIFY(!given.splash);
    }

    void catalogueDirectoryOrder()
    {
        qputenv("WYNKIV_HOME", "/srv/from-env");
        // The directory given on the command line wins over WYNKIV_HOME, and its trailing slash is
        // dropped.
        QCOMPARE(catalogueDirectory({"/srv/given/", true}), QString("/srv/given"));
        QCOMPARE(catalogueDirectory({}), QString("/srv/from-env"));
        // WYNKIV_HOME has to go first, or it would hide the fallback to XDG_DATA_HOME, where
        // "wynkiv" is appended.
        qunsetenv("WYNKIV_HOME");
        qputenv("XDG_DATA_HOME", "/home/u/data");
        QCOMPARE(catalogueDirectory({}), QString("/home/u/data/wynkiv"));
        // A relative directory is taken from the current directory.
        QCOMPARE(catalogueDirectory({"rel", true}), QDir::current().absoluteFilePath("rel"));
    }

    void privateDirectoryIsNewPrivateAndRemoved()
    {
        QString path;
        {
            PrivateDirectory first;
            PrivateDirectory second;
            path = first.path();
            QVERIFY(!path.isEmpty());
            QVERIFY(path.endsWith('/'));
            QVERIFY(first.path() != second.path());
            // The path ends in a slash, so QFileInfo sees an empty file name; the directory's own
            // name comes from QDir::dirName().
            QVERIFY(QFileInfo(path).fileName().isEmpty());
            QVERIFY(QDir(path).dirName().startsWith(QString("kiv%1").arg(::getpid())));
            QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                     QFileDevice::Permissions());
            // A file in a subdirectory makes the removal recursive. It is declared after both
            // directories, so it is closed before they are destroyed.
            QDir(path).mkpath("sub");
            QFile f(path + "sub/scratch");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(!QFileInfo::exists(path));
    }
};

int main(int argc, char** argv)
{
    // Qt requires this attribute before the application object exists, hence a main of its own in
    // place of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStartup t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_startup.moc"
