#pragma once

#include <QMap>
#include <QString>
#include <QTemporaryDir>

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
