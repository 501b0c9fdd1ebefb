#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throwaway PostgreSQL cluster of the system's postgresql (initdb and pg_ctl) in a temporary
// directory, listening on a free loopback port, and removed with its files when it goes. When
// the test runs as root, the cluster is made and run as "nobody" (PostgreSQL refuses root).
// Nothing is written durably (fsync off): it lives as long as one test program.
//
// Start it with VERIFY_STARTED (Testbed.h): a cluster that cannot start fails the test with
// the reason.
class CPgCluster {
public:
    CPgCluster();
    ~CPgCluster();
    CPgCluster(const CPgCluster&) = delete;
    CPgCluster& operator=(const CPgCluster&) = delete;

    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return m_running; }

    // Makes an empty database owned by user().
    bool createDatabase(const QString& name, QString* error = nullptr) const;

    // Where and as whom to connect: TCP on the loopback address, with a password.
    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("quorvia"); }
    QString password() const { return QStringLiteral("cluster-secret"); }
    QString dataDir() const { return m_dir.path() + "/data"; }

    // The directory of initdb, pg_ctl and createdb (the newest PostgreSQL installed), or empty.
    static QString binDir();

private:
    bool runTool(const QString& tool, const QStringList& args, int timeoutMs, QString* error) const;

    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_running = false;
    bool m_asNobody = false;
};
