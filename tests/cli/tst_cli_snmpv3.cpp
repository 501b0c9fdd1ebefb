// quorvia-cli view of one SNMPv2c or SNMPv3 unit (the testbed's snmpd, an accel-ppp unit): the
// options, the passphrases from the environment only, and a refused user or key named with its
// reason and no rows.
#include "CliRunner.h"
#include "Testbed.h"

#include <QtTest>

class TestCliSnmpV3 : public QObject {
    Q_OBJECT

    CSnmpdAgent m_agent;
    std::unique_ptr<CTestSettings> m_settings;

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        QString err;
        QVERIFY2(m_agent.start(&err), qPrintable(err));
        QVERIFY(m_agent.writeSessions({{"a1b2c3d4e5f60718", "ppp0", "alice", "10.0.0.5", "pppoe",
                                        "active", "3725", "", "", "5000000000", "1", "42", "1"}}));
    }
    void cleanupTestCase() { m_agent.stop(); }

    void view_data() {
        QTest::addColumn<QStringList>("options"); // after "view HOST"
        QTest::addColumn<QString>("authPass");
        QTest::addColumn<QString>("privPass");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said"); // on standard error
        const QStringList priv = {"--snmp-version", "3", "--security-name", "privaes"};
        // The unit answers and its sessions are read, the byte count past 4 GB whole.
        QTest::newRow("v2c") << QStringList{"accel", "--snmp-version", "2c"} << ""
                             << "" << 0 << "";
        QTest::newRow("v3 noAuthNoPriv")
            << QStringList{"--snmp-version", "3", "--security-name", "noauth"} << ""
            << "" << 0 << "";
        QTest::newRow("v3 authNoPriv, level from the environment")
            << QStringList{"--snmp-version=3", "--security-name=authsha"} << "auth-sha-pass"
            << "" << 0 << "";
        QTest::newRow("v3 authPriv SHA-256 AES-256")
            << QStringList{"--snmp-version",   "3",        "--security-name", "priv256",
                           "--security-level", "authPriv", "--auth-protocol", "SHA-256",
                           "--priv-protocol",  "AES-256"}
            << "auth-256-pass"
            << "priv-256-pass" << 0 << "";
        QTest::newRow("v3 authPriv MD5 DES")
            << QStringList{"--snmp-version",  "3",   "--security-name", "privmd5",
                           "--auth-protocol", "md5", "--priv-protocol", "DES"}
            << "auth-md5-pass"
            << "priv-md5-pass" << 0 << "";
        QTest::newRow("wrong authentication key")
            << priv << "auth-wrong-pass"
            << "priv-aes-pass" << 3 << "(SNMPv3 authPriv): authentication failure";
        QTest::newRow("wrong privacy key") << priv << "auth-aes-pass"
                                           << "priv-wrong-pass" << 3 << "wrong privacy passphrase";
        QTest::newRow("unknown user")
            << QStringList{"--snmp-version", "3", "--security-name", "mallory"} << "auth-aes-pass"
            << "priv-aes-pass" << 3 << "unknown user";
        // Usage errors, before anything is asked.
        QTest::newRow("passphrase on the command line")
            << (priv + QStringList{"--auth-passphrase", "auth-aes-pass"}) << ""
            << "" << 2 << "QUORVIA_AUTH_PASSPHRASE";
        QTest::newRow("authPriv without its passphrase")
            << (priv + QStringList{"--security-level", "authPriv"}) << "auth-aes-pass"
            << "" << 2 << "QUORVIA_PRIV_PASSPHRASE";
        QTest::newRow("short passphrase") << priv << "short"
                                          << "" << 2 << "8 characters";
        QTest::newRow("v3 with a community") << (QStringList{"accel"} + priv) << ""
                                             << "" << 2 << "Usage:";
        QTest::newRow("a user for SNMPv1")
            << QStringList{"accel", "--security-name", "privaes"} << ""
            << "" << 2 << "--security-name needs --snmp-version 3";
        QTest::newRow("unknown protocol")
            << (priv + QStringList{"--auth-protocol", "SHA-999"}) << "auth-aes-pass"
            << "" << 2 << "--auth-protocol takes";
    }
    void view() {
        QFETCH(QStringList, options);
        QFETCH(QString, authPass);
        QFETCH(QString, privPass);
        QFETCH(int, exit);
        QFETCH(QString, said);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QUORVIA_AUTH_PASSPHRASE");
        env.remove("QUORVIA_PRIV_PASSPHRASE");
        if (!authPass.isEmpty())
            env.insert("QUORVIA_AUTH_PASSPHRASE", authPass);
        if (!privPass.isEmpty())
            env.insert("QUORVIA_PRIV_PASSPHRASE", privPass);
        const CCliResult r =
            RunCli(QStringList{"--settings", m_settings->path(), "view", m_agent.endpoint()} +
                       options + QStringList{"--format", "raw"},
                   env);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QCOMPARE(r.exitCode, exit);
        if (exit == 0)
            QVERIFY2(r.out.contains("alice\t00:01:02:05\tN/A\tN/A\tN/A\t5000000000\t42\tN/A\tppp0\t"
                                    "010.000.000.005\ta1b2c3d4e5f60718\tPPPoE\t"),
                     qPrintable(r.out + r.err));
        else
            QVERIFY(!r.out.contains("alice"));
        // A passphrase is never repeated, in any output.
        for (const QString& pass : {authPass, privPass})
            if (pass.size() >= 8)
                QVERIFY(!r.err.contains(pass) && !r.out.contains(pass));
    }
};

QTEST_GUILESS_MAIN(TestCliSnmpV3)
#include "tst_cli_snmpv3.moc"
