/*
 * Keeps one process per user and catalogue by means of a local socket, and lets a later process
 * ask the first to come forward. claim() is the entry point: it tries to reach a listener, and
 * becomes the listener itself if none answers. The two sides share only the socket name and the
 * one-line message kRaise, which the listener turns into raiseRequested.
 */
#include "gui/single_instance.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace kiv::gui {

namespace {

const QByteArray kRaise = "raise\n";
constexpr int kTimeoutMs = 1000;

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name)
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName(const QString& catalogueDir)
{
    // The path is made absolute and cleaned before hashing, so "/data/x/../cat" and "/data/cat"
    // give the same name. The hash keeps the name short and free of slashes, and the user id in it
    // separates users.
    const QByteArray dir = QDir::cleanPath(QDir(catalogueDir).absolutePath()).toUtf8();
    const QString digest = QCryptographicHash::hash(dir, QCryptographicHash::Sha256).toHex().left(16);
    const QString name = QString("WynKiv%1-%2").arg(::getuid()).arg(digest);
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Without a runtime directory the bare name is used, and Qt then picks the place for the
    // socket.
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool SingleInstance::askFirstToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kTimeoutMs)) {
        return false;
    }
    socket.write(kRaise);
    // The socket is local to this function and no event loop drives it, so the bytes must be
    // pushed out here before it is destroyed.
    socket.waitForBytesWritten(kTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* client = server->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                // Data may arrive in pieces; an incomplete line stays buffered until its newline
                // comes, which is why kRaise ends in one. Other lines are read and ignored.
                while (client->canReadLine()) {
                    if (client->readLine() == kRaise) {
                        emit raiseRequested();
                    }
                }
            });
        }
    });
    m_server = server;
    return true;
}

// True means that this process should go on, false that another one was reached and asked to raise
// itself. A repeated call after success returns at once, since m_server is set only when listening
// works.
bool SingleInstance::claim()
{
    if (m_server) {
        return true;
    }
    if (askFirstToRaise()) {
        return false;
    }
    if (listen()) {
        return true;
    }
    // The name is taken: either by a process that started at the same moment, or by the socket file
    // of one that ended without cleaning up.
    if (askFirstToRaise()) {
        return false;
    }
    // Only done after nobody answered twice, because removing the socket of a running process
    // would make it unreachable for later ones.
    QLocalServer::removeServer(m_name);
    if (!listen()) {
        // Without the socket the program still runs; only the one-instance rule is lost.
        qWarning("WynKiv: cannot listen on %s", qPrintable(m_name));
    }
    return true;
}

} // namespace kiv::gui
