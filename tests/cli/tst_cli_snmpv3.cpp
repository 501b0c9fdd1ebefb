// quorvia-cli over SNMPv2c and SNMPv3 (the testbed's snmpd, an accel-ppp unit): view of one unit
// with the options, the passphrases from the environment only, and a refused user or key named
// with its reason and no rows; a group whose units are asked each with its own version and user
// side by side; hangup and sysinfo of an SNMPv3 unit.
#include "CliRunner.h"
#include "Testbed.h"

#include "app/AppPaths.h"

#include <QtTest>

namespace {

// A unit of the groups file with its SNMP lines.
QString unitLines(const QString& alias, const QString& host, const QString& community,
                  const QStringList& snmp = {}) {
    // A unit given no SNMP lines has only its community, which is how the group test writes its
    // SNMPv1 unit. Extra lines must follow the Alias line of the unit they belong to, as the next
    // Alias starts another unit.
    QString text = "Alias=" + alias + "\r\nHost=" + host + "\r\nCommunity=" + community +
                   "\r\nPortmaster=\r\n";
    for (const QString& line : snmp)
        text += line + "\r\n";
    return text;
}

// The level is fixed at authPriv, so both protocols and both passphrases are needed. A unit with a
// lower level, such as noauth in the group test, writes its lines itself.
QStringList v3Lines(const QString& user, const QString& auth, const QString& authPass,
                    const QString& priv, const QString& privPass) {
    return {"Snmpversion=3",
            "Securityname=" + user,
            "Securitylevel=authPriv",
            "Authprotocol=" + auth,
            "Authpassphrase=" + authPass,
            "Privprotocol=" + priv,
            "Privpassphrase=" + privPass};
}

// Starts from the test's own environment so that the program still finds its libraries and paths;
// insert() replaces a passphrase inherited from the shell.
QProcessEnvironment withPassphrases(const QString& auth, const QString& priv) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVIA_AUTH_PASSPHRASE", auth);
    env.insert("QUORVIA_PRIV_PASSPHRASE", priv);
    return env;
}

} // namespace

// One snmpd serves all the tests and each run of the program reads its sessions afresh. What
// differs between cases is the version, user and keys, so a failure points to these and not to the
// data.
class TestCliSnmpV3 : public QObject {
    Q_OBJECT

    CSnmpdAgent m_agent;
    std::unique_ptr<CTestSettings> m_settings;
    // The values are chosen for their conversions: 3725 seconds is 1 h 2 min 5 s, and 5000000000
    // bytes is more than the 4294967295 that 32 bits hold, so a count cut to 32 bits would show up
    // as 705032704.
    const QList<QStringList> kAlice = {{"a1b2c3d4e5f60718", "ppp0", "alice", "10.0.0.5", "pppoe",
                                        "active", "3725", "", "", "5000000000", "1", "42", "1"}};

private Q_SLOTS:
    // If the agent does not start, the failed check here makes QtTest skip the test functions
    // instead of letting each one time out.
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        QString err;
        QVERIFY2(m_agent.start(&err), qPrintable(err));
        QVERIFY(m_agent.writeSessions(kAlice));
    }
    // QtTest calls this before every test function and every data row. It puts back alice alone,
    // so the sessions hangupOverV3() adds or ends do not reach another test.
    void init() { QVERIFY(m_agent.writeSessions(kAlice)); }

    // Stands among the slots but is not run as a test: QtTest takes only slots that return void
    // and have no parameters. The home is the folder that holds the settings file.
    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home",
                           QFileInfo(m_settings->path()).path()} +
               args;
    }
    void cleanupTestCase() { m_agent.stop(); }

    // An empty text in "said" matches whatever standard error holds, so the successful rows do not
    // check it. Exit status 3 is a unit that could not be read, 2 a usage error.
    void view_data() {
        QTest::addColumn<QStringList>("options"); // after "view HOST"
        QTest::addColumn<QString>("authPass");
        QTest::addColumn<QString>("privPass");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said"); // on standard error
        // Names the user but neither level nor protocols. The rows that add nothing to it rely on
        // the defaults and on the passphrases that are set.
        const QStringList priv = {"--snmp-version", "3", "--security-name", "privaes"};
        // The unit answers and its sessions are read, the byte count past 4 GB whole.
        QTest::newRow("v2c") << QStringList{"accel", "--snmp-version", "2c"} << ""
                             << "" << 0 << "";
        QTest::newRow("v3 noAuthNoPriv")
            << QStringList{"--snmp-version", "3", "--security-name", "noauth"} << ""
            << "" << 0 << "";
        // Only the authentication passphrase is set, which gives authNoPriv. The options are also
        // written with "=" here, where the other rows use separate arguments.
        QTest::newRow("v3 authNoPriv, level from the environment")
            << QStringList{"--snmp-version=3", "--security-name=authsha"} << "auth-sha-pass"
            << "" << 0 << "";
        QTest::newRow("v3 authPriv SHA-256 AES-256")
            << QStringList{"--snmp-version",   "3",        "--security-name", "priv256",
                           "--security-level", "authPriv", "--auth-protocol", "SHA-256",
                           "--priv-protocol",  "AES-256"}
            << "auth-256-pass"
            << "priv-256-pass" << 0 << "";
        // No level is given: both passphrases are set, so authPriv follows. The protocol in small
        // letters is accepted too.
        QTest::newRow("v3 authPriv MD5 DES")
            << QStringList{"--snmp-version",  "3",   "--security-name", "privmd5",
                           "--auth-protocol", "md5", "--priv-protocol", "DES"}
            << "auth-md5-pass"
            << "priv-md5-pass" << 0 << "";
        QTest::newRow("wrong authentication key")
            << priv << "auth-wrong-pass"
            << "priv-aes-pass" << 3 << "(SNMPv3 authPriv): authentication failure";
        // Authentication succeeds here, so the message has to tell this case from the wrong
        // authentication key above, though the exit status is the same.
        QTest::newRow("wrong privacy key") << priv << "auth-aes-pass"
                                           << "priv-wrong-pass" << 3 << "wrong privacy passphrase";
        QTest::newRow("unknown user")
            << QStringList{"--snmp-version", "3", "--security-name", "mallory"} << "auth-aes-pass"
            << "priv-aes-pass" << 3 << "unknown user";
        // Usage errors, before anything is asked.
        QTest::newRow("passphrase on the command line")
            << (priv + QStringList{"--auth-passphrase", "auth-aes-pass"}) << ""
            << "" << 2 << "QUORVIA_AUTH_PASSPHRASE";
        // The authentication passphrase is there, so the message must name the variable of the
        // missing one.
        QTest::newRow("authPriv without its passphrase")
            << (priv + QStringList{"--security-level", "authPriv"}) << "auth-aes-pass"
            << "" << 2 << "QUORVIA_PRIV_PASSPHRASE";
        // SNMPv3 asks for at least 8 characters; "short" has 5.
        QTest::newRow("short passphrase") << priv << "short"
                                          << "" << 2 << "8 characters";
        QTest::newRow("v3 with a community") << (QStringList{"accel"} + priv) << ""
                                             << "" << 2 << "Usage:";
        // Without --snmp-version the unit is asked by SNMPv1, which has communities and no users.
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
        // Both variables are removed first, so values set in the shell that runs the tests cannot
        // supply a passphrase to a row meant to lack it. Below, a variable is set only when the
        // row has a value for it.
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
        // Checked before the exit status, so that a failure prints what the program said and not
        // just two numbers.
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

    // Every unit of a group is asked with its own version and user, polled side by side on
    // the same agent: each reads the session; a unit with a wrong key and an SNMPv2c unit that
    // speaks SNMPv1 alone are named with the reason and give no rows.
    void groupOfEveryVersion() {
        // All eight units share this address, so only their aliases and SNMP lines tell them
        // apart. Keys or versions mixed up between polls that run at the same time would change
        // the result.
        const QString ep = m_agent.endpoint();
        QString text =
            "[ZivavUzoz]\r\n[Group]\r\nGroupname=Mixed\r\n" + unitLines("v1", ep, "accel") +
            unitLines("v2c", ep, "accel", {"Snmpversion=2c"}) +
            unitLines("aes", ep, "",
                      v3Lines("privaes", "SHA", "auth-aes-pass", "AES", "priv-aes-pass")) +
            unitLines("aes256", ep, "",
                      v3Lines("priv256", "SHA-256", "auth-256-pass", "AES-256", "priv-256-pass")) +
            unitLines("des", ep, "",
                      v3Lines("privmd5", "MD5", "auth-md5-pass", "DES", "priv-md5-pass")) +
            unitLines("noauth", ep, "",
                      {"Snmpversion=3", "Securityname=noauth", "Securitylevel=noAuthNoPriv"}) +
            unitLines("badkey", ep, "",
                      v3Lines("priv512", "SHA-512", "auth-wrong-pass", "AES", "priv-512-pass")) +
            unitLines("v1only", ep, "v1only", {"Snmpversion=2c"}) + "[EndZivavUzoz]\r\n";
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();

        const CCliResult r = RunCli(cli({"group", "Mixed", "--format", "raw"}));
        QCOMPARE(r.exitCode, 9); // some units of the group gave nothing
        // Gathers alias (field 12, counted from 0) and byte count (field 5) of each row, such as
        // "aes 5000000000". The comparison below also fixes the order: rows come in the order of
        // the groups file, whichever unit answers first.
        QStringList read;
        for (const QString& line : r.out.split('\n'))
            if (line.startsWith("alice\t"))
                read << line.section('\t', 12, 12) + ' ' + line.section('\t', 5, 5);
        // SNMPv1 carries no 64-bit counter: its byte count is not there
        QCOMPARE(read, (QStringList{"v1 N/A", "v2c 5000000000", "aes 5000000000",
                                    "aes256 5000000000", "des 5000000000", "noauth 5000000000"}));
        // The messages name a unit by its alias; the host would not do, as it is the same for all.
        QVERIFY2(r.err.contains("Cannot read badkey (SNMPv3 authPriv): authentication failure"),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("Cannot read v1only (SNMPv2c): it answers SNMPv1 only"),
                 qPrintable(r.err));
        // Standard output is searched for "pass" alone, which covers every passphrase in the
        // groups file.
        QVERIFY(!r.err.contains("auth-wrong-pass") && !r.out.contains("pass"));
    }

    // The hang-up of an SNMPv3-only unit: both of bob's sessions end, each by its own session
    // id; alice stays.
    void hangupOverV3() {
        // Two sessions under one name but with their own interface, address and id, so ending only
        // the first match would leave one behind.
        QVERIFY(m_agent.writeSessions(
            kAlice + QList<QStringList>{{"b0b0000000000001", "ppp1", "bob", "10.0.0.6", "l2tp",
                                         "active", "60", "", "", "10", "1", "10", "1"},
                                        {"b0b0000000000002", "ppp2", "bob", "10.0.0.7", "pppoe",
                                         "active", "70", "", "", "10", "1", "10", "1"}}));
        const CCliResult r = RunCli(
            cli({"hangup", m_agent.endpoint(), "bob", "--snmp-version", "3", "--security-name",
                 "privaes", "--auth-protocol", "SHA", "--priv-protocol", "AES"}),
            withPassphrases("auth-aes-pass", "priv-aes-pass"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QCOMPARE(r.out.count("\tHung up"), 2);
        // Asks the agent itself which sessions are left, so the result does not rest on the "Hung
        // up" lines the program prints.
        QCOMPARE(m_agent.sessionIds(), QStringList{"a1b2c3d4e5f60718"});
        // A group with a single unit's SNMP options is refused before anything is asked.
        const CCliResult g =
            RunCli(cli({"hangup", "--group", "Mixed", "bob", "--snmp-version", "2c"}));
        QCOMPARE(g.exitCode, 2);
        QVERIFY2(g.err.contains("--snmp-version is for a single unit"), qPrintable(g.err));
    }

    // "said" is looked for on standard output when the row expects success and on standard error
    // otherwise.
    void sysinfo_data() {
        QTest::addColumn<QStringList>("options"); // after "sysinfo HOST"
        QTest::addColumn<QString>("authPass");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said"); // the make line, or what standard error says
        const QStringList priv = {"--snmp-version", "3", "--security-name", "privaes"};
        QTest::newRow("v3 names accel-ppp") << priv << "auth-aes-pass" << 0 << "Make:\t7 accel-ppp";
        QTest::newRow("v2c") << QStringList{"accel", "--snmp-version", "2c"} << "" << 0
                             << "Make:\t7 accel-ppp";
        QTest::newRow("wrong key")
            << priv << "auth-wrong-pass" << 3
            << "(SNMPv3 authPriv): authentication failure (wrong authentication passphrase";
        // The community v1only is answered over SNMPv1 alone, so the reason given is the version
        // and not a plain time-out.
        QTest::newRow("v1 only") << QStringList{"v1only", "--snmp-version", "2c"} << "" << 3
                                 << "(SNMPv2c): it answers SNMPv1 only";
    }
    void sysinfo() {
        QFETCH(QStringList, options);
        QFETCH(QString, authPass);
        QFETCH(int, exit);
        QFETCH(QString, said);
        // The privacy passphrase is the right one in every row, so a failure under SNMPv3 comes
        // from the authentication passphrase. It is set for the SNMPv2c rows too, where it must
        // not get in the way.
        const CCliResult r = RunCli(cli(QStringList{"sysinfo", m_agent.endpoint()} + options),
                                    withPassphrases(authPass, "priv-aes-pass"));
        QCOMPARE(r.exitCode, exit);
        QVERIFY2((exit == 0 ? r.out : r.err).contains(said), qPrintable(r.out + r.err));
        if (exit == 0)
            QVERIFY(r.out.contains("System Name:\taccel1"));
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestCliSnmpV3)
#include "tst_cli_snmpv3.moc"
