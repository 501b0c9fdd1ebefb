// quorvia-cli hangup by Disconnect-Request: an accel-ppp unit (the testbed's snmpd) whose
// sessions FreeRADIUS holds open in its accounting table, FreeRADIUS's dynamic-authorization
// port standing in for the unit's. A unit of the groups file set to hang up this way, and a
// single HOST with the command's options.
#include "CliRunner.h"
#include "RadiusServer.h"
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QtTest>

namespace {

// One address for all the places that must agree: the accounting records, the group's Nasip line,
// the --nas-ip option and the NAS-IP-Address expected in each request.
const QString kNasIp = QStringLiteral("10.0.0.8");

// An accounting record with a start ten minutes back, in UTC, and no stop set, so the session
// counts as still open.
CAcctRecord open(const QString& user, const QString& session, const QString& ip) {
    CAcctRecord r;
    r.user = user;
    r.sessionId = session;
    r.nasIp = kNasIp;
    r.framedIp = ip;
    r.start = QDateTime::currentDateTimeUtc().addSecs(-600);
    return r;
}

// One row of the agent's session table. The interface is ppp0 for every session, which is why each
// expected output line carries ppp0 whatever the user.
QStringList session(const QString& sid, const QString& user, const QString& ip) {
    return {sid, "ppp0", user, ip, "pppoe", "active", "600", "", "", "1", "1", "1", "1"};
}

// Copies the test's own environment and adds to it, so the child process keeps the rest of its
// variables; an inherited value of the secret is replaced.
QProcessEnvironment withSecret(const QString& secret) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVIA_DYNAUTH_SECRET", secret);
    return env;
}

} // namespace

// Two servers stand behind each run: the agent supplies the session table the command looks users
// up in, and the RADIUS server answers the Disconnect-Requests and keeps a list of them.
// initTestCase starts both and writes the groups file before any test runs. The tests share that
// state, so a test counts the requests already received before its run and looks only at those
// added since.
class TestCliDynAuth : public QObject {
    Q_OBJECT
    CSnmpdAgent m_agent;
    CRadiusServer m_radius;
    // Made in initTestCase; cli() dereferences it, so it can't be called earlier.
    std::unique_ptr<CTestSettings> m_settings;
    // alice has two sessions, of which accounting knows one; bob one, known.
    const QList<QStringList> kSessions = {session("a11ce00000000001", "alice", "10.64.0.11"),
                                          session("a11ce00000000002", "alice", "10.64.0.12"),
                                          session("b0b0000000000001", "bob", "10.64.0.13")};

    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }
    // The Disconnect-Requests the server got since it had count of them.
    QList<QHash<QString, QString>> requestsAfter(qsizetype count) const {
        // With 2 requests counted before and 3 now, mid(2) gives the one new request; with nothing
        // new it gives an empty list.
        return m_radius.received("Disconnect-Request").mid(count);
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        // One short wait for a NAS that does not answer.
        Store(Setting::AcctTimeout, 500);
        // Without retries an unanswered request goes out once, which the "wrong secret" row relies
        // on when it expects 1 request.
        Store(Setting::AcctRetries, 0);
        VERIFY_STARTED(m_agent);
        VERIFY_STARTED(m_radius);
        QVERIFY(m_agent.writeSessions(kSessions));
        QString error;
        // Alice's session ending in 2 is left out on purpose: the agent lists it but accounting
        // doesn't, so its request is refused with 503.
        QVERIFY2(m_radius.account({open("alice", "a11ce00000000001", "10.64.0.11"),
                                   open("bob", "b0b0000000000001", "10.64.0.13")},
                                  &error),
                 qPrintable(error));
        QFile cfg(ConfigFilePath());
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // Written after both servers have started, as the endpoint and the port are asked of them.
        // The secret goes into the file here, so the group test passes none in the environment.
        cfg.write(QString("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=bras1\r\nHost=%1\r\n"
                          "Community=accel\r\nPortmaster=\r\nSnmpversion=2c\r\nNasip=%2\r\n"
                          "Hangupmethod=rfc5176\r\nDynauthport=%3\r\nDynauthsecret=%4\r\n"
                          "[EndZivavUzoz]\r\n")
                      .arg(m_agent.endpoint(), kNasIp)
                      .arg(m_radius.dynAuthPort())
                      .arg(m_radius.secret())
                      .toUtf8());
    }
    void cleanupTestCase() {
        m_radius.stop();
        m_agent.stop();
    }

    // Each of alice's sessions goes out on its own request, named by its session id and
    // address, with the unit's NAS-IP-Address: the one accounting knows is acknowledged, the
    // other refused with the cause in words. The unit's own SNMP hang-up is not used: its
    // table still holds both.
    void groupUnitHungUpByDisconnectRequest() {
        const qsizetype before = m_radius.received("Disconnect-Request").size();
        const CCliResult r = RunCli(cli({"hangup", "--group", "G", "alice"}));
        // One refused session of two is enough for exit status 1, though the other was hung up.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString("bras1\talice\ta11ce00000000001\tppp0\tHung up\n"
                                "bras1\talice\ta11ce00000000002\tppp0\tHang-up Error\n"));
        QCOMPARE(r.err, QString("quorvia-cli hangup: alice: Session Context Not Found (503)\n"));

        const QList<QHash<QString, QString>> sent = requestsAfter(before);
        // A wrong count ends the test here, before at(0) and at(1) could reach past the end of the
        // list.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value("Acct-Session-Id"), QString("a11ce00000000001"));
        QCOMPARE(sent.at(0).value("Framed-IP-Address"), QString("10.64.0.11"));
        QCOMPARE(sent.at(1).value("Acct-Session-Id"), QString("a11ce00000000002"));
        QCOMPARE(sent.at(1).value("Framed-IP-Address"), QString("10.64.0.12"));
        for (const auto& request : sent) {
            QCOMPARE(request.value("User-Name"), QString("alice"));
            QCOMPARE(request.value("NAS-IP-Address"), kNasIp);
        }
        // Even the acknowledged session is still listed, because the request goes to the RADIUS
        // server and leaves the agent's table alone. Later rows can therefore hang up bob more
        // than once.
        QCOMPARE(m_agent.sessionIds(),
                 (QStringList{"a11ce00000000001", "a11ce00000000002", "b0b0000000000001"}));
    }

    // A single HOST: the port and attributes from the options, the secret from the
    // environment only.
    void singleHost_data() {
        // The "requests" column tells failures apart: 1 means the request reached the server, 0
        // that the command stopped before sending. Exit status 2 goes with options that are
        // refused outright and leave the output empty; status 1 goes with a session that was found
        // but not hung up.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<int>("requests");
        const QString hungUp = "bob\tb0b0000000000001\tppp0\tHung up\n";
        const QString failed = "bob\tb0b0000000000001\tppp0\tHang-up Error\n";
        QTest::newRow("acknowledged")
            << QStringList{"--nas-ip", kNasIp} << "testing123" << 0 << hungUp << "" << 1;
        QTest::newRow("session id alone") << QStringList{"--dynauth-attributes", "Acct-Session-Id"}
                                          << "testing123" << 0 << hungUp << "" << 1;
        // The request arrives and is counted, but no reply comes back, so the command can only
        // report the silence and its likely causes.
        QTest::newRow("wrong secret") << QStringList{} << "guess" << 1 << failed
                                      << "quorvia-cli hangup: bob: No reply from 127.0.0.1: check "
                                         "the secret and that the NAS accepts requests from this "
                                         "address\n"
                                      << 1;
        // The options are valid here, so the session is looked up and reported as failed with
        // status 1, not 2. The NAS address doesn't help, since it is the same for all sessions of
        // the unit.
        QTest::newRow("user name alone: not sent")
            << QStringList{"--dynauth-attributes", "User-Name,NAS-IP-Address"} << "testing123" << 1
            << failed
            << "quorvia-cli hangup: bob: Disconnect-Request not sent: nothing but the user name "
               "would name the session (send its Acct-Session-Id or Framed-IP-Address)\n"
            << 0;
        // One name outside the four accepted ones refuses the whole list, even with a valid
        // Acct-Session-Id beside it.
        QTest::newRow("unknown attribute")
            << QStringList{"--dynauth-attributes", "Acct-Session-Id,Calling-Station-Id"}
            << "testing123" << 2 << ""
            << "quorvia-cli hangup: --dynauth-attributes takes comma-separated names of: "
               "User-Name,Acct-Session-Id,Framed-IP-Address,NAS-IP-Address\n"
            << 0;
        // An alias from the groups file is not looked up for this option; it has to be an address.
        QTest::newRow("NAS-IP not an address")
            << QStringList{"--nas-ip", "bras1"} << "testing123" << 2 << ""
            << "quorvia-cli hangup: --nas-ip bras1 is no IPv4 address\n"
            << 0;
    }
    void singleHost() {
        QFETCH(QStringList, options);
        QFETCH(QString, secret);
        // Taken anew for each row, since the requests of earlier rows stay in the server's list.
        const qsizetype before = m_radius.received("Disconnect-Request").size();
        const CCliResult r = RunCli(
            cli(QStringList{"hangup", m_agent.endpoint(), "accel", "bob", "--snmp-version", "2c",
                            "--dynauth-port", QString::number(m_radius.dynAuthPort())} +
                options),
            withSecret(secret));
        QTEST(r.exitCode, "exit");
        QTEST(r.out, "out");
        QTEST(r.err, "err");
        // The cast matches the column's int; QTEST needs both sides to be of the same type, and
        // size() returns qsizetype.
        QTEST(int(requestsAfter(before).size()), "requests");
    }

    void groupUnitsTakeTheGroupsFile() {
        // The group and bob are both valid, so the status 2 comes from the option alone.
        const CCliResult r =
            RunCli(cli({"hangup", "--group", "G", "bob", "--dynauth-port", "3799"}));
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QString("quorvia-cli hangup: --dynauth-port, --dynauth-attributes and "
                                "--nas-ip are for a single HOST; group units take theirs from "
                                "the groups file\n"));
    }
};

QTEST_GUILESS_MAIN(TestCliDynAuth)
#include "tst_cli_dynauth.moc"
