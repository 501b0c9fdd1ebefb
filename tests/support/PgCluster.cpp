/*
 * Drives PostgreSQL's own command-line programs to give a test a private server. start() creates
 * the data directory with initdb, starts the server on a probed port and leaves a shell watching
 * this process. Each program goes through runTool(), which finds it in binDir() and follows
 * m_asNobody, so that flag has to be settled before the first run. createDatabase() and stop() act
 * only while m_running is set, which happens once pg_ctl has reported success.
 */
#include "PgCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// Lets the system pick a port by listening on port 0, then gives it up as the socket closes on
// return. 0 means that listening failed.
int freeTcpPort() {
    QTcpServer s;
    s.setProxy(QNetworkProxy::NoProxy);
    return s.listen(QHostAddress::LocalHost, 0) ? int(s.serverPort()) : 0;
}

} // namespace

CPgCluster::CPgCluster() = default;

// m_dir is destroyed after this body, so pg_ctl still finds the data directory while the server is
// being stopped.
CPgCluster::~CPgCluster() {
    stop();
}

QString CPgCluster::binDir() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, newest first: 15 comes before 9.6, where a descending text sort would
    // put 9.6 in front.
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : versions) {
        const QString bin = root.filePath(v + "/bin");
        // A version counts only when both tools are there; otherwise the next older one is tried.
        if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl"))
            return bin;
    }
    return {};
}

// Runs a PostgreSQL program, as "nobody" when this process is root; false with what it said.
bool CPgCluster::runTool(const QString& tool, const QStringList& args, int timeoutMs,
                         QString* error) const {
    QString program = binDir() + '/' + tool;
    QStringList arguments = args;
    // runuser becomes the program started and the real tool its argument; the "--" keeps the
    // tool's own options from being read as runuser's.
    if (m_asNobody) {
        arguments = QStringList{"-u", "nobody", "--", program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    // The test's own directory may be closed to "nobody".
    p.setWorkingDirectory(m_dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    // createdb connects over TCP, where a password is asked for, and takes it from here instead of
    // a prompt.
    env.insert("PGPASSWORD", password());
    p.setProcessEnvironment(env);
    // Errors and normal output come back as one stream, which the messages below quote.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return failWith(
            error, QStringLiteral("%1 could not be started: %2").arg(program, p.errorString()));
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return failWith(error, QStringLiteral("%1 did not finish within %2 ms: %3")
                                   .arg(tool)
                                   .arg(timeoutMs)
                                   .arg(QString::fromLocal8Bit(p.readAll())));
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return failWith(error, QStringLiteral("%1 failed (exit %2): %3")
                                   .arg(tool)
                                   .arg(p.exitCode())
                                   .arg(QString::fromLocal8Bit(p.readAll()).trimmed()));
    return true;
}

bool CPgCluster::start(QString* error) {
    if (m_running)
        return true;
    if (!m_dir.isValid())
        return failWith(error, "PostgreSQL cluster: no temporary directory");
    if (binDir().isEmpty())
        return failWith(error, "PostgreSQL cluster: no initdb and pg_ctl under "
                               "/usr/lib/postgresql/*/bin (Debian's postgresql package)");
    m_asNobody = geteuid() == 0;
    if (m_asNobody) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            return failWith(error, "PostgreSQL cluster: running as root and there is no user "
                                   "\"nobody\" to run the cluster as");
        // A QTemporaryDir is open to its owner alone, so "nobody" must own it to create the data
        // directory inside.
        if (chown(QFile::encodeName(m_dir.path()).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
            return failWith(error, QStringLiteral("PostgreSQL cluster: cannot give %1 to "
                                                  "\"nobody\": %2")
                                       .arg(m_dir.path(), QString::fromLocal8Bit(strerror(errno))));
    }
    const QString pwFile = m_dir.path() + "/password";
    {
        // The inner block closes the file, and so flushes it, before initdb reads it.
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(password().toUtf8() + "\n") < 0)
            return failWith(error, "PostgreSQL cluster: cannot write " + pwFile);
        // Under root the file belongs to root while initdb runs as "nobody", so others need the
        // right to read it.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                         QFileDevice::ReadGroup);
    }
    QString why;
    if (!runTool("initdb",
                 {"-D", dataDir(), "-U", user(), "--pwfile", pwFile, "--auth-local=trust",
                  "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C", "--no-sync"},
                 120000, &why))
        return failWith(error, "PostgreSQL cluster: " + why);
    QFile::remove(pwFile);

    // A port found free may be taken before the server binds it: try another then.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_port = freeTcpPort();
        if (!m_port)
            return failWith(error, "PostgreSQL cluster: no free loopback port");
        const QString options = QStringLiteral("-c listen_addresses=127.0.0.1 -c port=%1 "
                                               "-c unix_socket_directories=%2 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(m_dir.path());
        // pg_ctl waits up to 60 seconds for the server, inside the 90 seconds runTool() allows, so
        // it can report its own time-out before it would be killed.
        if (runTool("pg_ctl",
                    {"-D", dataDir(), "-l", m_dir.path() + "/server.log", "-w", "-t", "60", "-o",
                     options, "start"},
                    90000, &why)) {
            m_running = true;
            break;
        }
        // runTool() replaces why on each failure, so the final message has the last attempt's
        // output with the server log added.
        QFile log(m_dir.path() + "/server.log");
        if (log.open(QIODevice::ReadOnly))
            why += "\n" + QString::fromLocal8Bit(log.readAll()).trimmed();
    }
    if (!m_running)
        return failWith(error, "PostgreSQL cluster did not start: " + why);

    // Should this process die without stopping it, the cluster goes soon after.
    const QString ctl =
        (m_asNobody ? QStringLiteral("runuser -u nobody -- ") : QString()) + binDir() + "/pg_ctl";
    // The shell looks every 2 seconds whether this process and the data directory both still
    // exist. After a normal end the directory is gone, and the second test skips pg_ctl; after a
    // crash it is still there, and the server is stopped.
    QProcess watch;
    watch.setProgram("sh");
    watch.setArguments(
        {"-c", QStringLiteral("while kill -0 %1 2>/dev/null && [ -d '%2' ]; do sleep 2; done; "
                              "[ -d '%2' ] && %3 -D '%2' -m immediate stop")
                   .arg(QCoreApplication::applicationPid())
                   .arg(dataDir(), ctl)});
    watch.setWorkingDirectory(m_dir.path());
    // The detached shell can outlive the test, so it must not hold the test's own streams open: a
    // reader of that output would wait for it.
    watch.setStandardInputFile(QProcess::nullDevice());
    watch.setStandardOutputFile(QProcess::nullDevice());
    watch.setStandardErrorFile(QProcess::nullDevice());
    watch.startDetached();
    return true;
}

void CPgCluster::stop() {
    if (!m_running)
        return;
    // Cleared first, so a stop that fails is not tried again by the destructor.
    m_running = false;
    QString why;
    if (!runTool("pg_ctl", {"-D", dataDir(), "-m", "immediate", "-w", "stop"}, 60000, &why))
        qWarning("PostgreSQL cluster did not stop: %s", qPrintable(why));
}

bool CPgCluster::createDatabase(const QString& name, QString* error) const {
    if (!m_running)
        return failWith(error, "PostgreSQL cluster is not running");
    // Connecting as user() is what makes that user the owner of the new database.
    return runTool("createdb", {"-h", host(), "-p", QString::number(m_port), "-U", user(), name},
                   60000, error);
}
