// The program's window over a catalogue on the PostgreSQL test server (KIV_TEST_PG, which make
// test starts): what another workstation commits shows in the window when the user comes back to
// the folder, and what the window's user changes reaches the other workstation. Skipped without
// a server, failed without one under CI=true.

#include "catalogue/pg_db.h"
#include "catalogue/pg_store.h"
#include "catalogue/settings.h"
#include "catalogue/users.h"
#include "gui/prompts.h"
#include "gui/wired_window.h"

#include <QTest>
#include <cstdlib>
#include <fmt/format.h>
#include <unistd.h>

using namespace kiv;
using namespace kiv::gui;

using test::Wired;

class TestServerWindow : public QObject
{
    Q_OBJECT

  private slots:
    void init()
    {
        prompts().setScripted(true);
        const char* server = std::getenv("KIV_TEST_PG");
        if (!server || !*server) {
            if (qEnvironmentVariable("CI") == "true") {
                QFAIL("KIV_TEST_PG names no PostgreSQL server, which CI requires (make test starts one)");
            }
            QSKIP("KIV_TEST_PG is not set: no PostgreSQL server to test against (make test starts one)");
        }
        m_server = server;
        m_schema = fmt::format("kivgui_{}_{}", ::getpid(), std::rand());
        catalogue::detail::PgConnection(m_server).exec(fmt::format("CREATE SCHEMA \"{}\"", m_schema));
        m_uri =
            m_server + (m_server.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + m_schema;
        m_password = catalogue::generateTablePassword();
    }
    void cleanup()
    {
        prompts().setScripted(false);
        if (!m_schema.empty()) {
            catalogue::detail::PgConnection(m_server).exec(fmt::format("DROP SCHEMA \"{}\" CASCADE", m_schema));
            m_schema.clear();
        }
    }

    void otherWorkstationsCommitsShowAndTheWindowsReachThem()
    {
        QTemporaryDir local;
        auto store = catalogue::PgStore::open(m_uri, m_password, local.path().toStdString());
        catalogue::UserRecord tester;
        tester.userId = "TESTER";
        tester.userName = "Tester";
        tester.security = "Admin";
        catalogue::addUser(*store, tester);
        {
            Wired w("TESTER", std::move(store));
            QVERIFY(startMainWindow(w.context()));
            w.selectTop();
            QCOMPARE(w.listedNames(), QStringList{"a.pdf"});

            // Another workstation adds a document to the folder shown and reviews the other one.
            auto other = catalogue::PgStore::open(m_uri, m_password);
            catalogue::DocumentRecord c;
            c.driveMap = "Docs";
            c.folder = "Top";
            c.fileName = "c.pdf";
            other->insertDocument(c);
            QCOMPARE(w.listedNames(), QStringList{"a.pdf"}); // lists are rebuilt when their subject changes

            FolderTree& tree = w.browser->folderTree();
            QStandardItem* top = FolderTree::childNamed(tree.driveMapNode("Docs"), "Top");
            tree.loadSubFolderNodes(top);
            tree.selectNode(FolderTree::childNamed(top, "Sub"));
            QCOMPARE(w.listedNames(), QStringList{"b.pdf"});
            tree.selectNode(top);
            QCOMPARE(w.listedNames(), (QStringList{"a.pdf", "c.pdf"}));

            // The window's catalogue is the server's: a record it writes is the other's to read.
            catalogue::DocumentRecord a = *w.session->catalogue().findDocument({"Docs", "", "Top", "a.pdf"});
            a.status = "Checked";
            w.session->catalogue().updateDocument(a);
            QCOMPARE(QString::fromStdString(other->findDocument(a.key())->status), QString("Checked"));
        }
    }

  private:
    std::string m_server;
    std::string m_schema;
    std::string m_uri;
    std::string m_password;
};

QTEST_MAIN(TestServerWindow)
#include "test_server_window.moc"
