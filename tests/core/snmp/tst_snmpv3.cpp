// SNMPv2c and SNMPv3 against a real agent (the testbed's snmpd with accel-ppp's session table):
// each security level reads the table, wrong keys and unknown users say why and give no rows,
// Counter64 values come whole, SNMPv2c exceptions are no values, and the terminate objects end
// the sessions they name.
#include "Testbed.h"
#include "collect/UnitCollector.h"
#include "hangup/SessionHangUp.h"
#include "snmp/Snmp.h"

#include <QtTest>

namespace {

const QString kTable = QStringLiteral(".1.3.6.1.4.1.8072.100.2.1.1.");
const QString kSysName = QStringLiteral(".1.3.6.1.2.1.1.5.0");

// Two sessions of one user (one past 4 GB received) and one of another.
const QList<QStringList> kSessions = {
    {"a1b2c3d4e5f60718", "ppp0", "alice", "10.0.0.5", "pppoe", "active", "3725",
     "00:11:22:33:44:55", "accel1", "5000000000", "1234", "42", "99"},
    {"a1b2c3d4e5f60719", "ppp1", "alice", "10.0.0.6", "l2tp", "active", "60", "192.0.2.1", "accel1",
     "10", "1", "4294967296", "2"},
    {"b000000000000001", "ipoe3", "bob", "10.0.0.7", "ipoe", "starting", "5", "", "", "0", "0",
     "18446744073709551615", "0"},
};

// The rows as the program shows them: addresses zero-padded, types and states as numbers.
const QList<QStringList> kShown = {
    {"a1b2c3d4e5f60718", "ppp0", "alice", "010.000.000.005", "3", "2", "3725", "00:11:22:33:44:55",
     "accel1", "5000000000", "1234", "42", "99"},
    {"a1b2c3d4e5f60719", "ppp1", "alice", "010.000.000.006", "2", "2", "60", "192.0.2.1", "accel1",
     "10", "1", "4294967296", "2"},
    {"b000000000000001", "ipoe3", "bob", "010.000.000.007", "4", "1", "5", "", "", "0", "0",
     "18446744073709551615", "0"},
};

// The index of a session id: its length, then its character codes.
QString indexOf(const QString& sid) {
    QString index = QString::number(sid.size());
    for (QChar c : sid)
        index += '.' + QString::number(c.unicode());
    return index;
}

struct Walked {
    QList<QStringList> rows;
    CSnmpWalk::End end = CSnmpWalk::End::None;
};

// Every row of the given columns, as the collectors walk them.
Walked walk(CSnmpSession& session, const QStringList& columns, bool bulk) {
    Walked out;
    CSnmpWalk w;
    w.bulk = bulk;
    w.maxRows = 1000;
    QStringList values(columns.size());
    QList<oid_var> items;
    for (int i = 0; i < columns.size(); ++i)
        items.append({columns.at(i), &values[i]});
    for (bool more = SnmpGetNext(&session, w, items.data(), int(items.size()), 1).row(); more;
         more = SnmpGetNext(&session, w, items.data(), int(items.size()), 3).row()) {
        // A list of its own: the items write into values' shared array.
        QStringList row;
        for (const QString& v : values)
            row << v;
        out.rows.append(row);
    }
    out.end = w.end;
    SnmpGetNext(nullptr, w, nullptr, 0, 2);
    return out;
}

QStringList allColumns() {
    QStringList columns;
    for (int c = 1; c <= 13; ++c)
        columns << kTable + QString::number(c);
    return columns;
}

class QuietSink : public CCollectorSink {
public:
    void report(int, Event, const QString&) override {}
    bool takeStop(int) override { return false; }
};

} // namespace

class TestSnmpV3 : public QObject {
    Q_OBJECT

    CSnmpdAgent m_agent;

    CSnmpCredentials v2c() const {
        CSnmpCredentials c;
        c.version = CSnmpCredentials::Version::V2c;
        c.community = m_agent.community();
        return c;
    }
    CSnmpCredentials credentialsFor(const QString& who) const {
        return who == QLatin1String("v2c") ? v2c() : m_agent.user(who);
    }

private Q_SLOTS:
    void initTestCase() { VERIFY_STARTED(m_agent); }
    void init() { QVERIFY(m_agent.writeSessions(kSessions)); }
    void cleanupTestCase() { m_agent.stop(); }

    // net-snmp's own snmpwalk reads the data file back, column by column, over SNMPv3 authPriv
    // with GetBulk: the agent serves what the file says, whatever our manager makes of it.
    void referenceWalk() {
        const CSnmpCredentials c = m_agent.user("privaes");
        for (int column = 1; column <= 13; ++column) {
            QProcess walk;
            walk.start("snmpbulkwalk", {"-v3",
                                        "-u",
                                        c.securityName,
                                        "-l",
                                        "authPriv",
                                        "-a",
                                        "SHA",
                                        "-A",
                                        c.authPassphrase,
                                        "-x",
                                        "AES",
                                        "-X",
                                        c.privPassphrase,
                                        "-m",
                                        "",
                                        "-Oqv",
                                        "-Oe",
                                        "-t",
                                        "2",
                                        m_agent.endpoint(),
                                        kTable + QString::number(column)});
            QVERIFY(walk.waitForFinished(20000));
            QCOMPARE(walk.exitCode(), 0);
            QStringList values =
                QString::fromUtf8(walk.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
            for (QString& v : values)
                if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                    v = v.mid(1, v.size() - 2);
            QStringList expected;
            for (const QStringList& session : kSessions) {
                const QString cell = session.at(column - 1);
                // Types and states go out as their numbers.
                if (column == 5)
                    expected << QString::number(
                        QStringList{"", "pptp", "l2tp", "pppoe", "ipoe", "", "sstp"}.indexOf(cell));
                else if (column == 6)
                    expected << QString::number(
                        QStringList{"", "starting", "active", "finishing"}.indexOf(cell));
                else
                    expected << cell;
            }
            QCOMPARE(values, expected);
        }
    }

    // Every version and security level reads the whole table, cell for cell, with GetBulk
    // and with get-next.
    void tableRead_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("bulk");
        for (const char* who :
             {"v2c", "noauth", "authsha", "privaes", "priv256", "priv512", "privmd5"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 GetBulk").arg(who))) << who << true;
            QTest::newRow(qPrintable(QStringLiteral("%1 get-next").arg(who))) << who << false;
        }
    }
    void tableRead() {
        QFETCH(QString, who);
        QFETCH(bool, bulk);
        CSnmpSession session(m_agent.endpoint(), credentialsFor(who), 2000, 1);
        QVERIFY2(session.isOpen(), qPrintable(session.openResult().text()));
        QString name;
        oid_var sys{kSysName, &name};
        QVERIFY(SnmpGet(session, &sys, 1).ok());
        QCOMPARE(name, QStringLiteral("accel1"));
        const Walked w = walk(session, allColumns(), bulk);
        QCOMPARE(w.rows, kShown);
        QCOMPARE(w.end, CSnmpWalk::End::EndOfTable);
    }

    // A unit that does not take the user or its keys: the reason, no rows, an unreachable unit.
    void refused_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("authPass");
        QTest::addColumn<QString>("privPass");
        QTest::addColumn<QString>("reason");
        QTest::newRow("wrong authentication key") << "privaes"
                                                  << "auth-wrong-pass"
                                                  << "priv-aes-pass"
                                                  << "authentication failure";
        QTest::newRow("wrong privacy key") << "privaes"
                                           << "auth-aes-pass"
                                           << "priv-wrong-pass"
                                           << "wrong privacy passphrase";
        QTest::newRow("unknown user") << "mallory"
                                      << "auth-aes-pass"
                                      << "priv-aes-pass"
                                      << "unknown user";
        QTest::newRow("wrong key, SHA-512") << "priv512"
                                            << "auth-512-wrong"
                                            << "priv-512-pass"
                                            << "authentication failure";
    }
    void refused() {
        QFETCH(QString, user);
        QFETCH(QString, authPass);
        QFETCH(QString, privPass);
        QFETCH(QString, reason);
        CSnmpCredentials c = m_agent.user(user == "mallory" ? "privaes" : user);
        c.securityName = user;
        c.authPassphrase = authPass;
        c.privPassphrase = privPass;
        CUnitJob job;
        job.address = m_agent.endpoint();
        job.title = QStringLiteral("accel1");
        job.snmp = c;
        job.timeoutMs = job.rowTimeoutMs = 500;
        job.retries = job.rowRetries = 0;
        QuietSink sink;
        const CUnitOutcome o = CUnitCollector::poll(job, &sink, nullptr);
        QCOMPARE(o.reach, CUnitOutcome::Reach::Unreachable);
        QCOMPARE(o.rows.rowCount(), 0);
        QCOMPARE(o.read, ReadState::Failed);
        QVERIFY2(o.readText.startsWith("Cannot read accel1 (SNMPv3 authPriv): "),
                 qPrintable(o.readText));
        QVERIFY2(o.readText.contains(reason), qPrintable(o.readText));
        // The passphrases are never named.
        QVERIFY(!o.readText.contains(authPass) && !o.readText.contains(privPass));
        // Nor do wrong keys stay with the process: the user's own keys read the unit again.
        if (user != "mallory") {
            CSnmpSession right(m_agent.endpoint(), m_agent.user(user), 2000, 1);
            QString name;
            oid_var sys{kSysName, &name};
            QVERIFY(SnmpGet(right, &sys, 1).ok());
            QCOMPARE(name, QStringLiteral("accel1"));
        }
    }

    // The unit is taken for accel-ppp from its own objects and its table read into the list's
    // columns; over SNMPv1 the byte counters (Counter64) are not there.
    void accelPppCollector_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("rx");
        QTest::addColumn<QString>("tx");
        QTest::newRow("v1") << "v1"
                            << "N/A"
                            << "N/A";
        QTest::newRow("v2c") << "v2c"
                             << "5000000000"
                             << "42";
        QTest::newRow("v3 authPriv") << "privaes"
                                     << "5000000000"
                                     << "42";
    }
    void accelPppCollector() {
        QFETCH(QString, who);
        QFETCH(QString, rx);
        QFETCH(QString, tx);
        CUnitJob job;
        job.address = m_agent.endpoint();
        job.title = QStringLiteral("accel1");
        job.community = m_agent.community();
        if (who != "v1")
            job.snmp = credentialsFor(who);
        job.timeoutMs = job.rowTimeoutMs = 2000;
        job.retries = job.rowRetries = 1;
        QuietSink sink;
        const CUnitOutcome o = CUnitCollector::poll(job, &sink, nullptr);
        QCOMPARE(o.make, 7);
        QCOMPARE(o.read, ReadState::Complete);
        QCOMPARE(o.rows.rowCount(), 3);
        const CSessionTable& t = o.rows;
        const QStringList first = {
            t.m_csaUsername.at(0),  t.m_csaElapsed.at(0),   t.m_csaIdle.at(0),
            t.m_csaInOctets.at(0),  t.m_csaOutOctets.at(0), t.m_csaModem.at(0),
            t.m_csaIpAddress.at(0), t.m_csaSession.at(0),   t.m_csaService.at(0)};
        QCOMPARE(first, (QStringList{"alice", "00:01:02:05", "N/A", rx, tx, "ppp0",
                                     "010.000.000.005", "a1b2c3d4e5f60718", "PPPoE"}));
        QCOMPARE(t.m_cuaElapsedHours.at(0), 1u);
        QCOMPARE(t.m_csaSession.at(1), QStringLiteral("a1b2c3d4e5f60719"));
        QCOMPARE(t.m_csaService.at(2), QStringLiteral("IPoE"));
    }

    // Hang-up of one of a user's two sessions ends exactly that one, by its session id, and
    // only while the unit still gives it to the user listed.
    void hangUpOneSession_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("the second of alice's two")
            << "a1b2c3d4e5f60719"
            << "alice" << 1 << QStringList{"a1b2c3d4e5f60718", "b000000000000001"};
        QTest::newRow("user letter case and blanks do not count")
            << "a1b2c3d4e5f60718"
            << " ALICE" << 1 << QStringList{"a1b2c3d4e5f60719", "b000000000000001"};
        QTest::newRow("the session is someone else's now")
            << "b000000000000001"
            << "alice" << 0
            << QStringList{"a1b2c3d4e5f60718", "a1b2c3d4e5f60719", "b000000000000001"};
        QTest::newRow("gone since the list was read")
            << "ffffffffffffffff"
            << "alice" << 0
            << QStringList{"a1b2c3d4e5f60718", "a1b2c3d4e5f60719", "b000000000000001"};
    }
    void hangUpOneSession() {
        QFETCH(QString, session);
        QFETCH(QString, user);
        QFETCH(int, result);
        QFETCH(QStringList, left);
        CSessionHangUp h;
        h.timeoutMs = 2000;
        h.retries = 1;
        CSessionHangUp::Row row;
        row.session = session;
        row.user = user;
        QCOMPARE(h.HangUpSession(row, m_agent.endpoint(),
                                 CSnmpCredentials::Community(m_agent.community()), QString()),
                 result);
        QCOMPARE(h.m_nUnitType, 7);
        QCOMPARE(m_agent.sessionIds(), left);
    }

    // Counter64 cells: whole over SNMPv2c; an SNMPv1 get of one is refused, never wrapped.
    void counter64() {
        const QString rx = kTable + "10." + indexOf("a1b2c3d4e5f60718");
        QString value = "untouched";
        oid_var item{rx, &value};
        CSnmpSession v2(m_agent.endpoint(), v2c(), 2000, 1);
        QVERIFY(SnmpGet(v2, &item, 1).ok());
        QCOMPARE(value, QStringLiteral("5000000000"));
        value = "untouched";
        CSnmpSession v1(m_agent.endpoint(), m_agent.community(), 2000, 1);
        QCOMPARE(SnmpGet(v1, &item, 1).kind, CSnmpResult::Kind::AgentError);
        QCOMPARE(value, QStringLiteral("untouched"));
    }

    // SNMPv2c exceptions are no values: a missing instance is an empty cell, the end of the
    // agent's objects ends a walk as the end of its table.
    void exceptions() {
        CSnmpSession session(m_agent.endpoint(), v2c(), 2000, 1);
        QString missing = "untouched", name;
        oid_var items[2] = {{kTable + "3." + indexOf("ffffffffffffffff"), &missing},
                            {kSysName, &name}};
        QVERIFY(SnmpGet(session, items, 2).ok());
        QCOMPARE(missing, QString());
        QCOMPARE(name, QStringLiteral("accel1"));
        for (bool bulk : {false, true}) {
            const Walked w = walk(session, {".1.3.6.1.7"}, bulk);
            QVERIFY(w.rows.isEmpty());
            QCOMPARE(w.end, CSnmpWalk::End::EndOfTable);
        }
        // Over SNMPv1 the byte columns are not there: a walk of one finds no rows.
        CSnmpSession v1(m_agent.endpoint(), m_agent.community(), 2000, 1);
        QVERIFY(walk(v1, {kTable + "10"}, false).rows.isEmpty());
        QCOMPARE(walk(v1, {kTable + "3"}, false).rows.size(), kSessions.size());
    }

    // The terminate objects: by session id exactly that session, by user name all of them;
    // a read-only community is refused.
    void terminate_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("object");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("left");
        const QStringList all = {"a1b2c3d4e5f60718", "a1b2c3d4e5f60719", "b000000000000001"};
        QTest::newRow("session id, SNMPv3") << "privaes" << 1 << "a1b2c3d4e5f60719"
                                            << QStringList{"a1b2c3d4e5f60718", "b000000000000001"};
        QTest::newRow("interface, SNMPv2c")
            << "v2c" << 2 << "ppp0" << QStringList{"a1b2c3d4e5f60719", "b000000000000001"};
        QTest::newRow("address") << "v2c" << 3 << "10.0.0.7"
                                 << QStringList{"a1b2c3d4e5f60718", "a1b2c3d4e5f60719"};
        QTest::newRow("user name: every session")
            << "priv256" << 4 << "alice" << QStringList{"b000000000000001"};
        QTest::newRow("no such session") << "v2c" << 1 << "0000000000000000" << all;
        QTest::newRow("read-only community") << "ro" << 4 << "alice" << all;
    }
    void terminate() {
        QFETCH(QString, who);
        QFETCH(int, object);
        QFETCH(QString, value);
        QFETCH(QStringList, left);
        CSnmpCredentials c = who == "ro" ? v2c() : credentialsFor(who);
        if (who == "ro")
            c.community = QStringLiteral("accel-ro");
        QString sent = value;
        oid_var item{QStringLiteral(".1.3.6.1.4.1.8072.100.3.1.%1.0").arg(object), &sent};
        QCOMPARE(SnmpSet(0, &item, 1, m_agent.endpoint(), c, 2000, 1).ok(), who != "ro");
        QCOMPARE(m_agent.sessionIds(), left);
        CSnmpSession session(m_agent.endpoint(), v2c(), 2000, 1);
        QCOMPARE(walk(session, {kTable + "1"}, true).rows.size(), left.size());
    }
};

QTEST_GUILESS_MAIN(TestSnmpV3)
#include "tst_snmpv3.moc"
