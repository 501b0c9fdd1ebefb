// The make collectors, driven through whole unit runs of the collection worker against the
// simulated network: rows, identification lines and status texts of every make, the fallback
// and failure paths, "ShowAllLucent", and stopping or killing a run part way.
#include "SessionRows.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

// What one run reported to its owner.
struct RunReport {
    QStringList statuses;
    QStringList identifications;
    int completions = 0;   // after the unit
    int endings = 0;       // after the run
    bool ended = false;    // runEnded
    bool finished = false; // the run ended in time
};

// Runs on the worker thread as each status text is sent.
using StatusHook = std::function<void(CGetInfoThread&, const QString&)>;

struct WorkerDisposer {
    void operator()(CGetInfoThread* w) const {
        w->Kill();
        CThreadWrapper::dispose(w);
    }
};
using WorkerPtr = std::unique_ptr<CGetInfoThread, WorkerDisposer>;

const QString kSysStart = "Retrieving System Information . . .";
const QString kSysDone = "System Information Retrieved";

QStringList users(const QStringList& names) {
    QStringList out;
    for (const QString& n : names)
        out << "Retrieving Users: [" + n + "]";
    return out;
}

// Full rows of each unit as the README of the units gives them.
const QStringList kAscendRows = {
    "jsmith|010.020.001.005|PPP|[1:5] + [2:17]|00:01:02:05|1|28800|26400|1524|182734|1043278|"
    "1001|N/A|1001",
    "mjones|010.020.001.006|Multilink PPP|[0:0] + [2:18]|01:01:01:01|25|64000|64000|1500|"
    "5423312|20398112|1002|N/A|1002",
    "pat.kelly|010.020.001.009|None|||0||||||1004||1004",
    "termuser|000.000.000.000|Terminal Server|[1:7] + [2:20]|00:00:00:00|0|21600|24000||||1005|"
    "N/A|1005",
    "dsl-gw|010.020.001.012|PPP|[1:8] + [3:1]|10:00:00:00|240|33600|31200|1524|7712345|"
    "190283746|1006|N/A|1006"};
const QStringList kAscendUsers =
    users({"jsmith", "mjones", "Old.Caller", "pat.kelly", "termuser", "dsl-gw"});

const QString kPmIdle1 = "|000.000.000.000|None|S1|00:00:00:00|0|0|0|1500|0|0|0|00:00:00:00|";
const QString kPmIdle3 = "|000.000.000.000|None|S3|00:00:00:00|0|0|0|1500|0|0|0|00:00:00:00|";
const QStringList kPortMasterRows = {
    "Alice|010.030.000.011|Network/PPP|S0|00:23:59:59|23|28800|26400|1500|481233|2291847|"
    "1024001|00:00:00:12|",
    "bob|000.000.000.000|Login|S2|02:00:00:01|48|33600|31200|1500|10233|88212|1024002|"
    "01:23:59:00|",
    "CarolW|010.030.000.014|None|S4|12:05:03:02|293|31200|28800|1500|3349112|40112873|1024003|"
    "00:00:05:00|",
    "dave|010.030.000.015|Two-Way|S5|00:05:03:02|5|26400|24000|1500|99121|1203311|1024004|"
    "00:00:00:00|"};

const QStringList kPattonRows = {
    "Eve|010.050.000.021|PPP|IF-1:LNK-3:DSP-7|00:03:25:10|3|33600|31200|1500|312877|2048331|101|"
    "0:00:40|",
    "FRANK|010.050.000.023|SLIP|IF-2:LNK-1:DSP-9|12:01:00:00|289|28800|26400|1006|5120033|"
    "77231009|103|1:10:00|",
    "grace|010.050.000.024|None|IF-2:LNK-2:DSP-10|00:00:45:00|0|24000|21600|1500|33912|120044|"
    "104|0:02:30|",
    "henry|010.050.000.025|SHELL|IF-2:LNK-3:DSP-11|00:00:01:10|0|31200|28800|1500|2205|4410|105|"
    "0:00:05|"};

const QString kVnEmpty =
    "|000.000.000.000|Auto|[3:18]|00:00:00:00|0|0|0|1500|0|0|3.18|00:00:00:00|";
const QStringList kVersaNetRows = {
    "Ivan|010.060.000.031|PPP|[3:17]|01:01:00:00|25|33600|31200|1500|228812|1992837|3.17|"
    "00:00:59:00|",
    "judy|010.060.000.032|None|[12:5]|01:01:01:00|25|28800|26400|1524|77123|612009|12.5|"
    "00:00:00:00|",
    " |000.000.000.000|Auto|[12:6]|00:00:59:00|0|19200|19200|N/A|N/A|N/A|12.6|00:00:12:00|",
    "Kim.Lee|010.060.000.034|SLIP|[12:7]|01:09:20:00|33|24000|21600|1006|5120|40960|12.7|"
    "00:00:03:00|"};

const QStringList kCiscoRows = {
    "Lisa|010.040.000.021|Analog|[1:23] + [0:0:12]|01:02:03:04|26|28800|26400|1500|402211|"
    "3390124|31|N/A|",
    "MIKE|010.040.000.022|Digital|[0:0] + [0:1:5]|00:05:00:00|5|64000|64000|1500|8812331|"
    "61200398|N/A|N/A|",
    "nina|010.040.000.023|Unknown|[2:3] + [0:2:7]|00:00:10:00|0|N/A|N/A|N/A|N/A|N/A|33|N/A|",
    "Oscar|010.040.000.024|v.120|[1:24] + [1:0:9]|00:15:03:02|15|33600|31200|1524|88123|771002|"
    "34|N/A|"};

// Passes SNMP datagrams between the worker and one unit and counts the requests, to see how
// far a collector goes after it was told to give up.
class UdpRelay : public QObject {
public:
    bool start(quint16 unitPort) {
        m_unitPort = unitPort;
        m_front.setProxy(QNetworkProxy::NoProxy);
        m_back.setProxy(QNetworkProxy::NoProxy);
        if (!m_front.bind(QHostAddress::LocalHost, 0) || !m_back.bind(QHostAddress::LocalHost, 0))
            return false;
        connect(&m_front, &QUdpSocket::readyRead, this, [this] {
            while (m_front.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_front.receiveDatagram();
                if (d.data() == kMark) {
                    marks << requests.load();
                    continue;
                }
                m_client = d.senderAddress();
                m_clientPort = quint16(d.senderPort());
                ++requests;
                m_back.writeDatagram(d.data(), QHostAddress::LocalHost, m_unitPort);
            }
        });
        connect(&m_back, &QUdpSocket::readyRead, this, [this] {
            while (m_back.hasPendingDatagrams())
                m_front.writeDatagram(m_back.receiveDatagram().data(), m_client, m_clientPort);
        });
        return true;
    }
    QString endpoint() const { return "127.0.0.1:" + QString::number(m_front.localPort()); }

    // Sends a mark, from any thread: the relay notes how many requests had come before it.
    // Datagrams on loopback arrive in the order they were sent, so a request that was sent
    // before the mark is counted before it.
    void sendMark() const {
        QUdpSocket s;
        s.setProxy(QNetworkProxy::NoProxy);
        s.writeDatagram(kMark, QHostAddress::LocalHost, m_front.localPort());
    }

    std::atomic<int> requests{0};
    QList<int> marks; // the requests before each mark, on the relay's thread

private:
    static inline const QByteArray kMark = QByteArrayLiteral("quorvia-test-mark");
    QUdpSocket m_front, m_back;
    QHostAddress m_client;
    quint16 m_clientPort = 0;
    quint16 m_unitPort = 0;
};

} // namespace

class TestCollectors : public CTestbedSuite {
    Q_OBJECT

    CHostParams m_hp;

    WorkerPtr newWorker(CQuorviaDoc& doc) { return WorkerPtr(new CGetInfoThread(&m_hp, &doc)); }

    // One unit run of the worker, the way a window starts it; returns when the thread ended.
    RunReport run(CGetInfoThread& w, const QString& address, const QString& community,
                  const StatusHook& hook = {}) {
        CHostParams::Fields f;
        f.polledAddress = address;
        f.community = community;
        m_hp.set(f);
        RunReport r;
        QObject ctx;
        connect(&w, &CGetInfoThread::status, &ctx, [&r](const QString& s) { r.statuses << s; });
        connect(&w, &CGetInfoThread::identification, &ctx,
                [&r](const QString& s) { r.identifications << s; });
        connect(&w, &CGetInfoThread::completion, &ctx,
                [&r](bool ending) { ++(ending ? r.endings : r.completions); });
        connect(&w, &CGetInfoThread::runEnded, &ctx, [&r] { r.ended = true; });
        if (hook)
            connect(
                &w, &CGetInfoThread::status, &ctx, [&w, hook](const QString& s) { hook(w, s); },
                Qt::DirectConnection);
        if (!w.start(RunKind::Unit))
            return r;
        // Keep the event loop going (the relay needs it) until the done event; a killed run
        // sends no runEnded to wait for.
        r.finished = QTest::qWaitFor([&w] { return w.waitDone(0); }, 30000);
        QCoreApplication::sendPostedEvents();
        return r;
    }

    QString endpointFor(const QString& community) const {
        return m_tb.endpoint(community.section('-', 0, 0));
    }

private Q_SLOTS:
    void cleanup() { Store(Setting::ShowAllLucent, 0); }

    void unitRows_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<int>("showAll");
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("rows");

        const QString ascendId = "max-pop1:  [12 days, 3:04:05]  V:8.0.2";
        const QStringList ascendCalls = {
            "Retrieving Call Stats: [1001]", "Working . . . ",
            "Retrieving Call Stats: [1002]", "Retrieving Call Stats: [2999]",
            "Retrieving Call Stats: [1005]", "Retrieving Call Stats: [1006]"};
        QTest::newRow("ascend") << "ascend" << 0 << ascendId
                                << QStringList{kSysStart, kSysDone, "Total Time Up Retrieved",
                                               "Retrieving Session Information . . ."} +
                                       kAscendUsers +
                                       QStringList{"Retrieving Call Status Information . . ."} +
                                       ascendCalls
                                << kAscendRows;
        QTest::newRow("ascend older tables")
            << "ascend-fallback" << 0 << ascendId
            << QStringList{kSysStart, kSysDone, "Total Time Up Retrieved",
                           "Retrieving Session Information . . .",
                           "Retrieving Session Information . . ."} +
                   kAscendUsers +
                   QStringList{"Retrieving Call Status Information . . .",
                               "Retrieving Call Status Information . . ."} +
                   ascendCalls
            << kAscendRows;
        // Without call data the sessions keep only what the session table gave.
        QTest::newRow("ascend no call tables")
            << "ascend-nocalls" << 0 << ascendId
            << QStringList{kSysStart, kSysDone, "Total Time Up Retrieved",
                           "Retrieving Session Information . . ."} +
                   kAscendUsers +
                   QStringList{"Retrieving Call Status Information . . .",
                               "Retrieving Call Status Information . . .",
                               "Cannot Retrieve Call Status Information"}
            << QStringList{"jsmith|010.020.001.005|PPP|||0||||||||1001",
                           "mjones|010.020.001.006|Multilink PPP|||0||||||||1002",
                           "pat.kelly|010.020.001.009|None|||0||||||||1004",
                           "termuser|000.000.000.000|Terminal Server|||0||||||||1005",
                           "dsl-gw|010.020.001.012|PPP|||0||||||||1006"};
        QTest::newRow("ascend no time up")
            << "ascend-notimeup" << 0 << ascendId
            << QStringList{kSysStart, kSysDone, "Unable To Retrieve Total Time Up.",
                           "Cannot read the session table from %1: its total time up was "
                           "refused (noSuchName)"}
            << QStringList{};

        const QString pmId = "pm3-pop2:  [45 days, 3:00:00] OS 3.9.1";
        QTest::newRow("portmaster")
            << "portmaster" << 0 << pmId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Alice", "bob", "CarolW", "dave"})
            << kPortMasterRows;
        QTest::newRow("portmaster all ports")
            << "portmaster" << 1 << pmId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Alice", "", "bob", "", "CarolW", "dave"})
            << QStringList{kPortMasterRows[0], kPmIdle1,           kPortMasterRows[1],
                           kPmIdle3,           kPortMasterRows[2], kPortMasterRows[3]};

        const QString pattonId = "ras-pop3:  [20 days, 7:45:12] Rev. 3.2.5";
        // The call total of 3 ends the walk before henry.
        QTest::newRow("patton") << "patton" << 0 << pattonId
                                << QStringList{kSysStart, kSysDone, "Active Call Total Retrieved.",
                                               "Retrieving User Information . . ."} +
                                       users({"Eve", "FRANK", "grace"})
                                << kPattonRows.mid(0, 3);
        QTest::newRow("patton no call total")
            << "patton-nototal" << 0 << pattonId
            << QStringList{kSysStart, kSysDone, "Unable To Retrieve Active Call Total.",
                           "Retrieving User Information . . ."} +
                   users({"Eve", "FRANK", "grace", "henry"})
            << kPattonRows;

        const QString vnId = "vna-pop4:  [3 days, 22:10:05] ";
        QTest::newRow("versanet") << "versanet" << 0 << vnId
                                  << QStringList{kSysStart, kSysDone,
                                                 "Retrieving User Information . . ."} +
                                         users({"Ivan", "judy", " ", "Kim.Lee"})
                                  << kVersaNetRows;
        QTest::newRow("versanet all sessions")
            << "versanet" << 1 << vnId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Ivan", "", "judy", " ", "Kim.Lee"})
            << QStringList{kVersaNetRows[0], kVnEmpty, kVersaNetRows[1], kVersaNetRows[2],
                           kVersaNetRows[3]};

        QTest::newRow("cisco") << "cisco" << 0 << "as5300-pop5:  [61 days, 4:12:40] IOS: 12.1(5)T9"
                               << QStringList{kSysStart, kSysDone,
                                              "Retrieving User Information . . ."} +
                                      users({"Lisa", "MIKE", "nina", "Oscar"})
                               << kCiscoRows;

        QTest::newRow("3com") << "threecom" << 0 << QString() << QStringList{kSysStart, kSysDone}
                              << QStringList{};
        QTest::newRow("unknown make")
            << "unknown" << 0 << QString() << QStringList{kSysStart, kSysDone} << QStringList{};
    }

    void unitRows() {
        QFETCH(QString, community);
        QFETCH(int, showAll);
        QFETCH(QString, identification);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, rows);
        Store(Setting::ShowAllLucent, showAll);

        CQuorviaDoc doc;
        WorkerPtr w = newWorker(doc);
        const RunReport r = run(*w, endpointFor(community), community);
        QVERIFY(r.ended);
        QCOMPARE(r.identifications,
                 identification.isNull() ? QStringList{} : QStringList{identification});
        // %1: the unit's address, which names a single unit in texts.
        for (QString& s : statuses)
            if (s.contains("%1"))
                s = s.arg(endpointFor(community));
        QCOMPARE(r.statuses, statuses);
        QCOMPARE(sessionRowTexts(doc), rows);
        QCOMPARE(r.completions, 1);
        QCOMPARE(r.endings, 1);
        // Host names are not looked up, and a single unit has no alias.
        QCOMPARE(doc.m_csaHostName, QStringList(rows.size()));
        QCOMPARE(doc.m_csaAlias, QStringList(rows.size()));
    }

    // As one unit of a group, every Ascend row carries the unit's alias, and a session
    // without a call still gets its call reference as session number.
    void ascendAsGroupUnit() {
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_strHost = m_tb.endpoint("ascend");
        doc.m_strCommunity = "ascend";
        doc.m_strAlias = "pop1";
        WorkerPtr w = newWorker(doc);
        const RunReport r = run(*w, QString(), QString());
        QVERIFY(r.ended);
        QCOMPARE(doc.m_csaAlias, QStringList(5, "pop1"));
        QCOMPARE(doc.m_csaSession, (QStringList{"1001", "1002", "1004", "1005", "1006"}));
        QCOMPARE(doc.m_csaModem.at(2), QString());
    }

    // Stop pressed at the first user: the rows read so far stay and "Stopped!" follows.
    // For an Ascend unit that ends phase 1 only: the call walk still completes the row found,
    // and ends as soon as that row has its call.
    void stopAtFirstUser_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("statusesAfterStop");
        QTest::newRow("ascend") << "ascend" << kAscendRows[0]
                                << QStringList{"Retrieving Call Status Information . . .",
                                               "Stopped!"};
        QTest::newRow("portmaster")
            << "portmaster" << kPortMasterRows[0] << QStringList{"Stopped!"};
        QTest::newRow("patton") << "patton" << kPattonRows[0] << QStringList{"Stopped!"};
        QTest::newRow("versanet") << "versanet" << kVersaNetRows[0] << QStringList{"Stopped!"};
        QTest::newRow("cisco") << "cisco" << kCiscoRows[0] << QStringList{"Stopped!"};
    }

    void stopAtFirstUser() {
        QFETCH(QString, community);
        QFETCH(QString, row);
        QFETCH(QStringList, statusesAfterStop);

        CQuorviaDoc doc;
        WorkerPtr w = newWorker(doc);
        std::atomic<bool> stopped{false};
        const RunReport r =
            run(*w, endpointFor(community), community,
                [&stopped](CGetInfoThread& worker, const QString& s) {
                    if (s.startsWith("Retrieving Users: [") && !stopped.exchange(true))
                        worker.Stop();
                });
        QVERIFY(r.ended);
        QCOMPARE(sessionRowTexts(doc), QStringList{row});
        const auto first =
            std::find_if(r.statuses.cbegin(), r.statuses.cend(),
                         [](const QString& s) { return s.startsWith("Retrieving Users: ["); });
        QVERIFY(first != r.statuses.cend());
        QCOMPARE(QStringList(first + 1, r.statuses.cend()), statusesAfterStop);
        QCOMPARE(r.endings, 1);
    }

    // Killed mid-walk: the kill cancels the unit's sessions, so nothing more is sent, not even
    // the rows' own gets; nothing more is reported and the window's table stays as it was.
    void killMidWalk_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("killAt");
        QTest::newRow("ascend sessions") << "ascend"
                                         << "Retrieving Users: [jsmith]";
        QTest::newRow("ascend calls") << "ascend"
                                      << "Retrieving Call Stats: [1001]";
        QTest::newRow("portmaster") << "portmaster"
                                    << "Retrieving Users: [Alice]";
        QTest::newRow("patton") << "patton"
                                << "Retrieving Users: [Eve]";
        QTest::newRow("versanet") << "versanet"
                                  << "Retrieving Users: [Ivan]";
        QTest::newRow("cisco") << "cisco"
                               << "Retrieving Users: [Lisa]";
    }

    void killMidWalk() {
        QFETCH(QString, community);
        QFETCH(QString, killAt);

        UdpRelay relay;
        QVERIFY(relay.start(quint16(m_tb.endpoint(community).section(':', 1).toUInt())));
        CQuorviaDoc doc;
        doc.m_csaUsername = {"earlier"};
        doc.m_csaModem = {"[9:9]"};
        WorkerPtr w = newWorker(doc);
        const RunReport r =
            run(*w, relay.endpoint(), community, [&](CGetInfoThread& worker, const QString& s) {
                if (s == killAt) {
                    worker.Kill();
                    // Requests already on their way (pipelined gets, the other walk) reach
                    // the relay before this mark; what comes after it was sent after the kill.
                    relay.sendMark();
                }
            });
        QVERIFY(r.finished);
        // The worker's thread has ended: all it ever sent comes before this second mark.
        relay.sendMark();
        QTRY_COMPARE(relay.marks.size(), 2);
        QVERIFY(!r.ended);
        QCOMPARE(r.completions + r.endings, 0);
        QCOMPARE(r.statuses.last(), killAt);
        QCOMPARE(doc.m_csaUsername, QStringList{"earlier"});
        QCOMPARE(doc.m_csaModem, QStringList{"[9:9]"});
        QVERIFY(doc.m_csaElapsed.isEmpty());
        QCOMPARE(relay.marks.at(1) - relay.marks.at(0), 0);
    }

    // A unit that stops answering after an earlier run read it: nothing from that run is
    // taken for it (make, identification, texts), and the run is not counted as stopped.
    void unreachableUnit_data() {
        QTest::addColumn<QString>("community");
        QTest::newRow("ascend") << "ascend";
        QTest::newRow("portmaster") << "portmaster";
        QTest::newRow("patton") << "patton";
        QTest::newRow("versanet") << "versanet";
        QTest::newRow("cisco") << "cisco";
    }

    void unreachableUnit() {
        QFETCH(QString, community);
        const QStringList statuses = {kSysStart, "Error Retrieving System Information."};
        CQuorviaDoc doc;
        WorkerPtr w = newWorker(doc);
        QVERIFY(run(*w, m_tb.endpoint(community), community).ended);
        QVERIFY(doc.rowCount() > 0);
        doc.ClearDataArrays();
        // Any other community gets no answer at all.
        const RunReport r = run(*w, m_tb.endpoint(community), "silent");
        QVERIFY(r.ended);
        QVERIFY(r.identifications.isEmpty());
        QCOMPARE(r.statuses, statuses);
        QCOMPARE(doc.rowCount(), 0);
        QCOMPARE(r.endings, 1);
    }
};

QTEST_GUILESS_MAIN(TestCollectors)
#include "tst_collectors.moc"
