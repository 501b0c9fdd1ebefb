#pragma once

#include "Testbed.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

// One accounting record: what account() sends for a session, and what openRecords() reads back
// from the accounting table.
struct CAcctRecord {
    QString user;
    QString sessionId; // Acct-Session-Id
    QString nasIp;     // NAS-IP-Address
    QString framedIp;  // Framed-IP-Address; empty: none
    QString port;      // digits: NAS-Port, other text: NAS-Port-Id; empty: none
    QDateTime start;   // a Start's Event-Timestamp; invalid: now
    QDateTime stop;    // a Stop's Event-Timestamp (invalid: now); read back: invalid while open
    qint64 id = 0;     // read back only: radacctid
};

// The testbed's RADIUS peer (testbed/radius): FreeRADIUS on free loopback ports in a state
// directory of its own, with its accounting table in an SQLite file and a dynamic-authorization
// port that acknowledges a Disconnect-Request for a session the table holds open (named by its
// Acct-Session-Id, or without one by its Framed-IP-Address) and refuses any other (Error-Cause
// 503; 402 when the request names no session). Start it with VERIFY_STARTED(radius); it stops
// when it goes.
class CRadiusServer {
public:
    CRadiusServer() = default;
    ~CRadiusServer();

    bool start(QString* error = nullptr);
    void stop();
    // Before start: the server stands in for this accel-ppp agent (a CSnmpdAgent's endpoint
    // and write community): a Disconnect-Request it acknowledges also ends the session on the
    // agent (termBySID) and closes its record (Acct-Terminate-Cause Admin-Reset), as the NAS
    // and its Stop would; when the agent does not answer, the reply is a NAK with Error-Cause
    // 506 and the record stays open.
    void setNasAgent(const QString& endpoint, const QString& community = QStringLiteral("accel")) {
        m_agent = endpoint;
        m_agentCommunity = community;
    }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    quint16 accountingPort() const { return m_basePort ? quint16(m_basePort + 1) : 0; }
    quint16 dynAuthPort() const { return m_basePort ? quint16(m_basePort + 2) : 0; }
    // "127.0.0.1:PORT" of each listener.
    QString accountingServer() const;
    QString dynAuthServer() const;
    // The secret of every request; one signed with another is dropped unanswered.
    QString secret() const { return QStringLiteral("testing123"); }
    QString stateDir() const { return m_state.path(); }
    QString databasePath() const { return m_state.path() + "/radacct.sqlite"; }
    QString logPath() const { return m_state.path() + "/radius.log"; }

    // The server's debug log so far: each request received and each reply sent, with their
    // attributes.
    QString logText() const;
    // The attributes (name -> value, quotes removed) of each request of a type the server
    // received ("Disconnect-Request", "Accounting-Request", ...), in order of arrival, read
    // from the log. A request dropped for a wrong secret is there with no attributes.
    QList<QHash<QString, QString>> received(const QString& packetType) const;

    // Sends an Accounting-Request Start at the record's start (or a Stop at its stop, with the
    // cause given) for each record through testbed/radius, and waits until each is answered
    // (a Stop of a record read back with openRecords() stops it now); false with the reason
    // otherwise (also for a field with a blank or "#" in it, which the seed file cannot carry).
    bool account(const QList<CAcctRecord>& records, QString* error = nullptr) const;
    bool accountStop(const QList<CAcctRecord>& records,
                     const QString& cause = QStringLiteral("User-Request"),
                     QString* error = nullptr) const;

    // The records of the accounting table with no stop time, in the order they were made.
    QList<CAcctRecord> openRecords(QString* error = nullptr) const;
    // Every record of the table, open or closed.
    QList<CAcctRecord> records(QString* error = nullptr) const;
    // The stop time of the latest record of the session; invalid while it is open or when
    // the table has no record of it.
    QDateTime stopTime(const QString& acctSessionId) const;

    static QString script();

private:
    bool send(const QList<CAcctRecord>& records, bool stop, const QStringList& options,
              QString* error) const;
    QList<CAcctRecord> select(const QString& where, QString* error) const;

    QTemporaryDir m_state;
    int m_basePort = 0;
    bool m_running = false;
    QString m_agent, m_agentCommunity;
};
