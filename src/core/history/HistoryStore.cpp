#include "history/HistoryStore.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"
#include "run/PollSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Times are kept as milliseconds since the epoch (UTC), booleans as 0 and 1, so that the
// same statements serve SQLite and PostgreSQL.
constexpr qint64 HourMs = 3600 * 1000;
constexpr qint64 DayMs = 24 * HourMs;

const char* const SessionColumns =
    "id, unit, username, ip, port, session, service, first_seen, last_seen, open";

QDateTime timeOf(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

CHistorySession sessionOf(const QSqlQuery& q) {
    CHistorySession s;
    s.id = q.value(0).toLongLong();
    s.unit = q.value(1).toString();
    s.user = q.value(2).toString();
    s.ip = q.value(3).toString();
    s.port = q.value(4).toString();
    s.session = q.value(5).toString();
    s.service = q.value(6).toString();
    s.firstSeen = timeOf(q.value(7).toLongLong());
    s.lastSeen = timeOf(q.value(8).toLongLong());
    s.open = q.value(9).toInt() != 0;
    return s;
}

// A session text that names no session: none, or the cell a collector leaves unread.
bool noSession(const QString& session) {
    return session.isEmpty() || session == QLatin1String("N/A");
}

// What ties a sighting to an open record of its unit: the session text with the user (a
// session number may come back on the same port for someone else), else user, port and
// address together.
struct MatchKey {
    QString session, user, port, ip;

    MatchKey(const QString& user_, const QString& ip_, const QString& port_,
             const QString& session_)
        : user(user_) {
        if (noSession(session_)) {
            port = port_;
            ip = ip_;
        } else {
            session = session_;
        }
    }
    bool operator==(const MatchKey& o) const {
        return session == o.session && user == o.user && port == o.port && ip == o.ip;
    }
};

size_t qHash(const MatchKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.session, k.user, k.port, k.ip);
}

std::atomic<int> g_connections{0};

} // namespace

QString CHistoryStore::NormalAddress(const QString& ip) {
    // Lists show IPv4 addresses padded to three digits a part ("010.000.000.005"); the
    // history keeps and looks up the plain dotted form whichever way it was given.
    const QString text = ip.trimmed();
    int value[4] = {0, 0, 0, 0};
    int part = 0, digits = 0;
    bool padded = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            if (digits == 0 || ++part > 3)
                return text;
            digits = 0;
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            if (++digits > 3)
                return text;
            padded = padded || (digits == 2 && value[part] == 0);
            value[part] = value[part] * 10 + (c.unicode() - '0');
            if (value[part] > 255)
                return text;
        } else {
            return text;
        }
    }
    if (part != 3 || digits == 0 || !padded)
        return text;
    return QStringLiteral("%1.%2.%3.%4").arg(value[0]).arg(value[1]).arg(value[2]).arg(value[3]);
}

CHistoryStore::CHistoryStore(const CHistoryConfig& config)
    : m_config(config),
      m_connection(QStringLiteral("quorvia-history-%1").arg(g_connections.fetch_add(1))) {}

CHistoryStore::~CHistoryStore() {
    close();
}

CHistoryConfig CHistoryStore::FromSettings() {
    CHistoryConfig c;
    c.record = Value(Setting::HistRecord) != 0;
    c.driver = Value(Setting::HistDriver).trimmed().toUpper();
    c.database = Value(Setting::HistDatabase);
    c.host = Value(Setting::HistHost);
    c.port = Value(Setting::HistPort);
    c.user = Value(Setting::HistUser);
    c.password = CryptPass(Stored(Setting::HistPassword));
    c.retentionDays = Value(Setting::HistRetentionDays);
    c.flapSessions = Value(Setting::HistFlapSessions);
    c.flapMinutes = Value(Setting::HistFlapMinutes);
    return c;
}

bool CHistoryStore::fail(const QString& what, QString* error) {
    m_lastError = what;
    if (error)
        *error = what;
    return false;
}

QString CHistoryStore::location() const {
    if (m_config.driver == QLatin1String("QSQLITE")) {
        const QString name =
            m_config.database.isEmpty() ? QStringLiteral("History.db") : m_config.database;
        return QDir(CurrentPath()).absoluteFilePath(name);
    }
    QString where = m_config.user.isEmpty() ? QString() : m_config.user + '@';
    where += m_config.host.isEmpty() ? QStringLiteral("localhost") : m_config.host;
    if (m_config.port > 0)
        where += ':' + QString::number(m_config.port);
    return where + '/' + m_config.database;
}

bool CHistoryStore::isOpen() const {
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

void CHistoryStore::close() {
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool CHistoryStore::open(QString* error) {
    close();
    const bool sqlite = m_config.driver == QLatin1String("QSQLITE");
    if (!sqlite && m_config.driver != QLatin1String("QPSQL"))
        return fail(QStringLiteral("Unknown history database driver \"%1\" (QSQLITE or QPSQL)")
                        .arg(m_config.driver),
                    error);
    if (!QSqlDatabase::isDriverAvailable(m_config.driver))
        return fail(QStringLiteral("The Qt SQL driver %1 is not installed").arg(m_config.driver),
                    error);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(m_config.driver, m_connection);
        if (sqlite) {
            const QString path = location();
            QDir().mkpath(QFileInfo(path).absolutePath());
            db.setDatabaseName(path);
            // Another window or quorvia-cli may be writing the same file.
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        } else {
            db.setDatabaseName(m_config.database);
            db.setHostName(m_config.host);
            if (m_config.port > 0)
                db.setPort(m_config.port);
            db.setUserName(m_config.user);
            db.setPassword(m_config.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        }
        if (!db.open()) {
            const QString why = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            return fail(
                QStringLiteral("Cannot open the history database %1: %2").arg(location(), why),
                error);
        }
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    if (sqlite) {
        // Writers append a log instead of rewriting pages, and readers go on meanwhile.
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A month of a large network is some gigabytes: keep more of its indexes at hand.
        q.exec(QStringLiteral("PRAGMA cache_size=-65536"));
    }
    // The record's own number is the one column whose type the two databases spell apart.
    const QString id = sqlite ? QStringLiteral("id INTEGER PRIMARY KEY")
                              : QStringLiteral("id BIGSERIAL PRIMARY KEY");
    const QStringList schema = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sessions (") + id +
            QStringLiteral(", unit TEXT NOT NULL, username TEXT NOT NULL, ip TEXT NOT NULL, "
                           "port TEXT NOT NULL, session TEXT NOT NULL, service TEXT NOT NULL, "
                           "first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL, "
                           "open SMALLINT NOT NULL)"),
        // who: by address and start; the open records of a unit; a user's sessions; pruning
        // and users reconnecting by start. None of them holds last_seen, which every poll
        // moves on.
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_ip ON sessions (ip, first_seen)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_open ON sessions (unit, open)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS sessions_user ON sessions (username, first_seen)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS sessions_first ON sessions (first_seen)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS polls (unit TEXT NOT NULL, "
                       "polled_at BIGINT NOT NULL, complete SMALLINT NOT NULL, "
                       "sessions INTEGER NOT NULL, ports INTEGER NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS polls_unit ON polls (unit, polled_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS polls_time ON polls (polled_at)"),
    };
    int version = 0;
    auto readVersion = [&] {
        q.prepare(QStringLiteral("SELECT value FROM meta WHERE name = ?"));
        q.addBindValue(QStringLiteral("schema"));
        if (q.exec() && q.next())
            version = q.value(0).toInt();
        q.finish();
    };
    // A database made before names its schema; only a new one is given the tables.
    readVersion();
    bool committed = true;
    if (version == 0) {
        db.transaction();
        for (const QString& statement : schema) {
            if (!q.exec(statement)) {
                const QString why = q.lastError().text();
                db.rollback();
                q = QSqlQuery();
                db = QSqlDatabase();
                close();
                return fail(QStringLiteral("Cannot create the history tables in %1: %2")
                                .arg(location(), why),
                            error);
            }
        }
        readVersion(); // another program may have made them meanwhile
        if (version == 0) {
            q.prepare(QStringLiteral("INSERT INTO meta (name, value) VALUES (?, ?)"));
            q.addBindValue(QStringLiteral("schema"));
            q.addBindValue(QString::number(SchemaVersion));
            q.exec();
        }
        committed = db.commit();
    }
    if (version > SchemaVersion || !committed) {
        const QString why = committed
                                ? QStringLiteral("it was written by a later version of the program "
                                                 "(schema %1, this one knows %2)")
                                      .arg(version)
                                      .arg(SchemaVersion)
                                : db.lastError().text();
        q = QSqlQuery();
        db = QSqlDatabase();
        close();
        return fail(QStringLiteral("Cannot use the history database %1: %2").arg(location(), why),
                    error);
    }
    m_lastError.clear();
    return true;
}

bool CHistoryStore::prune(qint64 nowMs) {
    if (m_config.retentionDays <= 0)
        return true;
    const qint64 cut = nowMs - qint64(m_config.retentionDays) * DayMs;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A record that ended before the cut also began before it: the index of starts finds it.
    q.prepare(QStringLiteral("DELETE FROM sessions WHERE first_seen < ? AND last_seen < ?"));
    q.addBindValue(cut);
    q.addBindValue(cut);
    if (!q.exec())
        return false;
    q.prepare(QStringLiteral("DELETE FROM polls WHERE polled_at < ?"));
    q.addBindValue(cut);
    return q.exec();
}

bool CHistoryStore::record(const CPollSnapshot& snapshot, QString* error) {
    if (!isOpen() && !open(error))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const qint64 now = snapshot.polledAt.toMSecsSinceEpoch();

    // Units of the same name (an alias given twice) are one unit here, complete only when
    // every part of it is.
    QList<CUnitSnapshot> units;
    QHash<QString, int> unitIndex;
    for (const CUnitSnapshot& u : snapshot.units) {
        const QString name = u.name();
        auto it = unitIndex.constFind(name);
        if (it == unitIndex.constEnd()) {
            unitIndex.insert(name, int(units.size()));
            units.append(u);
        } else {
            CUnitSnapshot& merged = units[*it];
            merged.complete = merged.complete && u.complete;
            merged.ports += u.ports;
            merged.sessions += u.sessions;
        }
    }

    if (!db.transaction())
        return fail(QStringLiteral("Cannot write the history database %1: %2")
                        .arg(location(), db.lastError().text()),
                    error);
    QSqlQuery poll(db), openRecords(db), insert(db), extendOne(db), extendAll(db), closeOne(db);
    int insertRows = 0; // the rows `insert` is prepared for
    openRecords.setForwardOnly(true);
    bool ok = poll.prepare(QStringLiteral("INSERT INTO polls (unit, polled_at, complete, "
                                          "sessions, ports) VALUES (?, ?, ?, ?, ?)")) &&
              openRecords.prepare(QStringLiteral("SELECT id, username, ip, port, session FROM "
                                                 "sessions WHERE unit = ? AND open = 1")) &&
              extendOne.prepare(QStringLiteral("UPDATE sessions SET last_seen = ? WHERE id = ?")) &&
              extendAll.prepare(QStringLiteral(
                  "UPDATE sessions SET last_seen = ? WHERE unit = ? AND open = 1")) &&
              closeOne.prepare(QStringLiteral("UPDATE sessions SET open = 0 WHERE id = ?"));
    QSqlQuery* failedQuery = ok ? nullptr : &poll;
    auto run = [&](QSqlQuery& q) {
        if (q.exec())
            return true;
        failedQuery = &q;
        return false;
    };
    // New records go in many rows a statement, which costs far less than a statement each.
    struct NewRecord {
        QString unit, ip;
        const CSeenSession* seen;
    };
    constexpr int RowsAtOnce = 64;
    QList<NewRecord> pending;
    auto insertPending = [&](qsizetype atLeast) {
        while (pending.size() >= std::max<qsizetype>(atLeast, 1)) {
            const int rows = int(std::min<qsizetype>(pending.size(), RowsAtOnce));
            if (rows != insertRows) {
                QString sql = QStringLiteral("INSERT INTO sessions (unit, username, ip, port, "
                                             "session, service, first_seen, last_seen, open) "
                                             "VALUES ");
                for (int i = 0; i < rows; ++i)
                    sql += i ? QLatin1String(", (?, ?, ?, ?, ?, ?, ?, ?, 1)")
                             : QLatin1String("(?, ?, ?, ?, ?, ?, ?, ?, 1)");
                if (!insert.prepare(sql)) {
                    failedQuery = &insert;
                    return false;
                }
                insertRows = rows;
            }
            for (int i = 0; i < rows; ++i) {
                const NewRecord& r = pending[i];
                insert.addBindValue(r.unit);
                insert.addBindValue(r.seen->user);
                insert.addBindValue(r.ip);
                insert.addBindValue(r.seen->port);
                insert.addBindValue(r.seen->session);
                insert.addBindValue(r.seen->service);
                insert.addBindValue(now);
                insert.addBindValue(now);
            }
            if (!run(insert))
                return false;
            pending.remove(0, rows);
        }
        return true;
    };

    for (const CUnitSnapshot& u : units) {
        if (!ok)
            break;
        const QString name = u.name();
        // The poll first: its write takes the database's write lock before anything is read.
        poll.addBindValue(name);
        poll.addBindValue(now);
        poll.addBindValue(u.complete ? 1 : 0);
        poll.addBindValue(int(u.sessions.size()));
        poll.addBindValue(u.ports);
        if (!(ok = run(poll)))
            break;

        QHash<MatchKey, QList<qint64>> open; // open records by what ties them, oldest first
        openRecords.addBindValue(name);
        if (!(ok = run(openRecords)))
            break;
        while (openRecords.next())
            open[MatchKey(openRecords.value(1).toString(), openRecords.value(2).toString(),
                          openRecords.value(3).toString(), openRecords.value(4).toString())]
                .append(openRecords.value(0).toLongLong());
        openRecords.finish();

        QList<qint64> seen;
        for (const CSeenSession& s : u.sessions) {
            const QString ip = NormalAddress(s.ip);
            auto it = open.find(MatchKey(s.user, ip, s.port, s.session));
            if (it != open.end() && !it->isEmpty()) {
                seen.append(it->takeFirst());
                continue;
            }
            pending.append({name, ip, &s});
        }
        if (!(ok = insertPending(RowsAtOnce)))
            break;
        if (u.complete) {
            // The unit listed all its sessions: those it no longer lists have ended, and
            // every record still open was seen now.
            for (const QList<qint64>& ids : std::as_const(open)) {
                for (qint64 id : ids) {
                    closeOne.addBindValue(id);
                    if (!(ok = run(closeOne)))
                        break;
                }
                if (!ok)
                    break;
            }
            if (!ok)
                break;
            extendAll.addBindValue(now);
            extendAll.addBindValue(name);
            ok = run(extendAll);
        } else {
            // A part of the table, or none: what was seen goes on, nothing ends.
            for (qint64 id : std::as_const(seen)) {
                extendOne.addBindValue(now);
                extendOne.addBindValue(id);
                if (!(ok = run(extendOne)))
                    break;
            }
        }
    }
    ok = ok && insertPending(0);
    if (ok && now - m_lastPruneMs >= HourMs) {
        if (prune(now))
            m_lastPruneMs = now;
        else
            ok = false;
    }
    if (ok && db.commit())
        return true;
    const QString why = failedQuery ? failedQuery->lastError().text() : db.lastError().text();
    db.rollback();
    return fail(QStringLiteral("Cannot write the history database %1: %2").arg(location(), why),
                error);
}

QList<CWhoAnswer> CHistoryStore::who(const QString& address, const QDateTime& at, QString* error) {
    QList<CWhoAnswer> answers;
    const QString ip = NormalAddress(address);
    if (!isOpen() && !open(error))
        return answers;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const qint64 t = at.toMSecsSinceEpoch();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    auto failed = [&](const QSqlQuery& which) {
        fail(QStringLiteral("Cannot read the history database %1: %2")
                 .arg(location(), which.lastError().text()),
             error);
        return QList<CWhoAnswer>();
    };

    // Seen with the address at or before the time and again at or after it by one record.
    QSet<QString> certainUnits;
    q.prepare(QStringLiteral("SELECT %1 FROM sessions WHERE ip = ? AND first_seen <= ? AND "
                             "last_seen >= ? ORDER BY unit, first_seen")
                  .arg(QLatin1String(SessionColumns)));
    q.addBindValue(ip);
    q.addBindValue(t);
    q.addBindValue(t);
    if (!q.exec())
        return failed(q);
    while (q.next()) {
        CWhoAnswer a;
        a.certain = true;
        a.session = sessionOf(q);
        a.unit = a.session.unit;
        certainUnits.insert(a.unit);
        answers.append(a);
    }

    // Elsewhere: per unit, the last sighting of the address before the time and the first
    // after it.
    QMap<QString, qint64> lastBefore, firstAfter;
    q.prepare(QStringLiteral("SELECT unit, MAX(last_seen) FROM sessions WHERE ip = ? AND "
                             "first_seen <= ? AND last_seen < ? GROUP BY unit"));
    q.addBindValue(ip);
    q.addBindValue(t);
    q.addBindValue(t);
    if (!q.exec())
        return failed(q);
    while (q.next())
        lastBefore.insert(q.value(0).toString(), q.value(1).toLongLong());
    q.prepare(QStringLiteral("SELECT unit, MIN(first_seen) FROM sessions WHERE ip = ? AND "
                             "first_seen > ? GROUP BY unit"));
    q.addBindValue(ip);
    q.addBindValue(t);
    if (!q.exec())
        return failed(q);
    while (q.next())
        firstAfter.insert(q.value(0).toString(), q.value(1).toLongLong());

    QStringList units = lastBefore.keys() + firstAfter.keys();
    units.removeDuplicates();
    std::sort(units.begin(), units.end());
    QSqlQuery completeBefore(db), completeAfter(db), endedAt(db), startedAt(db);
    for (QSqlQuery* p : {&completeBefore, &completeAfter, &endedAt, &startedAt})
        p->setForwardOnly(true);
    // The unit's complete polls around the time: what such a poll did not list, it did not
    // have. Ordered with a limit so that the index is walked from the time outwards.
    completeBefore.prepare(
        QStringLiteral("SELECT polled_at FROM polls WHERE unit = ? AND polled_at <= ? AND "
                       "complete = 1 ORDER BY polled_at DESC LIMIT 1"));
    completeAfter.prepare(
        QStringLiteral("SELECT polled_at FROM polls WHERE unit = ? AND polled_at >= ? AND "
                       "complete = 1 ORDER BY polled_at ASC LIMIT 1"));
    endedAt.prepare(QStringLiteral("SELECT %1 FROM sessions WHERE ip = ? AND unit = ? AND "
                                   "first_seen <= ? AND last_seen = ? ORDER BY first_seen")
                        .arg(QLatin1String(SessionColumns)));
    startedAt.prepare(QStringLiteral("SELECT %1 FROM sessions WHERE ip = ? AND unit = ? AND "
                                     "first_seen = ? ORDER BY id")
                          .arg(QLatin1String(SessionColumns)));
    auto pollTime = [](QSqlQuery& p, const QString& unit, qint64 time, qint64* out) {
        p.addBindValue(unit);
        p.addBindValue(time);
        if (!p.exec())
            return false;
        *out = p.next() ? p.value(0).toLongLong() : -1;
        p.finish();
        return true;
    };
    for (const QString& unit : std::as_const(units)) {
        if (certainUnits.contains(unit))
            continue;
        qint64 pb = -1, pa = -1;
        if (!pollTime(completeBefore, unit, t, &pb)) {
            return failed(completeBefore);
        }
        if (!pollTime(completeAfter, unit, t, &pa)) {
            return failed(completeAfter);
        }
        const qint64 last = lastBefore.value(unit, -1);
        const qint64 first = firstAfter.value(unit, -1);
        // The poll before the time that says something of the address: the last sighting, or
        // a later complete poll that did not list it. The same after the time.
        const bool seenBefore = last >= 0 && last >= pb;
        const bool seenAfter = first >= 0 && (pa < 0 || first <= pa);
        if (!seenBefore && !seenAfter)
            continue; // complete polls on both sides without it: nobody had it there
        CWhoAnswer a;
        a.unit = unit;
        const qint64 before = seenBefore ? last : pb;
        const qint64 after = seenAfter ? first : pa;
        if (before >= 0)
            a.before.polledAt = timeOf(before);
        if (after >= 0)
            a.after.polledAt = timeOf(after);
        if (seenBefore) {
            endedAt.addBindValue(ip);
            endedAt.addBindValue(unit);
            endedAt.addBindValue(last);
            endedAt.addBindValue(last);
            if (!endedAt.exec()) {
                return failed(endedAt);
            }
            while (endedAt.next())
                a.before.sessions.append(sessionOf(endedAt));
            endedAt.finish();
        }
        if (seenAfter) {
            startedAt.addBindValue(ip);
            startedAt.addBindValue(unit);
            startedAt.addBindValue(first);
            if (!startedAt.exec()) {
                return failed(startedAt);
            }
            while (startedAt.next())
                a.after.sessions.append(sessionOf(startedAt));
            startedAt.finish();
        }
        answers.append(a);
    }
    std::stable_sort(answers.begin(), answers.end(),
                     [](const CWhoAnswer& x, const CWhoAnswer& y) { return x.unit < y.unit; });
    return answers;
}

QList<CHistorySession> CHistoryStore::history(const QString& user, const QDateTime& since,
                                              QString* error) {
    QList<CHistorySession> sessions;
    if (!isOpen() && !open(error))
        return sessions;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM sessions WHERE username = ? AND last_seen >= ? "
                             "ORDER BY first_seen, unit, id")
                  .arg(QLatin1String(SessionColumns)));
    q.addBindValue(user);
    q.addBindValue(since.isValid() ? since.toMSecsSinceEpoch() : qint64(0));
    if (!q.exec()) {
        fail(QStringLiteral("Cannot read the history database %1: %2")
                 .arg(location(), q.lastError().text()),
             error);
        return sessions;
    }
    while (q.next())
        sessions.append(sessionOf(q));
    return sessions;
}

QStringList CHistoryStore::flapping(const QDateTime& now, int sessions, int minutes,
                                    QString* error) {
    QStringList users;
    if (!isOpen() && !open(error))
        return users;
    const qint64 t = now.toMSecsSinceEpoch();
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT username FROM sessions WHERE first_seen > ? AND "
                             "first_seen <= ? AND username <> ? GROUP BY username "
                             "HAVING COUNT(*) > ? ORDER BY username"));
    q.addBindValue(t - qint64(minutes) * 60 * 1000);
    q.addBindValue(t);
    q.addBindValue(QString(QLatin1String("")));
    q.addBindValue(sessions);
    if (!q.exec()) {
        fail(QStringLiteral("Cannot read the history database %1: %2")
                 .arg(location(), q.lastError().text()),
             error);
        return users;
    }
    while (q.next())
        users.append(q.value(0).toString());
    return users;
}

QMap<QString, QList<CHistoryPoint>> CHistoryStore::sessionCounts(const QStringList& units,
                                                                 const QDateTime& from,
                                                                 const QDateTime& to,
                                                                 QString* error) {
    QMap<QString, QList<CHistoryPoint>> counts;
    if (!isOpen() && !open(error))
        return counts;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    const qint64 a = from.isValid() ? from.toMSecsSinceEpoch() : qint64(0);
    const qint64 b = to.isValid() ? to.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    auto read = [&]() {
        if (!q.exec()) {
            fail(QStringLiteral("Cannot read the history database %1: %2")
                     .arg(location(), q.lastError().text()),
                 error);
            return false;
        }
        while (q.next()) {
            CHistoryPoint p;
            p.polledAt = timeOf(q.value(1).toLongLong());
            p.sessions = q.value(2).toInt();
            p.complete = q.value(3).toInt() != 0;
            p.ports = q.value(4).toInt();
            counts[q.value(0).toString()].append(p);
        }
        return true;
    };
    if (units.isEmpty()) {
        q.prepare(QStringLiteral("SELECT unit, polled_at, sessions, complete, ports FROM polls "
                                 "WHERE polled_at >= ? AND polled_at <= ? ORDER BY unit, "
                                 "polled_at"));
        q.addBindValue(a);
        q.addBindValue(b);
        if (!read())
            return {};
        return counts;
    }
    q.prepare(QStringLiteral("SELECT unit, polled_at, sessions, complete, ports FROM polls "
                             "WHERE unit = ? AND polled_at >= ? AND polled_at <= ? ORDER BY "
                             "polled_at"));
    for (const QString& unit : units) {
        q.addBindValue(unit);
        q.addBindValue(a);
        q.addBindValue(b);
        if (!read())
            return {};
    }
    return counts;
}

QList<CHistoryPoint> CHistoryStore::SumPerPoll(const QMap<QString, QList<CHistoryPoint>>& counts) {
    QMap<qint64, CHistoryPoint> sums;
    for (const QList<CHistoryPoint>& points : counts) {
        for (const CHistoryPoint& p : points) {
            const qint64 t = p.polledAt.toMSecsSinceEpoch();
            auto it = sums.find(t);
            if (it == sums.end()) {
                sums.insert(t, p);
                continue;
            }
            it->sessions += p.sessions;
            it->ports += p.ports;
            it->complete = it->complete && p.complete;
        }
    }
    return sums.values();
}
