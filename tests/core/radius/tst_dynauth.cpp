// Disconnect-Requests and accounting Stops against the testbed's FreeRADIUS: its
// dynamic-authorization port stands in for a NAS (it acknowledges a session its accounting
// table holds open), its accounting port closes records. The server checks our request
// authenticators and Message-Authenticators itself. The window's hang-up command is run against
// the testbed's accel-ppp agent, whose sessions the accounting table holds.
#include "RadiusServer.h"
#include "Testbed.h"
#include "hangup/HangUpCommand.h"
#include "radius/AccountingStop.h"
#include "radius/DynAuth.h"
#include "radius/GhostCheck.h"

#include <QtTest>

namespace {

CAcctRecord record(const QString& user, const QString& session, const QString& framedIp,
                   int secondsAgo, const QString& port = QStringLiteral("ppp0")) {
    CAcctRecord r;
    r.user = user;
    r.sessionId = session;
    r.nasIp = QStringLiteral("10.0.0.8");
    r.framedIp = framedIp;
    r.port = port;
    r.start = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    return r;
}

} // namespace

class TestDynAuth : public QObject {
    Q_OBJECT
    CRadiusServer m_radius;
    CSnmpdAgent m_agent;

    CRadiusUnit unit(const QString& secret) const {
        CRadiusUnit u;
        u.disconnect = true;
        u.port = m_radius.dynAuthPort();
        u.secret = secret;
        return u;
    }

    // The Acct-Session-Id lines of every Disconnect-Request in the server's log, in order (a
    // request that carried two would show both).
    QStringList disconnectSessionIds() const {
        static const QRegularExpression received(R"(^\((\d+)\) Received (\S+) Id )");
        static const QRegularExpression sessionId(R"re(^\((\d+)\)\s+Acct-Session-Id = "(.*)"$)re");
        QStringList ids;
        QString request;
        for (const QString& line : m_radius.logText().split('\n')) {
            const auto r = received.match(line);
            if (r.hasMatch()) {
                request = r.captured(2) == "Disconnect-Request" ? r.captured(1) : QString();
                continue;
            }
            const auto s = sessionId.match(line);
            if (!request.isEmpty() && s.hasMatch() && s.captured(1) == request)
                ids << s.captured(2);
        }
        return ids;
    }

private Q_SLOTS:
    void initTestCase() {
        VERIFY_STARTED(m_radius);
        QString error;
        QVERIFY2(
            m_radius.account({record("alice", "a11ce0000000001", "10.64.0.11", 600),
                              record("alice", "a11ce0000000002", "10.64.0.12", 300),
                              record("bob", "b0b000000000001", "10.64.0.13", 900),
                              record("ghost", "9005700000000001", "10.64.0.14", 3600),
                              record("ghost2", "9005700000000002", "10.64.0.15", 3600, "17"),
                              record("ghost3", "9005700000000003", "10.64.0.16", 3600, "ppp3")},
                             &error),
            qPrintable(error));
    }
    void cleanupTestCase() {
        m_radius.stop();
        m_agent.stop();
    }

    void disconnect_data() {
        QTest::addColumn<QString>("sessionId");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<quint32>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("open session: ACK") << "b0b000000000001"
                                           << "testing123" << true << 0u << "Hung up";
        QTest::newRow("unknown session: NAK 503")
            << "b0b0000000000ff"
            << "testing123" << false << 503u << "Session Context Not Found (503)";
        QTest::newRow("wrong secret: no reply")
            << "b0b000000000001"
            << "not-the-secret" << false << 0u
            << "No reply from 127.0.0.1: check the secret and that the NAS accepts requests from "
               "this address";
    }
    void disconnect() {
        QFETCH(QString, sessionId);
        QFETCH(QString, secret);
        const CDynAuthSession session{"bob", sessionId, "10.64.0.13", "10.0.0.8"};
        const CRadiusResult result =
            CDynAuth::Disconnect(session, "127.0.0.1:16100", unit(secret), 500, 1);
        QTEST(result.ok, "ok");
        QTEST(result.errorCause, "cause");
        QTEST(result.text, "text");
    }

    // A user with two sessions: the request names the chosen one only, and so does what the
    // server received.
    void onlyTheChosenSessionGoesOut() {
        const int before = int(disconnectSessionIds().size());
        const CDynAuthSession session{"alice", "a11ce0000000002", "10.64.0.12", "10.0.0.8"};
        const CRadiusResult result =
            CDynAuth::Disconnect(session, "127.0.0.1", unit("testing123"), 2000, 1);
        QVERIFY2(result.ok, qPrintable(result.text));
        QCOMPARE(disconnectSessionIds().mid(before), QStringList{"a11ce0000000002"});
        const QList<QHash<QString, QString>> received = m_radius.received("Disconnect-Request");
        QVERIFY(!received.isEmpty());
        QCOMPARE(received.last().value("User-Name"), QString("alice"));
        QCOMPARE(received.last().value("Framed-IP-Address"), QString("10.64.0.12"));
        QCOMPARE(received.last().value("NAS-IP-Address"), QString("10.0.0.8"));
        QVERIFY(received.last().contains("Message-Authenticator"));
    }

    // A ghost's Stop closes its record, and only that one: the server finds the record by a key
    // of the Start's attributes (its port among them, a NAS-Port-Id or a NAS-Port), so the Stop
    // names the port from the record as the Start did; one that did not would leave the
    // record open and add a closed one of its own.
    void accountingStopClosesTheRecord_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("framedIp");
        QTest::addColumn<QString>("port");
        QTest::newRow("NAS-Port-Id") << "9005700000000001"
                                     << "ghost"
                                     << "10.64.0.14"
                                     << "ppp0";
        QTest::newRow("NAS-Port") << "9005700000000002"
                                  << "ghost2"
                                  << "10.64.0.15"
                                  << "17";
    }
    void accountingStopClosesTheRecord() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        QFETCH(QString, framedIp);
        QFETCH(QString, port);
        QVERIFY(!m_radius.stopTime(session).isValid());
        const qsizetype records = m_radius.records().size();
        CAcctStop stop;
        stop.acctSessionId = session;
        stop.user = user;
        stop.nasIp = "10.0.0.8";
        stop.framedIp = framedIp;
        stop.nasPortId = port;
        const CRadiusResult result = SendAccountingStop(
            stop, QString("127.0.0.1:%1").arg(m_radius.accountingPort()), "testing123", 2000, 1);
        QVERIFY2(result.ok, qPrintable(result.text));
        QCOMPARE(result.text, QString("Closed"));
        QCOMPARE(m_radius.records().size(), records);
        for (const CAcctRecord& r : m_radius.openRecords())
            QVERIFY(r.sessionId != session);
        const QDateTime stopped = m_radius.stopTime(session);
        QVERIFY(stopped.isValid());
        QVERIFY(qAbs(stopped.secsTo(QDateTime::currentDateTimeUtc())) < 120);
        QVERIFY(!m_radius.stopTime("a11ce0000000001").isValid());
        const QList<QHash<QString, QString>> sent = m_radius.received("Accounting-Request");
        QCOMPARE(sent.last().value("Acct-Status-Type"), QString("Stop"));
        QCOMPARE(sent.last().value("Acct-Terminate-Cause"), QString("Lost-Service"));
    }

    // Closing a ghost reads its record back: a Stop that the server answers but that misses the
    // record (here, named by another port than its Start's) is no close.
    void closingAGhostReadsItsRecordBack() {
        const CTestSettings
            settings; // the administrator log goes to a program directory of its own
        qint64 id = 0;
        for (const CAcctRecord& r : m_radius.openRecords())
            if (r.sessionId == "9005700000000003")
                id = r.id;
        QVERIFY(id > 0);
        CAccountingConfig config;
        config.database = m_radius.databasePath();
        config.server = QString("127.0.0.1:%1").arg(m_radius.accountingPort());
        config.secret = "testing123";
        CGhost ghost;
        ghost.unit = "bras1";
        ghost.user = "ghost3";
        ghost.sessionId = "9005700000000003";
        ghost.nasIp = "10.0.0.8";
        ghost.ip = "10.64.0.16";
        ghost.port = "ppp9";
        ghost.recordId = id;
        QList<CGhostClose> results = CloseGhosts({ghost}, config);
        QCOMPARE(results.size(), 1);
        QVERIFY(!results.at(0).closed);
        QVERIFY2(results.at(0).text.contains("still open"), qPrintable(results.at(0).text));
        ghost.port = "ppp3";
        results = CloseGhosts({ghost}, config);
        QVERIFY2(results.at(0).closed, qPrintable(results.at(0).text));
        QVERIFY(!m_radius.stopTime("9005700000000003").isNull());
        for (const CAcctRecord& r : m_radius.openRecords())
            QVERIFY(r.sessionId != "9005700000000003");
    }

    // The window's Hangup on a unit set to Disconnect-Request: a session the NAS knows is
    // hung up as any other ("<Click!>"), one it does not know is told with the cause in
    // words, as a refused hang-up is, and the command goes on with the next row.
    void windowCommand() {
        VERIFY_STARTED(m_agent);
        QVERIFY(m_agent.writeSessions({{"a11ce0000000001", "ppp0", "alice", "10.64.0.11", "pppoe",
                                        "active", "60", "", "", "1", "1", "1", "1"},
                                       {"a11ce00000000ff", "ppp1", "alice", "10.64.0.99", "pppoe",
                                        "active", "60", "", "", "1", "1", "1", "1"}}));
        CHangUpCommand cmd;
        cmd.headers = {"Username", "Session #", "IP Address"};
        cmd.rows = {{0, {"alice", "a11ce00000000ff", "010.064.000.099"}},
                    {1, {"alice", "a11ce0000000001", "010.064.000.011"}}};
        cmd.host = m_agent.endpoint();
        cmd.community = m_agent.community();
        cmd.snmp = CSnmpCredentials::Community("", CSnmpCredentials::Version::V2c);
        cmd.radius = unit("testing123");
        cmd.radius.nasIp = "10.0.0.8";
        QStringList told, said;
        cmd.message = [&](const QString& text, int) { told << text; };
        cmd.status = [&](const QString& text) { said << text; };
        const qsizetype before = m_radius.received("Disconnect-Request").size();
        QCOMPARE(cmd.Run(), QList<int>{1});
        QCOMPARE(told, QStringList{"Session Context Not Found (503)"});
        QCOMPARE(said, QStringList{"<Click!>"});
        const QList<QHash<QString, QString>> sent =
            m_radius.received("Disconnect-Request").mid(before);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).value("Framed-IP-Address"), QString("10.64.0.99"));
        QCOMPARE(sent.at(1).value("Acct-Session-Id"), QString("a11ce0000000001"));
        QCOMPARE(sent.at(1).value("NAS-IP-Address"), QString("10.0.0.8"));
        // The agent's own hang-up was not used.
        QCOMPARE(m_agent.sessionIds(), (QStringList{"a11ce0000000001", "a11ce00000000ff"}));
    }

    void accountingStopWithoutAnAnswer_data() {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong secret") << "ACCOUNTING"
                                      << "guess"
                                      << "No reply from 127.0.0.1: check the secret and that the "
                                         "server accepts requests from this address";
        QTest::newRow("no server set") << ""
                                       << "testing123"
                                       << "No accounting server is set";
        QTest::newRow("bad port") << "127.0.0.1:x"
                                  << "testing123"
                                  << "Not a server address: \"127.0.0.1:x\"";
    }
    void accountingStopWithoutAnAnswer() {
        QFETCH(QString, server);
        QFETCH(QString, secret);
        if (server == "ACCOUNTING")
            server = QString("127.0.0.1:%1").arg(m_radius.accountingPort());
        CAcctStop stop;
        stop.acctSessionId = "a11ce0000000001";
        stop.user = "alice";
        stop.nasIp = "10.0.0.8";
        const CRadiusResult result = SendAccountingStop(stop, server, secret, 300, 1);
        QVERIFY(!result.ok);
        QTEST(result.text, "text");
        QVERIFY(!m_radius.stopTime("a11ce0000000001").isValid());
    }
};

QTEST_GUILESS_MAIN(TestDynAuth)
#include "tst_dynauth.moc"
