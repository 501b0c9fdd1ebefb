// Table walks asked with SNMPv2c GetBulk: every make reads exactly the rows get-next reads, a
// unit that drops GetBulk costs one time-out once and is read with get-next for the rest of its
// run, and an answer too big for the agent is asked again in smaller pieces.
#include "HostileAgent.h"
#include "SessionRows.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "collect/UnitCollector.h"

#include <QtTest>

namespace {

class QuietSink : public CCollectorSink {
public:
    void report(int, Event, const QString&) override {}
    bool takeStop(int) override { return false; }
};

struct Poll {
    bool bulk = false;
    int repetitions = 10;
    int maxRows = 10000;
};

CUnitOutcome pollUnit(const QString& address, const QString& community, const Poll& how) {
    CUnitJob job;
    job.address = address;
    job.community = community;
    job.title = QStringLiteral("unit"); // names the unit in texts, whatever its port
    job.timeoutMs = job.rowTimeoutMs = 300;
    job.retries = job.rowRetries = 1;
    job.walkMaxRows = how.maxRows;
    job.walkMaxMs = 300000;
    job.showAll = 1; // idle ports too: their empty columns must come out the same
    job.useBulk = how.bulk;
    job.bulkRepetitions = how.repetitions;
    QuietSink sink;
    return CUnitCollector::poll(job, &sink, nullptr);
}

} // namespace

class TestBulkWalk : public CTestbedSuite {
    Q_OBJECT

private Q_SLOTS:
    // Each make that walks, on the simulated network: the same rows, and what ends a walk
    // early ends it at the same row.
    void sameRowsAsGetNext_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("community");
        QTest::addColumn<int>("repetitions");
        QTest::addColumn<int>("maxRows");
        QTest::newRow("ascend") << "ascend"
                                << "ascend" << 10 << 10000;
        QTest::newRow("ascend older tables") << "ascend"
                                             << "ascend-fallback" << 10 << 10000;
        QTest::newRow("portmaster") << "portmaster"
                                    << "portmaster" << 10 << 10000;
        QTest::newRow("portmaster, one row a request") << "portmaster"
                                                       << "portmaster" << 1 << 10000;
        QTest::newRow("portmaster, rows not a multiple") << "portmaster"
                                                         << "portmaster" << 4 << 10000;
        QTest::newRow("portmaster, whole table at once") << "portmaster"
                                                         << "portmaster" << 1000 << 10000;
        QTest::newRow("portmaster, row bound") << "portmaster"
                                               << "portmaster" << 10 << 3;
        // The port names end two rows before the table: those rows have none.
        QTest::newRow("portmaster, a column that ends early")
            << "portmaster"
            << "portmaster-shortnames" << 10 << 10000;
        QTest::newRow("patton") << "patton"
                                << "patton" << 10 << 10000;
        QTest::newRow("versanet") << "versanet"
                                  << "versanet" << 10 << 10000;
        QTest::newRow("cisco") << "cisco"
                               << "cisco" << 10 << 10000;
    }
    void sameRowsAsGetNext() {
        QFETCH(QString, unit);
        QFETCH(QString, community);
        QFETCH(int, repetitions);
        QFETCH(int, maxRows);
        const QString address = m_tb.endpoint(unit);
        const CUnitOutcome v1 = pollUnit(address, community, {false, repetitions, maxRows});
        const CUnitOutcome bulk = pollUnit(address, community, {true, repetitions, maxRows});
        QVERIFY(v1.rows.rowCount() > 0);
        QCOMPARE(sessionRowTexts(bulk.rows), sessionRowTexts(v1.rows));
        QCOMPARE(bulk.read, v1.read);
        QCOMPARE(bulk.readText, v1.readText);
        QCOMPARE(bulk.counters.timeouts, 0);
        // Several rows a request: the walks took fewer requests than one a row.
        if (repetitions > 1)
            QVERIFY2(bulk.counters.requests < v1.counters.requests,
                     qPrintable(QStringLiteral("%1 requests with GetBulk, %2 without")
                                    .arg(bulk.counters.requests)
                                    .arg(v1.counters.requests)));
    }

    // Agents that do not take GetBulk as asked, against the same agent read with get-next.
    void agentsThatRefuse_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("after");
        QTest::addColumn<bool>("sameRows");
        QTest::addColumn<int>("timeouts"); // counted with GetBulk on
        // Requests with GetBulk on: "+N" N more than the get-next run's, "fewer", or a count.
        QTest::addColumn<QString>("requests");
        // Ascend reads two tables: only the first walk asks GetBulk, once.
        QTest::newRow("v1-only, two walks") << "ascend"
                                            << "v1-only" << 0 << true << 1 << "+1";
        QTest::newRow("v1-only, one walk") << "portmaster"
                                           << "v1-only" << 0 << true << 1 << "+1";
        // Inside one answer, then in the first row of the next: the rows before count.
        QTest::newRow("names that go backwards") << "portmaster"
                                                 << "backwards" << 3 << true << 1 << "fewer";
        QTest::newRow("tooBig above 2 rows") << "portmaster"
                                             << "bulk-toobig" << 2 << true << 0 << "fewer";
        // The system objects, then GetBulk of 10, 5, 2 and 1 rows.
        QTest::newRow("tooBig even for 1 row") << "portmaster"
                                               << "bulk-toobig" << 0 << false << 0 << "5";
    }
    void agentsThatRefuse() {
        QFETCH(QString, unit);
        QFETCH(QString, mode);
        QFETCH(int, after);
        QFETCH(bool, sameRows);
        QFETCH(int, timeouts);
        QFETCH(QString, requests);
        // An agent each: some count the requests they have seen.
        CHostileAgent v1Agent(unit, mode, after), bulkAgent(unit, mode, after);
        QVERIFY(!v1Agent.endpoint().isEmpty() && !bulkAgent.endpoint().isEmpty());
        const CUnitOutcome v1 = pollUnit(v1Agent.endpoint(), "x", {false});
        const CUnitOutcome bulk = pollUnit(bulkAgent.endpoint(), "x", {true});
        QVERIFY(v1.rows.rowCount() > 0);
        QCOMPARE(bulk.counters.timeouts, timeouts);
        // The probe is never retried.
        QCOMPARE(bulk.counters.retries, v1.counters.retries);
        if (sameRows) {
            QCOMPARE(sessionRowTexts(bulk.rows), sessionRowTexts(v1.rows));
            QCOMPARE(bulk.read, v1.read);
            QCOMPARE(bulk.readText, v1.readText);
        } else {
            QCOMPARE(bulk.rows.rowCount(), 0);
            QCOMPARE(bulk.read, ReadState::Failed);
            QVERIFY2(bulk.readText.startsWith("Cannot read the session table"),
                     qPrintable(bulk.readText));
        }
        const QString counted = QStringLiteral("%1 requests with GetBulk, %2 without")
                                    .arg(bulk.counters.requests)
                                    .arg(v1.counters.requests);
        if (requests.startsWith('+'))
            QVERIFY2(bulk.counters.requests == v1.counters.requests + requests.mid(1).toInt(),
                     qPrintable(counted));
        else if (requests == "fewer")
            QVERIFY2(bulk.counters.requests < v1.counters.requests, qPrintable(counted));
        else
            QVERIFY2(bulk.counters.requests == requests.toInt(), qPrintable(counted));
    }
};

QTEST_GUILESS_MAIN(TestBulkWalk)
#include "tst_bulkwalk.moc"
