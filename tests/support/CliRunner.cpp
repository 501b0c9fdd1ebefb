#include "CliRunner.h"

#include "app/SettingsStore.h"

#include <QProcess>

CCliResult RunCli(const QStringList& args, const QProcessEnvironment& env, int timeoutMs) {
    // The command line reads the settings file: what this process changed must be in it.
    CSettingsStore::Flush();
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVIA_CLI_PATH), args);
    CCliResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
