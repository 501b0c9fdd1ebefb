// The makes' descriptions against what the makes do: the make read from each simulated unit
// and the accel-ppp agent under both recognition rules, the collector made for it, the make a
// whole poll reports, whether it has a hang-up, and the user column a hang-up re-reads (every
// listed session's user read back, or nothing sent for a make whose rows name no session).
#include "Testbed.h"
#include "collect/AccelPppCollector.h"
#include "collect/AscendCollector.h"
#include "collect/CiscoCollector.h"
#include "collect/Makes.h"
#include "collect/PattonCollector.h"
#include "collect/PortMasterCollector.h"
#include "collect/UnitCollector.h"
#include "collect/VersaNetCollector.h"
#include "hangup/SessionHangUp.h"
#include "snmp/Snmp.h"
#include "snmp/SnmpSession.h"

#include <QSet>
#include <QtTest>

#include <atomic>

namespace {

const int kTimeout = 1000, kRetries = 1;

class QuietSink : public CCollectorSink {
public:
    void report(int, Event, const QString&) override {}
    bool takeStop(int) override { return false; }
};

// The make whose class a collector is; empty for none.
QString collectorClass(const CUnitCollector* c) {
    if (dynamic_cast<const CAscendCollector*>(c))
        return "Ascend";
    if (dynamic_cast<const CPortMasterCollector*>(c))
        return "PortMaster";
    if (dynamic_cast<const CPattonCollector*>(c))
        return "Patton";
    if (dynamic_cast<const CVersaNetCollector*>(c))
        return "VersaNet";
    if (dynamic_cast<const CCiscoCollector*>(c))
        return "Cisco";
    if (dynamic_cast<const CAccelPppCollector*>(c))
        return "AccelPpp";
    return c ? QStringLiteral("other") : QString();
}

int requestsSent() {
    return SnmpThreadCounters().requests;
}

} // namespace

class TestMakes : public QObject {
    Q_OBJECT

    CTestbed m_tb;
    CSnmpdAgent m_agent;

    QString hostOf(const QString& unit) const {
        return unit == "accel-ppp" ? m_agent.endpoint() : m_tb.endpoint(unit);
    }
    CSnmpCredentials snmpOf(const QString& unit) const {
        return CSnmpCredentials::Community(unit == "accel-ppp" ? m_agent.community()
                                                               : m_tb.community(unit));
    }

private Q_SLOTS:
    void initTestCase() {
        VERIFY_STARTED(m_tb);
        VERIFY_STARTED(m_agent);
        QVERIFY(m_agent.writeSessions(
            {{"a1b2c3d4e5f60718", "ppp0", "alice", "10.0.0.5", "pppoe", "active", "3725",
              "00:11:22:33:44:55", "accel1", "5000", "12", "42", "99"},
             {"b000000000000001", "ipoe3", "bob", "10.0.0.7", "ipoe", "active", "5", "", "", "0",
              "0", "0", "0"}}));
    }
    void cleanupTestCase() {
        m_agent.stop();
        m_tb.stop();
    }

    // Every make of the enum is described once, with a name in code and a name shown.
    void everyMakeDescribed() {
        QSet<QString> names, shown;
        for (int code = MakeNone; code <= MakeAccelPpp; ++code) {
            const CMakeDescription& d = MakeDescription(UnitMake(code));
            QCOMPARE(int(d.make), code);
            QVERIFY(qstrlen(d.name) > 0);
            QVERIFY(qstrlen(d.displayName) > 0);
            names.insert(QString::fromLatin1(d.name));
            shown.insert(QString::fromLatin1(d.displayName));
            int described = 0;
            for (const CMakeDescription& other : MakeDescriptions())
                described += other.make == code ? 1 : 0;
            QCOMPARE(described, 1);
        }
        QCOMPARE(int(MakeDescriptions().size()), MakeAccelPpp + 1);
        QCOMPARE(int(names.size()), MakeAccelPpp + 1);
        QCOMPARE(int(shown.size()), MakeAccelPpp + 1);
        // A code outside the enum is no make.
        QCOMPARE(int(MakeDescription(UnitMake(MakeAccelPpp + 1)).make), int(MakeNone));
    }

    void units_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("lastWord");  // the collector's rule
        QTest::addColumn<int>("firstWord"); // the hang-up command's rule
        QTest::addColumn<QString>("collector");
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("userColumn");
        QTest::newRow("ascend") << "ascend" << int(MakeAscend) << int(MakeAscend) << "Ascend"
                                << true << true;
        QTest::newRow("portmaster") << "portmaster" << int(MakePortMaster) << int(MakePortMaster)
                                    << "PortMaster" << true << false;
        QTest::newRow("patton") << "patton" << int(MakePatton) << int(MakePatton) << "Patton"
                                << true << true;
        QTest::newRow("versanet") << "versanet" << int(MakeVersaNet) << int(MakeVersaNet)
                                  << "VersaNet" << true << true;
        QTest::newRow("cisco") << "cisco" << int(MakeCisco) << int(MakeCisco) << "Cisco" << true
                               << false;
        // Recognised by the collector's rule only; nothing is read and nothing hung up.
        QTest::newRow("3com") << "threecom" << int(MakeThreeCom) << int(MakeNone) << QString()
                              << false << false;
        // Its description names no make in the right letter case, and it is no accel-ppp.
        QTest::newRow("unknown") << "unknown" << int(MakeNone) << int(MakeNone) << QString()
                                 << false << false;
        // Named by no description: found by its own object under both rules.
        QTest::newRow("accel-ppp")
            << "accel-ppp" << int(MakeAccelPpp) << int(MakeAccelPpp) << "AccelPpp" << true << true;
    }
    void units() {
        QFETCH(QString, unit);
        QFETCH(int, lastWord);
        QFETCH(int, firstWord);
        QFETCH(QString, collector);
        QFETCH(bool, hangUp);
        QFETCH(bool, userColumn);
        const QString host = hostOf(unit);
        const CSnmpCredentials snmp = snmpOf(unit);

        QString descr;
        CSnmpResult read{CSnmpResult::Kind::BadRequest};
        const int before = requestsSent();
        QCOMPARE(int(ReadUnitMake(host, snmp, kTimeout, kRetries, {&descr}, MakeRule::LastWord,
                                  nullptr, &read)),
                 lastWord);
        QVERIFY(read.ok());
        QVERIFY(!descr.isEmpty());
        QVERIFY(requestsSent() > before);
        QCOMPARE(int(ReadUnitMake(host, snmp, kTimeout, kRetries, {&descr}, MakeRule::FirstWord)),
                 firstWord);
        // Over a session of the unit's own, with the other system objects, as a poll reads it.
        {
            CSnmpSession session(host, snmp, kTimeout, kRetries);
            QString name;
            CSystemObjects objects;
            objects.descr = &descr;
            objects.name = &name;
            QCOMPARE(int(ReadUnitMake(session, objects, MakeRule::LastWord)), lastWord);
            QVERIFY(!name.isEmpty());
        }

        const CMakeDescription& d = MakeDescription(UnitMake(lastWord));
        QCOMPARE(int(d.make), lastWord);
        QCOMPARE(d.hangUp != nullptr, hangUp);
        QCOMPARE(!d.userColumn.isEmpty(), userColumn);

        CUnitJob job;
        job.address = host;
        job.community = snmp.community;
        job.timeoutMs = job.rowTimeoutMs = kTimeout;
        job.retries = job.rowRetries = kRetries;
        QuietSink sink;
        QCOMPARE(
            collectorClass(CUnitCollector::create(UnitMake(lastWord), job, &sink, nullptr).get()),
            collector);
        const CUnitOutcome out = CUnitCollector::poll(job, &sink, nullptr);
        QCOMPARE(out.make, lastWord);
        QCOMPARE(out.rows.rowCount() > 0, !collector.isEmpty());

        if (userColumn) {
            // What a hang-up re-reads is the user the list shows for the session.
            int compared = 0;
            for (int r = 0; r < out.rows.rowCount(); ++r) {
                const QString session = out.rows.m_csaSession.value(r);
                if (session.isEmpty() || session == "N/A")
                    continue;
                QString now;
                QCOMPARE(ReadSessionUser(UnitMake(lastWord), session, host, snmp, kTimeout,
                                         kRetries, &now),
                         1);
                // Compared as a hang-up compares them: blanks around and letter case aside.
                QVERIFY2(now.trimmed().compare(out.rows.m_csaUsername.value(r).trimmed(),
                                               Qt::CaseInsensitive) == 0,
                         qPrintable(session + ": " + now));
                ++compared;
            }
            QVERIFY(compared > 0);
        } else {
            // Rows that name a modem or port (or no rows): nothing to read back, nothing asked.
            const int sent = requestsSent();
            QString now = "untouched";
            QCOMPARE(ReadSessionUser(UnitMake(lastWord), "1", host, snmp, kTimeout, kRetries, &now),
                     0);
            QCOMPARE(now, QString("untouched"));
            QCOMPARE(requestsSent(), sent);
        }
        if (!hangUp) {
            // A make without a hang-up fails at once and sends nothing.
            CSessionHangUp op;
            op.timeoutMs = kTimeout;
            op.retries = kRetries;
            const int sent = requestsSent();
            QCOMPARE(op.HangUp(UnitMake(lastWord), {"Eve", "101", "[1:8] + [3:1]", "PPP"}, host,
                               snmp, QString()),
                     0);
            QCOMPARE(requestsSent(), sent);
        }
    }

    // A unit that does not answer: no make, its last description kept, the caller told at once;
    // a cancelled read asks nothing; a caller that stops after the system objects asks for no
    // presence object.
    void readEnds() {
        const QString host = m_tb.endpoint("unknown");
        const CSnmpCredentials snmp = snmpOf("unknown");
        QString descr = "Ascend MAX kept";
        CSnmpResult read;
        QList<bool> told;
        const auto tell = [&told](bool ok) {
            told << ok;
            return true;
        };
        QCOMPARE(int(ReadUnitMake(host, CSnmpCredentials::Community("wrong"), 200, 0, {&descr},
                                  MakeRule::LastWord, nullptr, &read, tell)),
                 int(MakeNone));
        QCOMPARE(read.kind, CSnmpResult::Kind::TimedOut);
        QCOMPARE(descr, QString("Ascend MAX kept"));
        QCOMPARE(told, QList<bool>{false});

        std::atomic<bool> cancel{true};
        int sent = requestsSent();
        QCOMPARE(int(ReadUnitMake(host, snmp, kTimeout, kRetries, {&descr}, MakeRule::LastWord,
                                  &cancel, &read)),
                 int(MakeNone));
        QCOMPARE(read.kind, CSnmpResult::Kind::Cancelled);
        QCOMPARE(requestsSent(), sent);

        // The unit names no make: one request for its description, one for the presence
        // object, unless the caller stops after the first.
        sent = requestsSent();
        ReadUnitMake(host, snmp, kTimeout, kRetries, {&descr}, MakeRule::LastWord);
        QCOMPARE(requestsSent() - sent, 2);
        sent = requestsSent();
        told.clear();
        ReadUnitMake(host, snmp, kTimeout, kRetries, {&descr}, MakeRule::LastWord, nullptr, &read,
                     [&told](bool ok) {
                         told << ok;
                         return false;
                     });
        QVERIFY(read.ok());
        QCOMPARE(told, QList<bool>{true});
        QCOMPARE(requestsSent() - sent, 1);
    }
};

QTEST_GUILESS_MAIN(TestMakes)
#include "tst_makes.moc"
