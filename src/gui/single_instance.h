#pragma once

// One running WynKiv per user and catalogue: the first process listens on a local socket; a later
// start on the same catalogue connects, asks the first one to come to the front, and ends.

#include <QObject>
#include <QString>

class QLocalServer;

namespace kiv::gui {

class SingleInstance : public QObject
{
    Q_OBJECT

  public:
    // name: the socket's name or full path; defaultName(catalogueDir) for the application.
    explicit SingleInstance(const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "WynKiv", the user id and a digest of the catalogue directory's absolute, clean path, in the
    // user's private runtime directory (so no other user can take or reach it): one instance per
    // user and catalogue.
    static QString defaultName(const QString& catalogueDir);

    // Claims the name. True when this process is the first: it listens from now on and emits
    // raiseRequested() whenever a later start asks. False when another process holds the name; that
    // process has been asked to come to the front.
    bool claim();
    bool isFirst() const { return m_server != nullptr; }

  signals:
    // A later start asked this instance to bring its window to the front.
    void raiseRequested();

  private:
    bool askFirstToRaise();
    bool listen();

    QString m_name;
    QLocalServer* m_server = nullptr;
};

} // namespace kiv::gui
