// The system information read: one get of five objects, status texts, make, stale description.
#include "RunWaiter.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/HostParams.h"
#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"

#include <QSignalSpy>
#include <QtTest>

// Reads system information from the testbed's agents and checks the returned make, the stored
// outcome and the emitted signals against each other. Most tests call GetSystemInfo directly, so
// the result is ready when it returns; the last one goes through start() and has to wait for the
// run to end. All tests share one host parameters object and one document, while each builds its
// own worker, because a worker remembers the description it read last and would carry that into
// the next test.
class TestSysinfo : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void makes_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("make");
        QTest::newRow("ascend") << "ascend" << 1;
        QTest::newRow("portmaster") << "portmaster" << 2;
        QTest::newRow("patton") << "patton" << 3;
        QTest::newRow("versanet") << "versanet" << 4;
        QTest::newRow("cisco") << "cisco" << 5;
        QTest::newRow("threecom") << "threecom" << 6;
        // This unit answers, yet its make is 0, the same number a failed read gives on a new
        // worker. That is why the test also checks the answered flag.
        QTest::newRow("unknown") << "unknown" << 0;
    }
    // The unit name selects the endpoint and is also passed as the community, so the row "cisco"
    // reads the cisco endpoint with community "cisco" and must return 5.
    void makes() {
        QFETCH(QString, unit);
        QFETCH(int, make);
        CGetInfoThread w(&m_hp, &m_doc);
        QSignalSpy status(&w, &CGetInfoThread::status);
        QSignalSpy rows(&w, &CGetInfoThread::systemInfoRead);
        QCOMPARE(w.GetSystemInfo(m_tb.endpoint(unit), unit, "1000", "1"), make);
        const CRunOutcome::SystemInfo info = w.outcome().system;
        QVERIFY(info.answered);
        QCOMPARE(info.make, make);
        QCOMPARE(status.size(), 2);
        QCOMPARE(status.at(0).at(0).toString(), QString("Retrieving System Information . . ."));
        QCOMPARE(status.at(1).at(0).toString(), QString("System Information Retrieved"));
        QCOMPARE(rows.size(), 1);
        const QStringList fields = rows.at(0).at(0).toStringList();
        const QStringList values = rows.at(0).at(1).toStringList();
        // Labels and values are parallel lists matched by position: value 3 belongs to "Uptime:",
        // and position 5 is a separator row.
        QCOMPARE(fields, QStringList({"System Name:", "Contact:", "Location:", "Uptime:",
                                      "Description:", "------------"}));
        QCOMPARE(values.at(0), info.name);
        QCOMPARE(values.at(3), info.upTime);
        QCOMPARE(values.at(4), info.descr);
        QCOMPARE(values.at(5), QString("------------------------"));
        QVERIFY(!info.name.isEmpty());
    }

    void failedReadKeepsLastDescription() {
        CGetInfoThread w(&m_hp, &m_doc);
        QSignalSpy said(&w, &CGetInfoThread::status);
        // A new worker that never read anything recognises nothing.
        QCOMPARE(w.GetSystemInfo(m_tb.endpoint("cisco"), "wrong", "200", "0"), 0);
        QVERIFY(!w.outcome().system.answered);
        QCOMPARE(said.last().at(0).toString(), QString("Error Retrieving System Information."));
        QCOMPARE(w.GetSystemInfo(m_tb.endpoint("cisco"), "cisco", "1000", "1"), 5);
        const QString name = w.outcome().system.name;
        // Created after the good read, so that read's rows are not counted and a size of 0 means
        // the failed read emitted none.
        QSignalSpy rows(&w, &CGetInfoThread::systemInfoRead);
        // The make now comes from the description read before.
        QCOMPARE(w.GetSystemInfo(m_tb.endpoint("cisco"), "wrong", "200", "0"), 5);
        QVERIFY(!w.outcome().system.answered);
        QCOMPARE(w.outcome().system.name, name);
        QCOMPARE(rows.size(), 0);
    }

    void killedReadReturnsNothing() {
        CGetInfoThread w(&m_hp, &m_doc);
        // The kill comes before the read, so even a unit that would answer must give 0, no status
        // text and an empty description.
        w.Kill();
        QSignalSpy status(&w, &CGetInfoThread::status);
        QCOMPARE(w.GetSystemInfo(m_tb.endpoint("ascend"), "ascend", "1000", "1"), 0);
        QCOMPARE(status.size(), 0);
        QVERIFY(w.outcome().system.descr.isEmpty());
    }

    void runKindTwo() {
        CHostParams::Fields f = m_hp.get();
        f.polledAddress = m_tb.endpoint("patton");
        f.community = "patton";
        m_hp.set(f);
        auto* w = new CGetInfoThread(&m_hp, &m_doc);
        // Set up before the first start so that the end of a quick run is not missed. It counts
        // ends across both runs, hence waitFor(1) and then waitFor(2).
        CRunWaiter ended(w);
        QSignalSpy rows(w, &CGetInfoThread::systemInfoRead);
        QSignalSpy completions(w, &CGetInfoThread::completion);
        QCOMPARE(w->start(RunKind::SystemInfo), 1);
        QVERIFY(ended.waitFor(1));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(w->outcome().units.at(0).make, 3);
        QCOMPARE(completions.size(), 0); // a system information run posts no completion

        // Without an address nothing is read.
        f.polledAddress.clear();
        m_hp.set(f);
        // This spy sees only the second run, whereas rows has counted since the first, so rows
        // staying at 1 shows that nothing more was read.
        QSignalSpy status(w, &CGetInfoThread::status);
        QCOMPARE(w->start(RunKind::SystemInfo), 1);
        QVERIFY(ended.waitFor(2));
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QString("Info Aborted. No Host Specified!"));
        QCOMPARE(rows.size(), 1);
        CThreadWrapper::dispose(w);
    }

private:
    CHostParams m_hp;
    CQuorviaDoc m_doc;
};

QTEST_GUILESS_MAIN(TestSysinfo)
#include "tst_sysinfo.moc"
