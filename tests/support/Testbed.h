#pragma once

#include "snmp/SnmpCredentials.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

// Starts a peer of the test (a CTestbed or a CSnmpdAgent, a member started in initTestCase or a
// local of one test function) and fails the test function with the reason when it does not come
// up. Each peer stops when it goes, or earlier by its stop() (in cleanupTestCase, so that a
// suite's peers are gone before its last line is written).
#define VERIFY_STARTED(peer)                                                                       \
    do {                                                                                           \
        QString startError_;                                                                       \
        QVERIFY2((peer).start(&startError_), qPrintable(startError_));                             \
    } while (false)

// The simulated network of the test suite: starts the testbed's SNMP agents on free loopback
// ports in a state directory of its own, and stops them again.
class CTestbed {
public:
    CTestbed();
    ~CTestbed();

    // Starts the network; false with a reason when it did not come up.
    bool start(QString* error = nullptr);
    void stop();

    // "127.0.0.1:PORT" of a unit (ascend, portmaster, patton, versanet, cisco, threecom,
    // unknown), and its read-write community; for "portmaster-console", the PortMaster's
    // telnet console (TCP) and the password of its "!root".
    QString endpoint(const QString& unit) const { return m_endpoints.value(unit); }
    QString community(const QString& unit) const { return m_communities.value(unit); }
    QString stateDir() const { return m_state.path(); }

    static QString script();

private:
    QTemporaryDir m_state;
    int m_basePort = 0;
    bool m_running = false;
    QMap<QString, QString> m_endpoints;
    QMap<QString, QString> m_communities;
};

// Points the settings store at a fresh file of its own and makes SNMP waits short.
// The paths in force before are restored when it goes.
class CTestSettings {
public:
    explicit CTestSettings(int timeoutMs = 300, int retries = 1);
    ~CTestSettings();
    QString path() const;

private:
    QTemporaryDir m_dir;
    QString m_previousSettings, m_previousHome;
};

// A real agent: the testbed's snmpd on a free loopback port, serving accel-ppp's session table
// from a file the test writes, over SNMPv2c (communities "accel", read-write, and "accel-ro")
// and SNMPv3 (a user of each security level).
class CSnmpdAgent {
public:
    CSnmpdAgent() = default;
    ~CSnmpdAgent();

    bool start(QString* error = nullptr);
    void stop();

    QString endpoint() const { return m_endpoint; }
    QString community() const { return QStringLiteral("accel"); }
    QString stateDir() const { return m_state.path(); }
    QString sessionsFile() const { return m_state.path() + "/sessions.tsv"; }
    // Replaces the sessions the agent serves (one list of 13 cells a session, in the columns'
    // order: sid ifname username ip type state uptime calling called rxbytes rxpkts txbytes
    // txpkts); they are served from the next request on.
    bool writeSessions(const QList<QStringList>& sessions) const;
    // The session ids the data file still holds, in file order.
    QStringList sessionIds() const;
    // The SNMPv3 users: noauth, authsha, privaes, priv256, priv512, privmd5.
    QStringList users() const { return m_users.keys(); }
    CSnmpCredentials user(const QString& name) const { return m_users.value(name); }

    static QString script();

private:
    QTemporaryDir m_state;
    bool m_running = false;
    QString m_endpoint;
    QMap<QString, CSnmpCredentials> m_users;
};
