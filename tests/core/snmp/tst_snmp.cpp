// Requests against the simulated units: gets, sets, walks and the ways they end.
#include "ErrorAgent.h"
#include "MessageRecorder.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/MessageBox.h"
#include "document/QuorviaDoc.h"
#include "snmp/Snmp.h"
#include "snmp/SnmpSession.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

class TestSnmp : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void getSeveralObjects() {
        QString descr, uptime, name = "untouched";
        oid_var items[] = {{".1.3.6.1.2.1.1.1.0", &descr},
                           {".1.3.6.1.2.1.1.3.0", &uptime},
                           {".1.3.6.1.2.1.1.5.0", &name}};
        QVERIFY(SnmpGet(items, 3, m_tb.endpoint("ascend"), "ascend", 1000, 1).ok());
        QVERIFY(descr.contains("Ascend"));
        QVERIFY(uptime.contains(':'));
        QVERIFY(!name.isEmpty() && name != "untouched");
        // The same unit by name and port.
        QString viaName;
        oid_var one[] = {{".1.3.6.1.2.1.1.1.0", &viaName}};
        const QString port = m_tb.endpoint("ascend").section(':', 1);
        QVERIFY(SnmpGet(one, 1, "localhost:" + port, "ascend", 1000, 1).ok());
        QCOMPARE(viaName, descr);
    }

    void failedGetLeavesValues() {
        QString a = "keep", b = "keep";
        // One missing object fails the whole get (noSuchName).
        oid_var items[] = {{".1.3.6.1.2.1.1.1.0", &a}, {".1.3.6.1.2.1.1.99.0", &b}};
        const CSnmpResult refused = SnmpGet(items, 2, m_tb.endpoint("ascend"), "ascend", 1000, 1);
        QCOMPARE(refused.kind, CSnmpResult::Kind::AgentError);
        QCOMPARE(refused.status, 2L);
        QCOMPARE(refused.index, 2L);
        QCOMPARE(a, QString("keep"));
        // A wrong community gets no answer: the request fails once its retries are spent.
        QCOMPARE(SnmpGet(items, 1, m_tb.endpoint("ascend"), "nosuchcommunity", 200, 1).kind,
                 CSnmpResult::Kind::TimedOut);
        QCOMPARE(a, QString("keep"));
        // A unit that never answers is asked once, then once more for each retry.
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        const QString mute = "127.0.0.1:" + QString::number(silent.localPort());
        QCOMPARE(SnmpGet(items, 1, mute, "ascend", 200, 1).kind, CSnmpResult::Kind::TimedOut);
        int requests = 0;
        for (; silent.hasPendingDatagrams(); ++requests)
            silent.receiveDatagram();
        QCOMPARE(requests, 2);
        QCOMPARE(a, QString("keep"));
        // Host texts that cannot name a unit.
        QCOMPARE(SnmpGet(items, 1, "127.0.0.1:99999", "ascend", 200, 0).kind,
                 CSnmpResult::Kind::BadRequest);
        QCOMPARE(SnmpGet(items, 1, "", "ascend", 200, 0).kind, CSnmpResult::Kind::BadRequest);
    }

    void setAndReadBack() {
        const QString oid = ".1.3.6.1.4.1.1768.5.100.1.3.104";
        QString value = "3";
        oid_var items[] = {{oid, &value}};
        QVERIFY(SnmpSet(1, items, 1, m_tb.endpoint("patton"), "patton", 1000, 1).ok());
        QCOMPARE(value, QString("3")); // the echo of the agent
        QString read;
        oid_var get[] = {{oid, &read}};
        QVERIFY(SnmpGet(get, 1, m_tb.endpoint("patton"), "patton", 1000, 1).ok());
        QCOMPARE(read, QString("3"));

        // The read-only community refuses: the set fails and the value stays.
        QString other = "9";
        oid_var ro[] = {{oid, &other}};
        QVERIFY(!SnmpSet(1, ro, 1, m_tb.endpoint("patton"), "patton-ro", 1000, 1).ok());
        QVERIFY(SnmpGet(get, 1, m_tb.endpoint("patton"), "patton", 1000, 1).ok());
        QCOMPARE(read, QString("3"));

        // A binding that cannot be built fails the set as a bad request, with no question put
        // before the user (sets run on workers).
        CMessageRecorder shown(CMessageBox::IdOk);
        oid_var bad[] = {{"1.3.6", &other}};
        QCOMPARE(SnmpSet(1, bad, 1, m_tb.endpoint("patton"), "patton", 1000, 1).kind,
                 CSnmpResult::Kind::BadRequest);
        QVERIFY(shown.messages.isEmpty());
    }

    void walkDeliversRowsOfFirstColumn() {
        CQuorviaDoc doc;
        QString a, b;
        oid_var items[] = {{".1.3.6.1.4.1.99999.1.1", &a}, {".1.3.6.1.4.1.99999.1.3", &b}};
        QStringList rows;
        const QString host = m_tb.endpoint("unknown");
        for (bool r = doc.SnmpGetNext(items, 2, 1, host, "unknown", 1000, 1).row(); r;
             r = doc.SnmpGetNext(items, 2, 3, host, "unknown", 1000, 1).row())
            rows << a + "/" + b;
        doc.SnmpGetNext(nullptr, 0, 2, host, "unknown", 1000, 1);
        // The second row's other column fails at the agent, which cuts the walk there.
        QCOMPARE(rows, QStringList({"7/1"}));
    }

    void walkEnds_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("rows");
        // How the walk ended: the end of the table, or no answer that counts as one.
        QTest::addColumn<int>("end");
        const int endOfTable = int(CSnmpWalk::End::EndOfTable);
        const int noAnswer = int(CSnmpWalk::End::NoAnswer);
        // Ends by leaving the column into the next one.
        QTest::newRow("column end") << "unknown"
                                    << ".1.3.6.1.2.1.2.2.1.1" << 2 << endOfTable;
        // The step past the column's end meets an agent error (genErr): that is no answer,
        // and the end of the table is not known.
        QTest::newRow("agent error past the end") << "unknown"
                                                  << ".1.3.6.1.4.1.99999.1.1" << 2 << noAnswer;
        // Ends by noSuchName past the end of the agent's objects.
        QTest::newRow("end of agent") << "threecom"
                                      << ".1.3.6.1.4.1.43.99" << 0 << endOfTable;
        // A column with no rows: the first answer lies outside it.
        QTest::newRow("empty column") << "unknown"
                                      << ".1.3.6.1.4.1.99999.1.0" << 0 << endOfTable;
        // An agent that answers with the names it was asked never makes a walk repeat its
        // step: such an answer is no answer, and the walk ends failed after the time-out.
        QTest::newRow("no progress") << "unknown"
                                     << ".1.3.6.1.4.1.99999.1.2" << 0 << noAnswer;
        QTest::newRow("no progress on row two") << "unknown"
                                                << ".1.3.6.1.4.1.99999.1.3" << 1 << noAnswer;
        // No answer at all.
        QTest::newRow("wrong community") << "unknown-x"
                                         << ".1.3.6.1.2.1.1" << 0 << noAnswer;
    }
    void walkEnds() {
        QFETCH(QString, unit);
        QFETCH(QString, column);
        QFETCH(int, rows);
        QFETCH(int, end);
        CQuorviaDoc doc;
        QString v;
        oid_var items[] = {{column, &v}};
        const QString host = m_tb.endpoint(unit.section('-', 0, 0));
        int n = 0;
        CSnmpStep step = doc.SnmpGetNext(items, 1, 1, host, unit, 300, 0);
        for (; step.row() && n < 100; step = doc.SnmpGetNext(items, 1, 0, host, unit, 300, 0))
            ++n;
        QCOMPARE(n, rows);
        QCOMPARE(int(doc.walkState()->end), end);
        QCOMPARE(doc.walkState()->rows, rows);
        // The last step says how the walk ended; a failed one says why.
        if (end == int(CSnmpWalk::End::EndOfTable)) {
            QCOMPARE(step.kind, CSnmpStep::Kind::Ended);
            QVERIFY(step.result.ok());
        } else {
            QCOMPARE(step.kind, CSnmpStep::Kind::Failed);
            QCOMPARE(step.result.kind, doc.walkState()->result.kind);
            QVERIFY(!step.result.ok());
        }
        // A further step after the end asks nothing and reads nothing.
        QCOMPARE(doc.SnmpGetNext(items, 1, 3, host, unit, 300, 0).kind, CSnmpStep::Kind::Ended);
        QCOMPARE(doc.SnmpGetNext(items, 1, 2, host, unit, 300, 0).kind, CSnmpStep::Kind::Ended);
    }

    void walkBoundFailsTheStep_data() {
        QTest::addColumn<bool>("bulk");
        QTest::newRow("get-next") << false;
        QTest::newRow("GetBulk") << true;
    }
    void walkBoundFailsTheStep() {
        // A bound ends the walk before the table does: the step fails, with no request to
        // blame, and the walk says which bound it was.
        QFETCH(bool, bulk);
        CQuorviaDoc doc;
        CSnmpWalk& walk = *doc.walkState();
        walk.maxRows = 1;
        walk.bulk = bulk;
        QString v;
        oid_var items[] = {{".1.3.6.1.2.1.2.2.1.1", &v}};
        const QString host = m_tb.endpoint("unknown");
        QVERIFY(doc.SnmpGetNext(items, 1, 1, host, "unknown", 1000, 1).row());
        QVERIFY(!v.isEmpty());
        const CSnmpStep next = doc.SnmpGetNext(items, 1, 3, host, "unknown", 1000, 1);
        QCOMPARE(next.kind, CSnmpStep::Kind::Failed);
        QVERIFY(next.result.ok());
        QCOMPARE(walk.end, CSnmpWalk::End::RowLimit);
        QCOMPARE(walk.rows, 1);
    }

    void errorStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("tooBig") << 1;
        QTest::newRow("noSuchName") << 2;
        QTest::newRow("badValue") << 3;
        QTest::newRow("genErr") << 5;
    }
    void errorStatuses() {
        // Every error status fails a get and a set, and ends a walk at its first step
        // (noSuchName as the end of the table, any other as a failure): one request each.
        QFETCH(int, status);
        CErrorAgent agent(status);
        const QString host = QStringLiteral("127.0.0.1:%1").arg(agent.port());
        QString v = "keep";
        oid_var items[] = {{".1.3.6.1.2.1.1.1.0", &v}};
        const CSnmpResult got = SnmpGet(items, 1, host, "any", 1000, 0);
        QCOMPARE(got.kind, CSnmpResult::Kind::AgentError);
        QCOMPARE(got.status, long(status));
        QCOMPARE(v, QString("keep"));
        const CSnmpResult set = SnmpSet(1, items, 1, host, "any", 1000, 0);
        QCOMPARE(set.kind, CSnmpResult::Kind::AgentError);
        QCOMPARE(set.status, long(status));
        CQuorviaDoc doc;
        oid_var col[] = {{".1.3.6.1.2.1.2.2.1.1", &v}};
        const CSnmpStep first = doc.SnmpGetNext(col, 1, 1, host, "any", 1000, 0);
        if (status == 2) {
            QCOMPARE(first.kind, CSnmpStep::Kind::Ended);
        } else {
            QCOMPARE(first.kind, CSnmpStep::Kind::Failed);
            QCOMPARE(first.result.kind, CSnmpResult::Kind::AgentError);
            QCOMPARE(first.result.status, long(status));
        }
        QCOMPARE(doc.SnmpGetNext(col, 1, 3, host, "any", 1000, 0).kind, CSnmpStep::Kind::Ended);
        QCOMPARE(v, QString("keep"));
        QCOMPARE(agent.requests(), 3);
    }

    // A response with the request's id, from the unit, with an error status its version
    // defines, an index within the bindings and the bindings echoed is the agent's refusal: the
    // request ends at once, unretried. Anything else is no answer, and the wait goes on.
    void refusals_data() {
        using Flaw = CErrorAgent::Flaw;
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("flaw");
        QTest::addColumn<bool>("v2c");
        QTest::addColumn<bool>("refused");
        QTest::newRow("noSuchName") << 2 << int(Flaw::None) << false << true;
        QTest::newRow("readOnly") << 4 << int(Flaw::None) << false << true;
        QTest::newRow("genErr") << 5 << int(Flaw::None) << false << true;
        QTest::newRow("noAccess, SNMPv2c") << 6 << int(Flaw::None) << true << true;
        QTest::newRow("inconsistentName, SNMPv2c") << 18 << int(Flaw::None) << true << true;
        QTest::newRow("noAccess in SNMPv1") << 6 << int(Flaw::None) << false << false;
        QTest::newRow("past the SNMPv2c statuses") << 19 << int(Flaw::None) << true << false;
        QTest::newRow("not a response") << 2 << int(Flaw::NotResponse) << false << false;
        QTest::newRow("index past the bindings") << 2 << int(Flaw::IndexTooLarge) << false << false;
        QTest::newRow("names not echoed") << 2 << int(Flaw::RenamedBinding) << false << false;
        QTest::newRow("from another port") << 2 << int(Flaw::OtherPort) << false << false;
    }
    void refusals() {
        QFETCH(int, status);
        QFETCH(int, flaw);
        QFETCH(bool, v2c);
        QFETCH(bool, refused);
        CErrorAgent agent(status, CErrorAgent::Flaw(flaw));
        const QString host = QStringLiteral("127.0.0.1:%1").arg(agent.port());
        CSnmpSession session(host, "any", 300, 1, nullptr, v2c);
        QVERIFY(session.isOpen());
        QString value = "x";
        for (const int command : {SNMP_MSG_GET, SNMP_MSG_SET}) {
            CVarBindList list;
            QVERIFY(command == SNMP_MSG_GET
                        ? AddVariableBindingList(list, ".1.3.6.1.2.1.1.5.0")
                        : AddVariableBindingListSet(0, list, ".1.3.6.1.2.1.1.5.0", value));
            QVERIFY(AddVariableBindingList(list, ".1.3.6.1.2.1.1.6.0"));
            const int before = agent.requests();
            const CSnmpCounters counted = session.counters;
            CSnmpResult result;
            snmp_pdu* answer = session.request(command, list.head(),
                                               CSnmpSession::exactAnswer(list.head()), &result);
            QVERIFY(!answer);
            const int sent = agent.requests() - before;
            if (refused) {
                QCOMPARE(result.kind, CSnmpResult::Kind::AgentError);
                QCOMPARE(result.status, long(status));
                QCOMPARE(sent, 1);
                QCOMPARE(session.counters.retries, counted.retries);
                QCOMPARE(session.counters.timeouts, counted.timeouts);
            } else {
                QCOMPARE(result.kind, CSnmpResult::Kind::TimedOut);
                QCOMPARE(sent, 2); // the request and its one retry
                QCOMPARE(session.counters.timeouts, counted.timeouts + 1);
            }
        }
    }

    void manyThreadsAtOnce() {
        // The library is shared by every worker thread.
        std::atomic<int> ok{0};
        std::vector<std::thread> threads;
        const QStringList units = {"ascend", "portmaster", "patton", "versanet", "cisco"};
        for (const QString& u : units)
            threads.emplace_back([&, u] {
                CQuorviaDoc doc;
                for (int i = 0; i < 10; ++i) {
                    QString d;
                    oid_var items[] = {{".1.3.6.1.2.1.1.1.0", &d}};
                    if (SnmpGet(items, 1, m_tb.endpoint(u), u, 2000, 2).ok() && !d.isEmpty())
                        ++ok;
                    QString ifd;
                    oid_var walk[] = {{".1.3.6.1.2.1.2.2.1.1", &ifd}};
                    int n = 0;
                    for (bool r = doc.SnmpGetNext(walk, 1, 1, m_tb.endpoint(u), u, 2000, 2).row();
                         r; r = doc.SnmpGetNext(walk, 1, 3, m_tb.endpoint(u), u, 2000, 2).row())
                        ++n;
                    if (n > 0)
                        ++ok;
                }
            });
        for (auto& t : threads)
            t.join();
        QCOMPARE(ok.load(), 100);
    }
};

QTEST_GUILESS_MAIN(TestSnmp)
#include "tst_snmp.moc"
