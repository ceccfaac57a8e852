#pragma once

// Runs the kiv program of this build (KIV_BIN_DIR) on a catalogue, as another workstation would.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kiv::gui::test {

struct KivRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs kiv --catalogue catalogueDir with args and waits up to 30 s for it.
inline KivRun runKivOn(const QString& catalogueDir, const QStringList& args)
{
    QProcess p;
    p.start(QString(KIV_BIN_DIR) + "/kiv", QStringList{"--catalogue", catalogueDir} + args);
    p.waitForFinished(30000);
    KivRun run;
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace kiv::gui::test
