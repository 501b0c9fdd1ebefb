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
#include <functional>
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

// What ties a sighting to an open record of its unit: the session text with the user and
// the address (a session number may come back on the same port for someone else, and some
// makes number a session by its table row, which a user calling back at once gets again with
// another address), else user, port and address together.
struct MatchKey {
    QString session, user, port, ip;

    MatchKey(const QString& user_, const QString& ip_, const QString& port_,
             const QString& session_)
        : user(user_), ip(ip_) {
        if (noSession(session_))
            port = port_;
        else
            session = session_;
    }
    bool operator==(const MatchKey& o) const {
        return session == o.session && user == o.user && port == o.port && ip == o.ip;
    }
};

size_t qHash(const MatchKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.session, k.user, k.port, k.ip);
}

// A statement over many rows or values at once ("INSERT ... VALUES (...), (...)" or
// "... IN (?, ?)"), run in chunks: a round trip and a statement for each chunk in place of one
// for each row, which is what writing a large network's run costs. A chunk's statement is
// prepared again only when its number of rows changes (the last chunk).
class CBatch {
public:
    CBatch(const QSqlDatabase& db, const char* head, const char* row, const char* tail)
        : m_query(db), m_head(QLatin1String(head)), m_row(QLatin1String(row)),
          m_tail(QLatin1String(tail)) {
        m_query.setForwardOnly(true);
    }

    // Binds `lead` first, then the rows of each chunk; `read` takes a chunk's result rows.
    bool run(qsizetype count, const std::function<void(QSqlQuery&, qsizetype)>& bindRow,
             const std::function<void(QSqlQuery&)>& lead = {},
             const std::function<void(QSqlQuery&)>& read = {}) {
        for (qsizetype from = 0; from < count; from += RowsAtOnce) {
            const int rows = int(std::min<qsizetype>(RowsAtOnce, count - from));
            if (rows != m_prepared) {
                QString sql = m_head;
                for (int i = 0; i < rows; ++i) {
                    if (i)
                        sql += QLatin1String(", ");
                    sql += m_row;
                }
                sql += m_tail;
                if (!m_query.prepare(sql)) {
                    m_error = m_query.lastError().text();
                    return false;
                }
                m_prepared = rows;
            }
            if (lead)
                lead(m_query);
            for (qsizetype i = from; i < from + rows; ++i)
                bindRow(m_query, i);
            if (!m_query.exec()) {
                m_error = m_query.lastError().text();
                return false;
            }
            if (read)
                read(m_query);
            m_query.finish();
        }
        return true;
    }
    QString error() const { return m_error; }
    void reset() { m_query = QSqlQuery(); }

private:
    static constexpr int RowsAtOnce = 64;
    QSqlQuery m_query;
    QString m_head, m_row, m_tail, m_error;
    int m_prepared = -1;
};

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

// Per unit: the time of the poll this store last wrote, and its open records then.
struct CHistoryStore::OpenRecords {
    struct Unit {
        qint64 polledAt = 0;
        QHash<MatchKey, QList<qint64>> open;
    };
    QHash<QString, Unit> units;
};

CHistoryStore::CHistoryStore(const CHistoryConfig& config)
    : m_config(config),
      m_connection(QStringLiteral("quorvia-history-%1").arg(g_connections.fetch_add(1))),
      m_open(std::make_unique<OpenRecords>()) {}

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
    m_open->units.clear();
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
    // Every run moves the last sighting of every open record on. PostgreSQL writes a new
    // version of each such row; with room left in its pages it writes it beside the old one
    // without touching the indexes, which makes a run of a large network several times faster.
    const QString sessionsStorage = sqlite ? QString() : QStringLiteral(" WITH (fillfactor = 50)");
    const QStringList schema = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY, value TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sessions (") + id +
            QStringLiteral(", unit TEXT NOT NULL, username TEXT NOT NULL, ip TEXT NOT NULL, "
                           "port TEXT NOT NULL, session TEXT NOT NULL, service TEXT NOT NULL, "
                           "first_seen BIGINT NOT NULL, last_seen BIGINT NOT NULL, "
                           "open SMALLINT NOT NULL)") +
            sessionsStorage,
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

bool CHistoryStore::prune(qint64 nowMs, QString* why) {
    if (m_config.retentionDays <= 0)
        return true;
    const qint64 cut = nowMs - qint64(m_config.retentionDays) * DayMs;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // A record that ended before the cut also began before it: the index of starts finds it.
    q.prepare(QStringLiteral("DELETE FROM sessions WHERE first_seen < ? AND last_seen < ?"));
    q.addBindValue(cut);
    q.addBindValue(cut);
    bool ok = q.exec();
    if (ok) {
        q.prepare(QStringLiteral("DELETE FROM polls WHERE polled_at < ?"));
        q.addBindValue(cut);
        ok = q.exec();
    }
    if (!ok)
        *why = q.lastError().text();
    return ok;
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
    QStringList names;
    for (const CUnitSnapshot& u : snapshot.units) {
        const QString name = u.name();
        // A unit without alias or host was never asked: nothing to keep.
        if (name.isEmpty())
            continue;
        auto it = unitIndex.constFind(name);
        if (it == unitIndex.constEnd()) {
            unitIndex.insert(name, int(units.size()));
            units.append(u);
            names.append(name);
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
    CBatch polls(db, "INSERT INTO polls (unit, polled_at, complete, sessions, ports) VALUES ",
                 "(?, ?, ?, ?, ?)", "");
    CBatch openRecords(db,
                       "SELECT id, unit, username, ip, port, session FROM sessions WHERE "
                       "open = 1 AND unit IN (",
                       "?", ")");
    CBatch close(db, "UPDATE sessions SET open = 0 WHERE id IN (", "?", ")");
    CBatch extendUnits(db, "UPDATE sessions SET last_seen = ? WHERE open = 1 AND unit IN (", "?",
                       ")");
    CBatch extendRecords(db, "UPDATE sessions SET last_seen = ? WHERE id IN (", "?", ")");
    CBatch insert(db,
                  "INSERT INTO sessions (unit, username, ip, port, session, service, first_seen, "
                  "last_seen, open) VALUES ",
                  "(?, ?, ?, ?, ?, ?, ?, ?, 1)",
                  " RETURNING id, unit, username, ip, port, session");
    // Polls of units after a time, other than this one: another writer's since this store's
    // last. A range of the index for each unit, empty as a rule.
    CBatch laterPolls(db,
                      "SELECT unit, polled_at FROM polls WHERE polled_at > ? AND polled_at <> ? "
                      "AND unit IN (",
                      "?", ")");
    const auto bindNow = [now](QSqlQuery& q) { q.addBindValue(now); };

    // The polls first: their write takes the database's write lock before anything is read.
    bool ok = polls.run(units.size(), [&](QSqlQuery& q, qsizetype i) {
        const CUnitSnapshot& u = units[i];
        q.addBindValue(names[i]);
        q.addBindValue(now);
        q.addBindValue(u.complete ? 1 : 0);
        q.addBindValue(int(u.sessions.size()));
        q.addBindValue(u.ports);
    });

    // The open records of the units, by unit and what ties them to a sighting, oldest first:
    // as this store left them when the unit's last poll before this one is the one it wrote,
    // else read back.
    QStringList known, unknown;
    qint64 since = now;
    for (qsizetype i = 0; i < units.size(); ++i) {
        const auto it = m_open->units.constFind(names[i]);
        if (it == m_open->units.constEnd()) {
            unknown.append(names[i]);
        } else {
            known.append(names[i]);
            since = std::min(since, it->polledAt);
        }
    }
    QSet<QString> polledElsewhere;
    ok = ok && laterPolls.run(
                   known.size(), [&](QSqlQuery& q, qsizetype i) { q.addBindValue(known[i]); },
                   [&](QSqlQuery& q) {
                       q.addBindValue(since);
                       q.addBindValue(now);
                   },
                   [&](QSqlQuery& q) {
                       while (q.next()) {
                           const QString unit = q.value(0).toString();
                           if (q.value(1).toLongLong() > m_open->units.value(unit).polledAt)
                               polledElsewhere.insert(unit);
                       }
                   });
    QList<QHash<MatchKey, QList<qint64>>> open(units.size());
    for (const QString& name : std::as_const(known)) {
        if (polledElsewhere.contains(name))
            unknown.append(name);
        else
            open[unitIndex.value(name)] = m_open->units.value(name).open;
    }
    ok = ok &&
         openRecords.run(
             unknown.size(), [&](QSqlQuery& q, qsizetype i) { q.addBindValue(unknown[i]); }, {},
             [&](QSqlQuery& q) {
                 while (q.next())
                     open[unitIndex.value(q.value(1).toString())]
                         [MatchKey(q.value(2).toString(), q.value(3).toString(),
                                   q.value(4).toString(), q.value(5).toString())]
                             .append(q.value(0).toLongLong());
             });
    // What stays open after this run, for the next.
    QList<QHash<MatchKey, QList<qint64>>> stillOpen(units.size());

    struct NewRecord {
        int unit;
        QString ip;
        const CSeenSession* seen;
    };
    QList<NewRecord> fresh;
    QList<qint64> ended, seenPartly;
    QStringList completeUnits;
    for (qsizetype i = 0; ok && i < units.size(); ++i) {
        const CUnitSnapshot& u = units[i];
        QList<qint64> seen;
        for (const CSeenSession& s : u.sessions) {
            const QString ip = NormalAddress(s.ip);
            const MatchKey key(s.user, ip, s.port, s.session);
            auto it = open[i].find(key);
            if (it != open[i].end() && !it->isEmpty()) {
                const qint64 id = it->takeFirst();
                seen.append(id);
                stillOpen[i][key].append(id);
            } else {
                fresh.append({int(i), ip, &s});
            }
        }
        if (u.complete) {
            // The unit listed all its sessions: those it no longer lists have ended, and
            // every record of it still open was seen now.
            for (const QList<qint64>& ids : std::as_const(open[i]))
                ended += ids;
            completeUnits.append(names[i]);
        } else {
            // A part of the table, or none: what was seen goes on, nothing ends.
            seenPartly += seen;
            for (auto it = open[i].cbegin(); it != open[i].cend(); ++it)
                stillOpen[i][it.key()] += it.value();
        }
    }
    ok =
        ok && close.run(ended.size(), [&](QSqlQuery& q, qsizetype i) { q.addBindValue(ended[i]); });
    ok = ok && extendUnits.run(
                   completeUnits.size(),
                   [&](QSqlQuery& q, qsizetype i) { q.addBindValue(completeUnits[i]); }, bindNow);
    ok = ok && extendRecords.run(
                   seenPartly.size(),
                   [&](QSqlQuery& q, qsizetype i) { q.addBindValue(seenPartly[i]); }, bindNow);
    ok = ok && insert.run(
                   fresh.size(),
                   [&](QSqlQuery& q, qsizetype i) {
                       const NewRecord& r = fresh[i];
                       q.addBindValue(names[r.unit]);
                       q.addBindValue(r.seen->user);
                       q.addBindValue(r.ip);
                       q.addBindValue(r.seen->port);
                       q.addBindValue(r.seen->session);
                       q.addBindValue(r.seen->service);
                       q.addBindValue(now);
                       q.addBindValue(now);
                   },
                   {},
                   [&](QSqlQuery& q) {
                       // The new records' numbers, for the next run to find them by.
                       while (q.next())
                           stillOpen[unitIndex.value(q.value(1).toString())]
                                    [MatchKey(q.value(2).toString(), q.value(3).toString(),
                                              q.value(4).toString(), q.value(5).toString())]
                                        .append(q.value(0).toLongLong());
                   });
    QString why;
    for (const CBatch* b :
         {&polls, &laterPolls, &openRecords, &close, &extendUnits, &extendRecords, &insert})
        if (why.isEmpty())
            why = b->error();
    if (ok && now - m_lastPruneMs >= HourMs) {
        if (prune(now, &why))
            m_lastPruneMs = now;
        else
            ok = false;
    }
    if (ok && db.commit()) {
        for (qsizetype i = 0; i < units.size(); ++i)
            m_open->units[names[i]] = {now, std::move(stillOpen[i])};
        return true;
    }
    if (why.isEmpty())
        why = db.lastError().text();
    db.rollback();
    // The next run connects afresh: a server that went away may be back by then.
    for (CBatch* b :
         {&polls, &laterPolls, &openRecords, &close, &extendUnits, &extendRecords, &insert})
        b->reset();
    db = QSqlDatabase();
    this->close();
    m_open->units.clear();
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
