// The make collectors, each reading one unit of the simulated network through
// CUnitCollector::poll into a sink of the test's: rows, identification lines, status texts
// and read states of every make, the fallback and failure paths, showing all ports, and
// stopping or cancelling a unit part way.
#include "SessionRows.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/SettingsStore.h"
#include "collect/UnitCollector.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Records what a collector reports. A stop is handed out once, to the first asking after
// stopAfter matched a status text.
class TestSink : public CCollectorSink {
public:
    // Run on the collector's thread as each status text is reported.
    std::function<void(const QString&)> onStatus;
    std::function<bool(const QString&)> stopAfter;

    void report(int unit, Event kind, const QString& text) override {
        {
            std::lock_guard lock(m_lock);
            units << unit;
            (kind == Event::Status ? statuses : identifications) << text;
        }
        if (kind != Event::Status)
            return;
        if (stopAfter && stopAfter(text) && !m_stopGiven.exchange(true))
            m_stop = true;
        if (onStatus)
            onStatus(text);
    }
    bool takeStop(int) override { return m_stop.exchange(false); }

    // Read once the poll has returned.
    QStringList statuses, identifications;
    QList<int> units;

private:
    std::mutex m_lock;
    std::atomic<bool> m_stop{false}, m_stopGiven{false};
};

// A job as a window's single-unit run makes it, with the settings' waits and request shape.
CUnitJob unitJob(const QString& address, const QString& community) {
    CUnitJob job;
    job.host = job.address = address;
    job.community = community;
    job.timeoutMs = job.rowTimeoutMs = Value(Setting::Timeout).toInt();
    job.retries = job.rowRetries = Value(Setting::Retries).toInt();
    job.window = std::max(1, Value(Setting::RequestWindow));
    job.useBulk = Value(Setting::UseGetBulk) != 0;
    job.bulkRepetitions = std::max(1, Value(Setting::BulkRepetitions));
    return job;
}

// Polls on a thread of its own while this one keeps its event loop going (the relay needs
// it); returns once the poll has.
CUnitOutcome pollUnit(const CUnitJob& job, TestSink& sink,
                      const std::atomic<bool>* cancel = nullptr) {
    CUnitOutcome out;
    std::atomic<bool> done{false};
    std::thread poller([&] {
        out = CUnitCollector::poll(job, &sink, cancel);
        done = true;
    });
    QTest::qWaitFor([&done] { return done.load(); }, 60000);
    poller.join();
    QCoreApplication::sendPostedEvents();
    return out;
}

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

    QString endpointFor(const QString& community) const {
        return m_tb.endpoint(community.section('-', 0, 0));
    }

private Q_SLOTS:
    void unitRows_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<int>("showAll");
        QTest::addColumn<QString>("identification");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<ReadState>("read");
        QTest::addColumn<QString>("readText");

        const auto complete = ReadState::Complete;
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
                                << kAscendRows << complete << QString();
        QTest::newRow("ascend older tables")
            << "ascend-fallback" << 0 << ascendId
            << QStringList{kSysStart, kSysDone, "Total Time Up Retrieved",
                           "Retrieving Session Information . . .",
                           "Retrieving Session Information . . ."} +
                   kAscendUsers +
                   QStringList{"Retrieving Call Status Information . . .",
                               "Retrieving Call Status Information . . ."} +
                   ascendCalls
            << kAscendRows << complete << QString();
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
                           "dsl-gw|010.020.001.012|PPP|||0||||||||1006"}
            << complete << QString();
        // The unit answers but refuses its total time up: no session can be read.
        // %1: the unit's address, which names a single unit in texts.
        QTest::newRow("ascend no time up")
            << "ascend-notimeup" << 0 << ascendId
            << QStringList{kSysStart, kSysDone, "Unable To Retrieve Total Time Up."}
            << QStringList{} << ReadState::Failed
            << "Cannot read the session table from %1: its total time up was refused "
               "(noSuchName)";

        const QString pmId = "pm3-pop2:  [45 days, 3:00:00] OS 3.9.1";
        QTest::newRow("portmaster")
            << "portmaster" << 0 << pmId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Alice", "bob", "CarolW", "dave"})
            << kPortMasterRows << complete << QString();
        QTest::newRow("portmaster all ports")
            << "portmaster" << 1 << pmId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Alice", "", "bob", "", "CarolW", "dave"})
            << QStringList{kPortMasterRows[0], kPmIdle1,           kPortMasterRows[1],
                           kPmIdle3,           kPortMasterRows[2], kPortMasterRows[3]}
            << complete << QString();

        const QString pattonId = "ras-pop3:  [20 days, 7:45:12] Rev. 3.2.5";
        // The call total of 3 ends the walk before henry.
        QTest::newRow("patton") << "patton" << 0 << pattonId
                                << QStringList{kSysStart, kSysDone, "Active Call Total Retrieved.",
                                               "Retrieving User Information . . ."} +
                                       users({"Eve", "FRANK", "grace"})
                                << kPattonRows.mid(0, 3) << complete << QString();
        QTest::newRow("patton no call total")
            << "patton-nototal" << 0 << pattonId
            << QStringList{kSysStart, kSysDone, "Unable To Retrieve Active Call Total.",
                           "Retrieving User Information . . ."} +
                   users({"Eve", "FRANK", "grace", "henry"})
            << kPattonRows << complete << QString();

        const QString vnId = "vna-pop4:  [3 days, 22:10:05] ";
        QTest::newRow("versanet") << "versanet" << 0 << vnId
                                  << QStringList{kSysStart, kSysDone,
                                                 "Retrieving User Information . . ."} +
                                         users({"Ivan", "judy", " ", "Kim.Lee"})
                                  << kVersaNetRows << complete << QString();
        QTest::newRow("versanet all sessions")
            << "versanet" << 1 << vnId
            << QStringList{kSysStart, kSysDone, "Retrieving User Information . . ."} +
                   users({"Ivan", "", "judy", " ", "Kim.Lee"})
            << QStringList{kVersaNetRows[0], kVnEmpty, kVersaNetRows[1], kVersaNetRows[2],
                           kVersaNetRows[3]}
            << complete << QString();

        QTest::newRow("cisco") << "cisco" << 0 << "as5300-pop5:  [61 days, 4:12:40] IOS: 12.1(5)T9"
                               << QStringList{kSysStart, kSysDone,
                                              "Retrieving User Information . . ."} +
                                      users({"Lisa", "MIKE", "nina", "Oscar"})
                               << kCiscoRows << complete << QString();

        QTest::newRow("3com") << "threecom" << 0 << QString() << QStringList{kSysStart, kSysDone}
                              << QStringList{} << complete << QString();
        QTest::newRow("unknown make")
            << "unknown" << 0 << QString() << QStringList{kSysStart, kSysDone} << QStringList{}
            << complete << QString();
    }

    // A unit whose table lists every port, idle ones too, tells its capacity whichever ports
    // the list shows; one whose table lists only sessions tells none.
    void portsTold_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<int>("showAll");
        QTest::addColumn<int>("ports");
        QTest::newRow("portmaster") << "portmaster" << 0 << 6;
        QTest::newRow("portmaster all ports") << "portmaster" << 1 << 6;
        QTest::newRow("ascend") << "ascend" << 0 << 0;
    }
    void portsTold() {
        QFETCH(QString, community);
        QFETCH(int, showAll);
        QFETCH(int, ports);
        CUnitJob job = unitJob(endpointFor(community), community);
        job.showAll = showAll;
        TestSink sink;
        const CUnitOutcome out = pollUnit(job, sink);
        QCOMPARE(out.read, ReadState::Complete);
        QCOMPARE(out.ports, ports);
    }

    void unitRows() {
        QFETCH(QString, community);
        QFETCH(int, showAll);
        QFETCH(QString, identification);
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, rows);
        QFETCH(ReadState, read);
        QFETCH(QString, readText);

        CUnitJob job = unitJob(endpointFor(community), community);
        job.showAll = showAll;
        job.index = 2; // texts are reported under the job's own place in the run
        TestSink sink;
        const CUnitOutcome out = pollUnit(job, sink);
        QCOMPARE(out.reach, CUnitOutcome::Reach::Answered);
        QVERIFY(!out.unreachable);
        QVERIFY(!out.stopped);
        QCOMPARE(out.address, job.address);
        QCOMPARE(sink.identifications,
                 identification.isNull() ? QStringList{} : QStringList{identification});
        QCOMPARE(sink.statuses, statuses);
        QCOMPARE(out.lastStatus, statuses.last());
        QCOMPARE(QSet<int>(sink.units.cbegin(), sink.units.cend()), QSet<int>{2});
        QCOMPARE(sessionRowTexts(out.rows), rows);
        QCOMPARE(out.read, read);
        QCOMPARE(out.readText, readText.isNull() ? readText : readText.arg(job.address));
        // Host names are not looked up, and a single unit has no alias.
        QCOMPARE(out.rows.m_csaHostName, QStringList(rows.size()));
        QCOMPARE(out.rows.m_csaAlias, QStringList(rows.size()));
        // Every request was answered at the first asking.
        QVERIFY(out.counters.requests > 0);
        QCOMPARE(out.counters.retries + out.counters.timeouts, 0);
    }

    // As one unit of a group, every Ascend row carries the unit's alias, and a session
    // without a call still gets its call reference as session number.
    void ascendAsGroupUnit() {
        CUnitJob job = unitJob(m_tb.endpoint("ascend"), "ascend");
        job.alias = "pop1";
        TestSink sink;
        const CUnitOutcome out = pollUnit(job, sink);
        QCOMPARE(out.rows.m_csaAlias, QStringList(5, "pop1"));
        QCOMPARE(out.rows.m_csaSession, (QStringList{"1001", "1002", "1004", "1005", "1006"}));
        QCOMPARE(out.rows.m_csaModem.at(2), QString());
    }

    // Stop taken at the first user: the rows read so far stay, the unit is marked stopped
    // and nothing more of its sessions is asked. For an Ascend unit that ends phase 1 only:
    // the call walk still completes the row found, and ends as soon as that row has its call.
    void stopAtFirstUser_data() {
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("statusesAfterStop");
        QTest::newRow("ascend") << "ascend" << kAscendRows[0]
                                << QStringList{"Retrieving Call Status Information . . ."};
        QTest::newRow("portmaster") << "portmaster" << kPortMasterRows[0] << QStringList{};
        QTest::newRow("patton") << "patton" << kPattonRows[0] << QStringList{};
        QTest::newRow("versanet") << "versanet" << kVersaNetRows[0] << QStringList{};
        QTest::newRow("cisco") << "cisco" << kCiscoRows[0] << QStringList{};
    }

    void stopAtFirstUser() {
        QFETCH(QString, community);
        QFETCH(QString, row);
        QFETCH(QStringList, statusesAfterStop);

        TestSink sink;
        sink.stopAfter = [](const QString& s) { return s.startsWith("Retrieving Users: ["); };
        const CUnitOutcome out = pollUnit(unitJob(endpointFor(community), community), sink);
        QVERIFY(out.stopped);
        QVERIFY(!out.unreachable);
        QCOMPARE(sessionRowTexts(out.rows), QStringList{row});
        const auto first =
            std::find_if(sink.statuses.cbegin(), sink.statuses.cend(),
                         [](const QString& s) { return s.startsWith("Retrieving Users: ["); });
        QVERIFY(first != sink.statuses.cend());
        QCOMPARE(QStringList(first + 1, sink.statuses.cend()), statusesAfterStop);
    }

    // Cancelled mid-walk: the unit's sessions are cancelled, so nothing more is sent, not even
    // the rows' own gets, nothing more is reported, and the poll returns at once. Every request
    // that went out is in the outcome's counts.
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
        std::atomic<bool> cancel{false};
        TestSink sink;
        sink.onStatus = [&](const QString& s) {
            if (s == killAt) {
                cancel = true;
                // Requests already on their way (pipelined gets, the other walk) reach the
                // relay before this mark; what comes after it was sent after the cancel.
                relay.sendMark();
            }
        };
        const CUnitOutcome out = pollUnit(unitJob(relay.endpoint(), community), sink, &cancel);
        QVERIFY(cancel.load());
        // The poll has returned: all it ever sent comes before this second mark.
        relay.sendMark();
        QTRY_COMPARE(relay.marks.size(), 2);
        QCOMPARE(sink.statuses.last(), killAt);
        QCOMPARE(relay.marks.at(1) - relay.marks.at(0), 0);
        QCOMPARE(out.counters.requests + out.counters.retries, relay.requests.load());
    }

    // A unit that does not answer its system objects: no make, no identification, no rows,
    // and it is not taken as stopped.
    void unreachableUnit() {
        UdpRelay relay;
        QVERIFY(relay.start(quint16(m_tb.endpoint("cisco").section(':', 1).toUInt())));
        TestSink sink;
        // Any other community gets no answer at all.
        const CUnitOutcome out = pollUnit(unitJob(relay.endpoint(), "silent"), sink);
        QCOMPARE(out.reach, CUnitOutcome::Reach::Unreachable);
        QVERIFY(out.unreachable);
        QVERIFY(!out.stopped);
        QCOMPARE(out.make, 0);
        QVERIFY(sink.identifications.isEmpty());
        QCOMPARE(sink.statuses, (QStringList{kSysStart, "Error Retrieving System Information."}));
        QCOMPARE(out.rows.rowCount(), 0);
        // The first request and its one retry, each waited for in vain.
        QCOMPARE(relay.requests.load(), 2);
        QCOMPARE(out.counters.requests, 1);
        QCOMPARE(out.counters.retries, 1);
        QCOMPARE(out.counters.timeouts, 1);
    }
};

QTEST_GUILESS_MAIN(TestCollectors)
#include "tst_collectors.moc"
