// The main window's activation over a real catalogue: a new directory becomes a catalogue with the
// login user as its first Admin; unknown and disabled users are refused and nothing is written; users
// without Admin security lose the administrative commands; excluded extensions are re-read after a
// dialog; the settings are written at close.

#include "catalogue/catalogue.h"
#include "catalogue/file_extensions.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "gui/catalogue_session.h"
#include "gui/html_view.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "util/system.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace kiv::gui;
using kiv::catalogue::Catalogue;
using kiv::catalogue::UserRecord;

namespace {

// A session whose login name the test chooses.
class LoginSession : public CatalogueSession
{
  public:
    // The login is moved into the member that userId() returns, and the store goes to the base
    // class, which owns it from then on.
    LoginSession(std::unique_ptr<kiv::catalogue::Store> catalogue, std::string login)
        : CatalogueSession(std::move(catalogue)), m_login(std::move(login))
    {
    }
    // Both arguments are ignored, so the outcome of activate() depends on the login the test
    // passed in and not on the account that runs the test.
    std::string userId(bool, const std::string&) override { return m_login; }

  private:
    std::string m_login;
};

// A file that cannot be opened gives an empty array, the same result as an empty file.
QByteArray fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A catalogue made by ADMIN with a second user of the given Security and Disabled flag.
std::unique_ptr<Catalogue> catalogueWith(const QTemporaryDir& dir, const std::string& security, bool disabled)
{
    // ADMIN is the user the catalogue is created for, so JSMITH is a second record. Its ID is
    // stored in upper case, while the tests log in as "jsmith" or "JSmith".
    auto cat = Catalogue::create(dir.path().toStdString(), "ADMIN");
    UserRecord u;
    u.userId = "JSMITH";
    u.userName = "John Smith";
    u.security = security;
    u.disabled = disabled;
    kiv::catalogue::addUser(*cat, u);
    return cat;
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each one. In most
// tests the session is declared before the presenter and the presenter before the window, so that
// each object outlives the one that refers to it.
class TestCatalogueSession : public QObject
{
    Q_OBJECT

  private slots:
    // In scripted mode the tests read what was asked through askedTexts() instead of having
    // somebody answer a message box. This also runs before each data row of userCheck().
    void init() { prompts().setScripted(true); }
    void cleanup() { prompts().setScripted(false); }

    void newDirectoryBecomesACatalogueOfTheLoginUser()
    {
        QTemporaryDir parent;
        // Neither "new" nor "catalogue" exists yet below the temporary directory, so both levels
        // have to be made.
        const std::string dir = parent.filePath("new/catalogue").toStdString();
        // The real login name is needed because this session is a plain CatalogueSession without
        // the userId() override above, and activate() must find the user the catalogue was made
        // for.
        const std::string login = kiv::sys::getLoginUser();
        auto session = CatalogueSession::openOrCreate({dir, {}}, login);
        QVERIFY(session->created());
        QVERIFY(Catalogue::exists(dir));
        const auto first = session->catalogue().findUser(login);
        QVERIFY(first);
        QVERIFY(first->isAdmin());

        MainPresenter presenter(*session);
        QVERIFY(presenter.activate());
        QVERIFY(presenter.state().userIsAdmin);
        QVERIFY(presenter.isEnabled("UsersMaintenance"));

        // Opening it again opens, rather than makes, the catalogue.
        session.reset();
        // SOMEONE would be the first user if the directory were made anew. Opening an existing
        // catalogue must not add the login to it.
        auto again = CatalogueSession::openOrCreate({dir, {}}, "SOMEONE");
        QVERIFY(!again->created());
        QVERIFY(!again->catalogue().findUser("SOMEONE"));
    }

    // The column names and types must match the QFETCH lines in userCheck(), and the values in
    // each row follow the order of the columns.
    void userCheck_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("security");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<bool>("admin");
        QTest::newRow("Admin") << "jsmith"
                               << "Admin" << false << true << true;
        QTest::newRow("User, login in other case") << "JSmith"
                                                   << "User" << false << true << false;
        // Admin security does not help a disabled user: the login is refused and userIsAdmin stays
        // false.
        QTest::newRow("disabled") << "jsmith"
                                  << "Admin" << true << false << false;
        // The Admin security here belongs to JSMITH, so it must not rub off on a login that has no
        // record.
        QTest::newRow("unknown") << "nobody"
                                 << "Admin" << false << false << false;
    }

    void userCheck()
    {
        QFETCH(QString, login);
        QFETCH(QString, security);
        QFETCH(bool, disabled);
        QFETCH(bool, admitted);
        QFETCH(bool, admin);
        QTemporaryDir dir;
        LoginSession session(catalogueWith(dir, security.toStdString(), disabled), login.toStdString());
        MainPresenter presenter(session);
        QCOMPARE(presenter.activate(), admitted);
        QCOMPARE(presenter.state().userIsAdmin, admin);
        // The return ends this data row only. The checks after it apply to admitted users.
        if (!admitted) {
            QCOMPARE(presenter.refusalMessage(), std::string("You have no rights to use the application"));
            return;
        }
        // These four commands follow Admin security, while UserOptions below is enabled for every
        // admitted user.
        for (const char* command : {"DriveMapping", "FolderTypeConfig", "DocTypeConfig", "UsersMaintenance"}) {
            QCOMPARE(presenter.isEnabled(command), admin);
        }
        QVERIFY(presenter.isEnabled("UserOptions"));
        if (!admin) {
            QCOMPARE(presenter.hint("DriveMapping"), std::string("Drive mapping (only for users with Admin security)"));
        }
    }

    void refusedUserEndsWithoutWritingTheSettings()
    {
        QTemporaryDir dir;
        LoginSession session(catalogueWith(dir, "User", false), "nobody");
        MainPresenter presenter(session);
        presenter.setSettings(session.loadSettings());
        // The value differs from the one in the file, so a write at close would change the text
        // and fail the comparison at the end.
        presenter.settings().pollingInterval = 77;
        const QByteArray before = fileText(dir.filePath("wynkiv.ini"));
        {
            // The inner block destroys the window before the file is read again, so a write during
            // destruction would be noticed as well.
            MainWindow window(presenter);
            QVERIFY(!window.activate());
            QCOMPARE(prompts().askedTexts(), QStringList{"You have no rights to use the application"});
            window.close();
        }
        QCOMPARE(fileText(dir.filePath("wynkiv.ini")), before);
    }

    void settingsAreWrittenAtCloseKeepingWhatTheProgramDoesNotKnow()
    {
        QTemporaryDir dir;
        LoginSession session(catalogueWith(dir, "User", false), "jsmith");
        {
            // The line must be in the file before loadSettings() runs. The block closes the file,
            // which flushes the buffered text to disk.
            QFile ini(dir.filePath("wynkiv.ini"));
            QVERIFY(ini.open(QIODevice::Append));
            ini.write("RobotOption=keep me\n");
        }
        MainPresenter presenter(session);
        presenter.setSettings(session.loadSettings());
        presenter.settings().showSubFolders = true;
        {
            MainWindow window(presenter);
            QVERIFY(window.activate());
            window.close();
        }
        // A fresh SettingsFile reads from disk, so the checks see what was written and not the
        // presenter's copy in memory.
        kiv::catalogue::SettingsFile file(dir.filePath("wynkiv.ini").toStdString());
        file.load();
        QVERIFY(file.read().showSubFolders);
        QCOMPARE(file.value("General", "RobotOption").value_or(""), std::string("keep me"));
        // The users table can still be opened: the table password survived.
        auto reopened = Catalogue::open(dir.path().toStdString());
        QVERIFY(reopened->findUser("JSMITH"));
    }

    void extensionsAreReloadedWhenADialogCloses()
    {
        QTemporaryDir dir;
        LoginSession session(catalogueWith(dir, "Admin", false), "jsmith");
        MainPresenter presenter(session);
        MainWindow window(presenter);
        QVERIFY(window.activate());
        QVERIFY(presenter.state().excludedExtensions.empty());
        QDialog dialog(&window);
        // execDialog() returns only after the dialog closes, so the change has to come from a
        // timer that fires in the dialog's event loop. With the dialog as context, the timer
        // cannot fire once the dialog is gone.
        QTimer::singleShot(20, &dialog, [&] {
            kiv::catalogue::excludeExtension(session.catalogue(), {"tmp", "Scratch"});
            dialog.accept();
        });
        window.execDialog(dialog);
        // The extension was given as "tmp" and comes back with its leading dot.
        QCOMPARE(presenter.state().excludedExtensions, std::vector<std::string>{".tmp"});

        // A user removed meanwhile is refused at the next activation.
        QDialog second(&window);
        // JSMITH, the user logged in, is deleted while the window is open. Closing the dialog
        // leads to another check of the user, and isRefused() reports its outcome.
        QTimer::singleShot(20, &second, [&] {
            kiv::catalogue::deleteUser(session.catalogue(), "JSMITH", "ADMIN");
            second.accept();
        });
        window.execDialog(second);
        QVERIFY(window.isRefused());
    }
};

int main(int argc, char** argv)
{
    HtmlView::registerUrlScheme();
    // Qt requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestCatalogueSession t;
    // qExec() returns the number of failed tests, so the exit code is zero only when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "test_catalogue_session.moc"
