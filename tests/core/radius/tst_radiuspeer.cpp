// The RADIUS peer the accounting and hang-up tests stand on: seeded sessions are open records
// with the start time they were given, a Stop closes its record whatever else it carries, and
// the dynamic-authorization port answers for exactly the open sessions (and, standing in for
// the accel-ppp agent, ends them there). Asked with radclient, a client of its own.
#include "RadiusServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestRadiusPeer : public QObject {
    Q_OBJECT
    CRadiusServer m_radius;
    QDateTime m_now;

    CAcctRecord record(const QString& user, const QString& session, const QString& nasIp,
                       const QString& framedIp, const QString& port, int secondsAgo) const {
        CAcctRecord r;
        r.user = user;
        r.sessionId = session;
        r.nasIp = nasIp;
        r.framedIp = framedIp;
        r.port = port;
        r.start = m_now.addSecs(-secondsAgo);
        return r;
    }
    // The record as a Stop sends it, ending now.
    CAcctRecord stopped(CAcctRecord r) const {
        r.stop = m_now;
        return r;
    }

    // Sends one Disconnect-Request with radclient; the reply's type and Error-Cause, or an
    // empty type when nothing came back within a second (or the seconds given).
    void disconnect(const CRadiusServer& radius, const QStringList& attributes,
                    const QString& secret, QString* reply, QString* errorCause, int waitSecs = 1) {
        QProcess p;
        // -d: no dictionary of the host's beyond the shipped ones; -x: print the reply.
        p.start("radclient", {"-x", "-d", radius.stateDir(), "-t", QString::number(waitSecs), "-r",
                              "1", radius.dynAuthServer(), "disconnect", secret});
        p.write((attributes + QStringList{"Message-Authenticator = 0x00"}).join('\n').toUtf8() +
                '\n');
        p.closeWriteChannel();
        QVERIFY2(p.waitForFinished(20000), "radclient did not end");
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression replyLine(R"(Received (\S+) Id )");
        static const QRegularExpression causeLine(R"(Error-Cause = (\S+))");
        *reply = replyLine.match(out).captured(1);
        *errorCause = causeLine.match(out).captured(1);
    }

private Q_SLOTS:
    void initTestCase() {
        m_now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
        VERIFY_STARTED(m_radius);
        QString error;
        QVERIFY2(m_radius.account(
                     {record("alice", "5f1a0c3e9b2d4701", "10.0.0.8", "10.64.0.11", "ppp0", 600),
                      record("bob", "5f1a0c3e9b2d4702", "10.0.0.8", "", "17", 30),
                      record("carol", "sess-3", "10.0.0.9", "10.64.0.7", "7", 7200),
                      record("dave", "sess-closed", "10.0.0.9", "10.64.0.9", "", 60)},
                     &error),
                 qPrintable(error));
        QVERIFY2(
            m_radius.accountStop({stopped(record("dave", "sess-closed", "10.0.0.9", "", "", 60))},
                                 "User-Request", &error),
            qPrintable(error));
    }
    void cleanupTestCase() { m_radius.stop(); }

    void seededSessionsAreOpenRecords() {
        QString error;
        const QList<CAcctRecord> open = m_radius.openRecords(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(open.size(), 3);
        QCOMPARE(open.at(0).user, QString("alice"));
        QCOMPARE(open.at(0).sessionId, QString("5f1a0c3e9b2d4701"));
        QCOMPARE(open.at(0).nasIp, QString("10.0.0.8"));
        QCOMPARE(open.at(0).framedIp, QString("10.64.0.11"));
        QCOMPARE(open.at(0).port, QString("ppp0"));
        QCOMPARE(open.at(1).port, QString("17"));
        QCOMPARE(open.at(2).sessionId, QString("sess-3"));
        QCOMPARE(open.at(2).framedIp, QString("10.64.0.7"));
        // The start is the Event-Timestamp sent, not the time the server got the request.
        QCOMPARE(open.at(0).start, m_now.addSecs(-600));
        QCOMPARE(open.at(1).start, m_now.addSecs(-30));
        QCOMPARE(open.at(2).start, m_now.addSecs(-7200));
        QVERIFY(m_radius.stopTime("sess-closed").isValid());
    }

    // The server keys a record as FreeRADIUS's own policy does (user, session id, NAS address
    // and port): a Stop that names the session as its Start did (the program's does, from the
    // record) closes the record the Start made, and adds none of its own.
    void stopClosesItsRecord() {
        const int before = m_radius.records().size();
        QString error;
        QVERIFY2(m_radius.accountStop(
                     {stopped(record("carol", "sess-3", "10.0.0.9", "10.64.0.7", "7", 7200))},
                     "Lost-Service", &error),
                 qPrintable(error));
        QCOMPARE(m_radius.stopTime("sess-3"), m_now);
        QCOMPARE(m_radius.records().size(), before);
        for (const CAcctRecord& r : m_radius.openRecords())
            QVERIFY(r.sessionId != "sess-3");
    }

    void dynAuth_data() {
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("errorCause");
        const QString nas = "NAS-IP-Address = 10.0.0.8";
        QTest::newRow("open session")
            << QStringList{"Acct-Session-Id = \"5f1a0c3e9b2d4702\"", "User-Name = \"bob\"", nas}
            << "testing123"
            << "Disconnect-ACK"
            << "";
        QTest::newRow("closed session")
            << QStringList{"Acct-Session-Id = \"sess-closed\"", nas} << "testing123"
            << "Disconnect-NAK"
            << "Session-Context-Not-Found";
        QTest::newRow("unknown session")
            << QStringList{"Acct-Session-Id = \"nosuch\"", nas} << "testing123"
            << "Disconnect-NAK"
            << "Session-Context-Not-Found";
        // Without an Acct-Session-Id, the Framed-IP-Address names the session.
        QTest::newRow("open session's address")
            << QStringList{"Framed-IP-Address = 10.64.0.11", nas} << "testing123"
            << "Disconnect-ACK"
            << "";
        QTest::newRow("closed session's address")
            << QStringList{"Framed-IP-Address = 10.64.0.9", nas} << "testing123"
            << "Disconnect-NAK"
            << "Session-Context-Not-Found";
        QTest::newRow("no session named") << QStringList{"User-Name = \"bob\"", nas} << "testing123"
                                          << "Disconnect-NAK"
                                          << "Missing-Attribute";
        QTest::newRow("wrong secret")
            << QStringList{"Acct-Session-Id = \"5f1a0c3e9b2d4702\"", nas} << "wrong-secret"
            << ""
            << "";
    }
    void dynAuth() {
        QFETCH(QStringList, attributes);
        QFETCH(QString, secret);
        QFETCH(QString, reply);
        QFETCH(QString, errorCause);
        const int before = m_radius.received("Disconnect-Request").size();
        QString gotReply, gotCause;
        disconnect(m_radius, attributes, secret, &gotReply, &gotCause);
        QCOMPARE(gotReply, reply);
        QCOMPARE(gotCause, errorCause);
        // What the request carried, as the tests of the program's requests read it.
        const auto received = m_radius.received("Disconnect-Request");
        QCOMPARE(received.size(), before + 1);
        if (reply.isEmpty())
            QVERIFY(received.last().isEmpty());
        else
            QCOMPARE(received.last().value("NAS-IP-Address"), QString("10.0.0.8"));
        const QString session = attributes.first().startsWith("Acct-Session-Id")
                                    ? attributes.first().section('"', 1, 1)
                                    : QString();
        if (!reply.isEmpty())
            QCOMPARE(received.last().value("Acct-Session-Id"), session);
    }

    // Standing in for the accel-ppp agent, the server ends the session there (named by its
    // session id or its address) and closes its record; with the agent gone, it refuses and the
    // record stays open.
    void disconnectEndsSessionOnAgent() {
        CSnmpdAgent agent;
        VERIFY_STARTED(agent);
        const auto session = [](const QString& sid, const QString& user, const QString& ip) {
            return QStringList{sid,   "ppp0", user, ip,  "pppoe", "active", "60",
                               "mac", "bras", "1",  "1", "1",     "1"};
        };
        QVERIFY(agent.writeSessions({session("5f1a0c3e9b2d4711", "erin", "10.64.0.11"),
                                     session("5f1a0c3e9b2d4712", "frank", "10.64.0.12"),
                                     session("5f1a0c3e9b2d4713", "gina", "10.64.0.13")}));
        CRadiusServer radius;
        radius.setNasAgent(agent.endpoint(), agent.community());
        VERIFY_STARTED(radius);
        QString error;
        QVERIFY2(radius.account(
                     {record("erin", "5f1a0c3e9b2d4711", "10.0.0.8", "10.64.0.11", "ppp0", 60),
                      record("frank", "5f1a0c3e9b2d4712", "10.0.0.8", "10.64.0.12", "ppp1", 60),
                      record("gina", "5f1a0c3e9b2d4713", "10.0.0.8", "10.64.0.13", "ppp2", 60)},
                     &error),
                 qPrintable(error));

        QString reply, cause;
        disconnect(radius, {"Acct-Session-Id = \"5f1a0c3e9b2d4711\""}, "testing123", &reply,
                   &cause);
        QCOMPARE(reply, QString("Disconnect-ACK"));
        disconnect(radius, {"Framed-IP-Address = 10.64.0.12"}, "testing123", &reply, &cause);
        QCOMPARE(reply, QString("Disconnect-ACK"));
        QCOMPARE(agent.sessionIds(), QStringList{"5f1a0c3e9b2d4713"});
        QVERIFY(radius.stopTime("5f1a0c3e9b2d4711").isValid());
        QVERIFY(radius.stopTime("5f1a0c3e9b2d4712").isValid());

        agent.stop();
        // The server asks the agent once and waits a second for it.
        disconnect(radius, {"Acct-Session-Id = \"5f1a0c3e9b2d4713\""}, "testing123", &reply, &cause,
                   5);
        QCOMPARE(reply, QString("Disconnect-NAK"));
        QCOMPARE(cause, QString("Resources-Unavailable"));
        QVERIFY(!radius.stopTime("5f1a0c3e9b2d4713").isValid());
    }
};

QTEST_GUILESS_MAIN(TestRadiusPeer)
#include "tst_radiuspeer.moc"
