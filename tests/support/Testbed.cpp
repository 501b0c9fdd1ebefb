/*
 * Starts and stops the simulated SNMP peers of the tests and isolates the settings they use.
 * CTestbed and CSnmpdAgent both go through runScript(), each with its own state directory, and
 * learn endpoints and credentials from tab-separated listings: CTestbed from units.tsv,
 * CSnmpdAgent from the script's standard output. CSnmpdAgent also shares a sessions file with its
 * agent, which writeSessions() replaces and sessionIds() reads back. CTestSettings starts no
 * process; it swaps the application's paths for its own lifetime.
 */
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUdpSocket>

namespace {
// Both the number of UDP ports probed and the fewest entries start() accepts from units.tsv.
constexpr int kUnits = 7;

// For base 20000 this probes UDP 20000 to 20006 and TCP 20007 and 20008. Each socket closes after
// its round, so the ports are free for the script but not reserved.
bool portsFree(int base) {
    for (int i = 0; i < kUnits; ++i) {
        QUdpSocket s;
        s.setProxy(QNetworkProxy::NoProxy);
        if (!s.bind(QHostAddress::LocalHost, quint16(base + i)))
            return false;
    }
    // The PortMaster console and the mail server take the two TCP ports after the units.
    for (int i = kUnits; i < kUnits + 2; ++i) {
        QTcpServer s;
        s.setProxy(QNetworkProxy::NoProxy);
        if (!s.listen(QHostAddress::LocalHost, quint16(base + i)))
            return false;
    }
    return true;
}

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// Runs one of the testbed's scripts to its end; false, with what it said, when it failed. Each
// start names this process as its owner, so what it started goes with the test.
bool runScript(const QString& script, const QString& command, const QString& state,
               const QStringList& more, int timeoutMs, QByteArray* out, QString* error) {
    QStringList args = {command, "--state", state};
    if (command == QLatin1String("start"))
        args << "--owner" << QString::number(QCoreApplication::applicationPid());
    QProcess p;
    p.start(script, args + more);
    // Once the time is up, p is still running as the function returns, and QProcess's destructor
    // kills it.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        return failWith(error, QString::fromLocal8Bit(p.readAllStandardError()));
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}
} // namespace

CTestbed::CTestbed() = default;

CTestbed::~CTestbed() {
    stop();
}

QString CTestbed::script() {
    return QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/network");
}

bool CTestbed::start(QString* error) {
    const auto fail = [error](const QString& why) { return failWith(error, why); };
    if (!m_state.isValid())
        return fail("no temporary directory");
    // The highest base is 59999, so the last port needed, base+8, is 60007 and within range. A
    // base port already chosen is kept.
    for (int attempt = 0; attempt < 20 && !m_basePort; ++attempt) {
        const int base = 20000 + int(QRandomGenerator::global()->bounded(40000));
        if (portsFree(base))
            m_basePort = base;
    }
    if (!m_basePort)
        return fail("no free ports");
    QString why;
    if (!runScript(script(), "start", m_state.path(), {"--base-port", QString::number(m_basePort)},
                   90000, nullptr, &why))
        return fail("testbed did not start: " + why);
    // Set before the listing is read, so that stop() still ends the agents when start() fails
    // further down.
    m_running = true;
    QFile units(m_state.path() + "/units.tsv");
    if (!units.open(QIODevice::ReadOnly))
        return fail("no units.tsv");
    for (const QByteArray& line : units.readAll().split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        // Skips the empty piece after the last newline. As trimmed() also removes a trailing tab,
        // a unit with an empty community has only two fields and is skipped too.
        if (f.size() < 3)
            continue;
        m_endpoints.insert(QString::fromLatin1(f[0]), QString::fromLatin1(f[1]));
        m_communities.insert(QString::fromLatin1(f[0]), QString::fromLatin1(f[2]));
    }
    // More than kUnits is fine, since the listing can also name services such as the PortMaster
    // console.
    return m_endpoints.size() >= kUnits ? true : fail("units.tsv lists too few units");
}

void CTestbed::stop() {
    if (!m_running)
        return;
    runScript(script(), "stop", m_state.path(), {}, 30000, nullptr, nullptr);
    m_running = false;
}

// The initializers save the old paths before the body changes them. Store() comes after
// setSettingsFile(), so the two values land in the new file and not in the one in force before.
CTestSettings::CTestSettings(int timeoutMs, int retries)
    : m_previousSettings(CAppPaths::settingsFile()), m_previousHome(CAppPaths::currentPath()) {
    CAppPaths::setSettingsFile(path());
    CAppPaths::setHome(m_dir.path());
    Store(Setting::Timeout, QString::number(timeoutMs));
    Store(Setting::Retries, QString::number(retries));
}

// Puts the saved paths back before m_dir removes its directory. Of two nested objects the inner
// one must go first, or the outer one's paths would be left in force.
CTestSettings::~CTestSettings() {
    CAppPaths::setSettingsFile(m_previousSettings);
    CAppPaths::setHome(m_previousHome);
}

QString CTestSettings::path() const {
    return m_dir.path() + "/settings.ini";
}

CSnmpdAgent::~CSnmpdAgent() {
    stop();
}

QString CSnmpdAgent::script() {
    return QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/snmpd-agent");
}

// Reads two kinds of line from the script: "agent" with 3 cells, the second being the endpoint,
// and "user" with 7 cells: the word, name, level, authentication and its passphrase, privacy and
// its passphrase. Other lines are passed over.
bool CSnmpdAgent::start(QString* error) {
    const auto fail = [error](const QString& why) { return failWith(error, why); };
    if (!m_state.isValid())
        return fail("no temporary directory");
    QByteArray out;
    QString why;
    if (!runScript(script(), "start", m_state.path(), {}, 60000, &out, &why))
        return fail("snmpd did not start: " + why);
    m_running = true;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() == 3 && f[0] == "agent")
            m_endpoint = QString::fromLatin1(f[1]);
        if (f.size() != 7 || f[0] != "user")
            continue;
        CSnmpCredentials c;
        c.version = CSnmpCredentials::Version::V3;
        c.securityName = QString::fromLatin1(f[1]);
        CSnmpCredentials::ParseLevel(QString::fromLatin1(f[2]), &c.level);
        // "-" means that the user has no authentication, so auth and its passphrase keep their
        // defaults; privacy below works alike.
        if (f[3] != "-") {
            CSnmpCredentials::ParseAuth(QString::fromLatin1(f[3]), &c.auth);
            c.authPassphrase = QString::fromLatin1(f[4]);
        }
        if (f[5] != "-") {
            CSnmpCredentials::ParsePriv(QString::fromLatin1(f[5]), &c.priv);
            c.privPassphrase = QString::fromLatin1(f[6]);
        }
        m_users.insert(c.securityName, c);
    }
    // m_running is already set, so stop() ends the agent even when this fails.
    return m_endpoint.isEmpty() ? fail("snmpd-agent listed no agent") : true;
}

void CSnmpdAgent::stop() {
    if (!m_running)
        return;
    runScript(script(), "stop", m_state.path(), {}, 30000, nullptr, nullptr);
    m_running = false;
}

bool CSnmpdAgent::writeSessions(const QList<QStringList>& sessions) const {
    QByteArray text;
    for (const QStringList& s : sessions)
        text += s.join('\t').toUtf8() + '\n';
    // Written whole and renamed into place, so the agent never reads half a file.
    QFile f(sessionsFile() + ".new");
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    // Closing flushes the buffered bytes, so the file is complete before it takes its final name.
    f.close();
    // QFile::rename() does not overwrite an existing file, so the old one has to go first.
    QFile::remove(sessionsFile());
    return QFile::rename(f.fileName(), sessionsFile());
}

// Takes the first cell of each line, leaving out empty lines and those starting with "#". A file
// that cannot be opened gives an empty list, the same as one with no sessions.
QStringList CSnmpdAgent::sessionIds() const {
    QStringList ids;
    QFile f(sessionsFile());
    if (!f.open(QIODevice::ReadOnly))
        return ids;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            ids << QString::fromUtf8(line.split('\t').first());
    return ids;
}
