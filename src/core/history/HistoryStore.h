#pragma once

#include "history/HistoryConfig.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

struct CPollSnapshot;

// One session as the history keeps it: one record from its first to its last sighting.
struct CHistorySession {
    qint64 id = 0;
    QString unit; // the unit's alias, else its host
    QString user;
    QString ip; // IPv4 in plain dotted form (NormalAddress)
    QString port, session, service;
    QDateTime firstSeen, lastSeen; // the polls that saw it first and last
    bool open = false;             // no complete poll of its unit has missed it since
};

// What one poll of a unit saw of an address: the sessions that had it (none: not seen).
struct CHistorySighting {
    QDateTime polledAt; // invalid: the unit has no such poll on record
    QList<CHistorySession> sessions;

    bool isPoll() const { return polledAt.isValid(); }
    bool seen() const { return !sessions.isEmpty(); }
};

// One answer to "who had this address then", per unit (and per session when certain).
struct CWhoAnswer {
    QString unit;
    // Certain: `session` had the address at that time (seen at or before it and again at or
    // after it, by the same record).
    bool certain = false;
    CHistorySession session;
    // Uncertain: the time falls between two polls of the unit that do not agree about the
    // address (seen with a user at one of them, not seen or seen with another at the other).
    // Both polls and what each saw are given; no guess is made. `before` is invalid when the
    // unit has no poll before the time on record, `after` when it has none since.
    CHistorySighting before, after;
};

// One poll of a unit for the charts: how many sessions it listed and how many ports it has.
struct CHistoryPoint {
    QDateTime polledAt;
    int sessions = 0;
    bool complete = false;
    int ports = 0;
};

// The session history kept in a SQL database: QSQLITE (a file in the program directory by
// default) or QPSQL, with the same statements for both. Each store object has its own
// connection, which may be used only on the thread that opened it.
//
// Every poll of a unit leaves a poll record; a session seen by consecutive polls is one record
// whose last sighting moves on. A unit whose table was read whole closes the records of its
// sessions that it no longer lists; a poll that was incomplete or failed closes nothing.
class CHistoryStore {
public:
    explicit CHistoryStore(const CHistoryConfig& config);
    // The configuration the settings hold (section "History"; the password unscrambled).
    static CHistoryConfig FromSettings();
    ~CHistoryStore();
    CHistoryStore(const CHistoryStore&) = delete;
    CHistoryStore& operator=(const CHistoryStore&) = delete;

    // Connects and creates the tables when they are missing; false with the reason (also
    // in lastError()) when the database cannot be opened or is of a later schema.
    bool open(QString* error = nullptr);
    bool isOpen() const;
    void close();
    const CHistoryConfig& config() const { return m_config; }
    // The database as opened: the SQLite file's full path, or "user@host:port/database".
    QString location() const;
    QString lastError() const { return m_lastError; }

    // Keeps what one run saw, in one transaction (nothing of it when it fails). Records older
    // than the retention are pruned now and then as it goes.
    bool record(const CPollSnapshot& snapshot, QString* error = nullptr);

    // The sessions that had the address at that time: certain ones, and per unit an uncertain
    // answer where two of its polls around the time disagree. Empty when no unit had it.
    QList<CWhoAnswer> who(const QString& ip, const QDateTime& at, QString* error = nullptr);
    // The user's sessions that were still going at `since` or began after it, oldest first.
    QList<CHistorySession> history(const QString& user, const QDateTime& since,
                                   QString* error = nullptr);
    // Users who started more than `sessions` sessions within the `minutes` up to `now`,
    // sorted.
    QStringList flapping(const QDateTime& now, int sessions, int minutes, QString* error = nullptr);
    // Per unit (all units when `units` is empty), its polls from `from` to `to`, oldest first.
    QMap<QString, QList<CHistoryPoint>> sessionCounts(const QStringList& units,
                                                      const QDateTime& from, const QDateTime& to,
                                                      QString* error = nullptr);
    // A group's line: the units' points summed per poll time (a sum is complete when every
    // unit's point in it is), oldest first.
    static QList<CHistoryPoint> SumPerPoll(const QMap<QString, QList<CHistoryPoint>>& counts);

    // An address as the history keeps it: IPv4 in plain dotted form ("010.000.000.005" is
    // "10.0.0.5"), anything else trimmed.
    static QString NormalAddress(const QString& ip);

    // The schema this code writes (kept in the database's meta table).
    static constexpr int SchemaVersion = 1;

private:
    bool fail(const QString& what, QString* error);
    bool prune(qint64 nowMs, QString* why);

    CHistoryConfig m_config;
    QString m_connection;
    QString m_lastError;
    qint64 m_lastPruneMs = 0;
    // The open records of each unit as this store last wrote them, so that a run need not
    // read them back while no other writer has polled the unit since.
    struct OpenRecords;
    std::unique_ptr<OpenRecords> m_open;
};
