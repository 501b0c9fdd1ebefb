/*
 * Runs a FreeRADIUS server for a test through the testbed/radius script and reads back what the
 * server did. start() picks a port range and has the script bring the server up in m_state;
 * account() and accountStop() turn records into seed lines that the script sends as requests.
 * Results come from two files in that directory: received() parses the debug log, while
 * openRecords(), records() and stopTime() query the SQLite accounting table through select().
 * Sending needs a successful start(), and an agent given to setNasAgent() counts only if set
 * before it.
 */
#include "RadiusServer.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUdpSocket>

namespace {
// The server takes base+1 (accounting) and base+2 (dynamic authorization); base+0 is kept
// free as a server's authentication port would be.
constexpr int kPorts = 3;

// Probes base to base+2 by binding each UDP port in turn. Each socket closes at the end of its
// round, so the ports are free again for the server but not reserved.
bool portsFree(int base) {
    for (int i = 0; i < kPorts; ++i) {
        QUdpSocket s;
        s.setProxy(QNetworkProxy::NoProxy);
        if (!s.bind(QHostAddress::LocalHost, quint16(base + i)))
            return false;
    }
    return true;
}

bool failWith(QString* error, const QString& why) {
    if (error)
        *error = why;
    return false;
}

// Runs testbed/radius to its end, with input on its standard input; false with what it said
// when it failed.
bool runScript(const QStringList& args, const QByteArray& input, int timeoutMs, QString* error) {
    QProcess p;
    p.start(CRadiusServer::script(), args);
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the script an end of input, without which a script reading its
    // seed lines to the end would wait until the time-out.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return failWith(error, "testbed/radius " + args.value(0) + " did not end");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return failWith(error, QString::fromLocal8Bit(p.readAllStandardError()));
    return true;
}

// Turns a time column into a QDateTime, invalid for NULL. A whole number such as 1700000000
// becomes 2023-11-14 22:13:20 UTC; text that is no number is read as an ISO date.
QDateTime timeOf(const QVariant& v) {
    if (v.isNull())
        return {};
    // FreeRADIUS's SQLite queries store times as seconds since the epoch.
    bool ok = false;
    const qint64 secs = v.toLongLong(&ok);
    if (ok)
        return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
    return QDateTime::fromString(v.toString(), Qt::ISODate);
}

// The seed line's columns are separated by blanks, so an empty one needs a placeholder to keep
// those after it in position.
QString field(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : text;
}
} // namespace

// Stops the server while m_state still exists, since the script finds the server by that
// directory.
CRadiusServer::~CRadiusServer() {
    stop();
}

QString CRadiusServer::script() {
    return QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/radius");
}

QString CRadiusServer::accountingServer() const {
    return host() + ':' + QString::number(accountingPort());
}

QString CRadiusServer::dynAuthServer() const {
    return host() + ':' + QString::number(dynAuthPort());
}

bool CRadiusServer::start(QString* error) {
    const auto fail = [error](const QString& why) { return failWith(error, why); };
    if (!m_state.isValid())
        return fail("no temporary directory");
    int base = 0;
    // Candidates run from 20000 to 59999, so even base+2 stays below the 65535 limit. base remains
    // 0 until a whole range is free, and 20 misses give up.
    for (int attempt = 0; attempt < 20 && !base; ++attempt) {
        const int candidate = 20000 + int(QRandomGenerator::global()->bounded(40000));
        if (portsFree(candidate))
            base = candidate;
    }
    if (!base)
        return fail("no free ports");
    QString why;
    // The script's watcher stops the server should this process end without stopping it.
    QStringList args{"start", "--state", m_state.path(), "--base-port", QString::number(base)};
    args << "--owner" << QString::number(QCoreApplication::applicationPid());
    if (!m_agent.isEmpty())
        args << "--nas-agent" << m_agent << "--nas-community" << m_agentCommunity;
    if (!runScript(args, {}, 60000, &why))
        return fail("FreeRADIUS did not start: " + why);
    // Set only after the script succeeded, so accountingPort() and dynAuthPort() return 0 until a
    // start has worked.
    m_basePort = base;
    m_running = true;
    return true;
}

void CRadiusServer::stop() {
    if (!m_running)
        return;
    // A failure here is ignored: the destructor calls this too and has nobody to report to.
    runScript({"stop", "--state", m_state.path()}, {}, 30000, nullptr);
    m_running = false;
}

QString CRadiusServer::logText() const {
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Walks the log once, with request as its state: empty while skipping, otherwise the number whose
// attributes are being collected. "(7) Received Disconnect-Request Id 12" opens a new hash under
// 7, and a following attribute line of number 7 adds to it. The first line of another kind ends
// the collection, so the attributes of the reply to request 7 are not mixed in. An attribute that
// occurs twice keeps its last value.
QList<QHash<QString, QString>> CRadiusServer::received(const QString& packetType) const {
    // "(7) Received Disconnect-Request Id 12 from 127.0.0.1:40000 to ..." and then one line
    // "(7)   Name = value" for each attribute.
    static const QRegularExpression receivedLine(R"(^\((\d+)\) Received (\S+) Id )");
    static const QRegularExpression attributeLine(R"(^\((\d+)\)   ([A-Za-z0-9-]+) = (.*)$)");
    QList<QHash<QString, QString>> packets;
    QString request; // the number of the request whose attributes follow
    for (const QString& line : logText().split('\n')) {
        const auto r = receivedLine.match(line);
        if (r.hasMatch()) {
            // A new request ends the one before, also when its type is not wanted.
            request.clear();
            if (r.captured(2) == packetType) {
                request = r.captured(1);
                packets.append(QHash<QString, QString>());
            }
            continue;
        }
        if (request.isEmpty())
            continue;
        const auto a = attributeLine.match(line);
        if (!a.hasMatch() || a.captured(1) != request) {
            request.clear();
            continue;
        }
        QString value = a.captured(3);
        // The length test keeps a lone quote, which both starts and ends the text, from counting
        // as a quoted value.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // request is set only together with an append, so the list has a last element here.
        packets.last().insert(a.captured(2), value);
    }
    return packets;
}

bool CRadiusServer::send(const QList<CAcctRecord>& records, bool stop, const QStringList& options,
                         QString* error) const {
    if (!m_running)
        return failWith(error, "FreeRADIUS is not running");
    QByteArray input;
    for (const CAcctRecord& r : records) {
        static const QRegularExpression blank(R"(\s)");
        if (r.sessionId.isEmpty())
            return failWith(error, "a record needs an Acct-Session-Id");
        // A blank would shift the columns, and a field that is just "-" would read as an absent
        // one.
        for (const QString& f : {r.user, r.sessionId, r.nasIp, r.framedIp, r.port})
            if (f.contains(blank) || f.contains(u'#') || f == "-")
                return failWith(error, "the seed file cannot carry \"" + f + "\"");
        // The seed file's last column is the time of the event: the start, or the stop.
        const QDateTime& at = stop ? r.stop : r.start;
        // An invalid time becomes "-", which leaves the moment of the event to the script.
        const QString started = at.isValid() ? '@' + QString::number(at.toSecsSinceEpoch()) : "-";
        input += QStringList{field(r.user),     r.sessionId,   field(r.nasIp),
                             field(r.framedIp), field(r.port), started}
                     .join(' ')
                     .toUtf8() +
                 '\n';
    }
    // The closing "-" names standard input as the seed file, where runScript() writes the lines.
    return runScript(QStringList{"account", "--state", m_state.path()} + options + QStringList{"-"},
                     input, 60000, error);
}

bool CRadiusServer::account(const QList<CAcctRecord>& records, QString* error) const {
    return send(records, false, {}, error);
}

bool CRadiusServer::accountStop(const QList<CAcctRecord>& records, const QString& cause,
                                QString* error) const {
    // The cause travels as an argument of its own, not in a seed line, so the check for blanks
    // does not apply to it.
    return send(records, true, {"--stop", "--cause", cause}, error);
}

// Reads the accounting rows that match where, which is pasted into the SQL as it stands and so
// must be a complete clause or empty. A failure returns an empty list, just like a table without
// matches; only error tells them apart, and it is left untouched on success.
QList<CAcctRecord> CRadiusServer::select(const QString& where, QString* error) const {
    // Qt keeps connections by name, and adding one under a name in use replaces the old one. The
    // counter gives each call its own, also across threads.
    static QAtomicInteger<int> connections;
    const QString name =
        QStringLiteral("quorvia-radius-fixture-%1").arg(connections.fetchAndAddRelaxed(1));
    QList<CAcctRecord> found;
    {
        // The connection and the query live in this block because removeDatabase() below must run
        // after both are gone; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath());
        // Read only, and wait for the server's own writes rather than fail on them.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            failWith(error, "cannot open " + databasePath() + ": " + db.lastError().text());
        } else {
            QSqlQuery q(db);
            if (!q.exec("SELECT radacctid, username, acctsessionid, nasipaddress, framedipaddress,"
                        " nasportid, acctstarttime, acctstoptime FROM radacct " +
                        where + " ORDER BY radacctid")) {
                failWith(error, "cannot read radacct: " + q.lastError().text());
            } else {
                while (q.next()) {
                    CAcctRecord r;
                    r.id = q.value(0).toLongLong();
                    r.user = q.value(1).toString();
                    r.sessionId = q.value(2).toString();
                    r.nasIp = q.value(3).toString();
                    r.framedIp = q.value(4).toString();
                    r.port = q.value(5).toString();
                    r.start = timeOf(q.value(6));
                    r.stop = timeOf(q.value(7));
                    found.append(r);
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return found;
}

QList<CAcctRecord> CRadiusServer::openRecords(QString* error) const {
    return select(QStringLiteral("WHERE acctstoptime IS NULL"), error);
}

QList<CAcctRecord> CRadiusServer::records(QString* error) const {
    return select({}, error);
}

QDateTime CRadiusServer::stopTime(const QString& acctSessionId) const {
    QDateTime stop;
    // Rows come in ascending radacctid, so the last match wins: with row 3 closed and row 8 open
    // for one session, the result is invalid. An unreadable table also gives an invalid time, as
    // no error is passed on.
    for (const CAcctRecord& r : records())
        if (r.sessionId == acctSessionId)
            stop = r.stop;
    return stop;
}
