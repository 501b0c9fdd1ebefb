// Hang-up requests against the simulated units: what each make ends up holding after a
// hang-up, what a read-only community or an unusable session text does, and the worker's
// members that take their texts from the document's table.
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "collect/UnitType.h"
#include "document/QuorviaDoc.h"
#include "hangup/AutoHangUpPass.h"
#include "hangup/HangUp.h"
#include "hangup/SessionHangUp.h"
#include "run/GetInfoThread.h"
#include "snmp/Snmp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

namespace {
const int kTimeout = 500, kRetries = 1;

// Which request a row of the tables sends: the make, the session or modem text and the
// service text.
struct Request {
    QString make, text, service;
};

int send(const Request& r, const QString& host, const QString& communityText,
         QStringList* debug = nullptr) {
    const CSnmpCredentials community = CSnmpCredentials::Community(communityText);
    if (r.make == "ascend")
        return HangUpAscend(r.text, host, community, kTimeout, kRetries);
    if (r.make == "patton")
        return HangUpPatton(r.text, host, community, kTimeout, kRetries);
    if (r.make == "versanet")
        return HangUpVersaNet(r.text, host, community, kTimeout, kRetries);
    if (r.make == "cisco")
        return HangUpCisco(r.text, r.service, host, community, kTimeout, kRetries,
                           [debug](const QString& line) {
                               if (debug)
                                   *debug << line;
                           });
    return -1;
}
} // namespace

class TestHangUp : public CTestbedSuite {
    Q_OBJECT
public:
    TestHangUp() : CTestbedSuite(kTimeout, kRetries) {}

private Q_SLOTS:
    // Session texts that cannot name a call, and calls the unit does not have: refused with
    // the write community, with nothing or only the failing request sent.
    void refused_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("requests");
        const QString modem = "1.3.6.1.4.1.9.9.47.1.3.2.1.4.";
        QTest::newRow("cisco digital") << "cisco"
                                       << "[1:24] + [0:1:5]"
                                       << "Digital" << QStringList{};
        QTest::newRow("cisco no modem") << "cisco"
                                        << "N/A"
                                        << "Analog" << QStringList{};
        QTest::newRow("cisco empty modem") << "cisco"
                                           << ""
                                           << "Analog" << QStringList{};
        QTest::newRow("cisco no plus") << "cisco"
                                       << "[1:24]"
                                       << "Analog" << QStringList{};
        // Modem 2/3 has no control object: the first set fails, so no second one follows.
        QTest::newRow("cisco missing modem") << "cisco"
                                             << "[2:3] + [0:2:7]"
                                             << "Unknown" << QStringList{"SET " + modem + "2.3=1"};
        QTest::newRow("versanet n/a") << "versanet"
                                      << "N/A"
                                      << "" << QStringList{};
        QTest::newRow("versanet empty") << "versanet"
                                        << ""
                                        << "" << QStringList{};
        // No such call: the index read fails, so nothing is set.
        QTest::newRow("ascend unknown call")
            << "ascend"
            << "4711"
            << "" << QStringList{"GET 1.3.6.1.4.1.529.12.3.1.2.4711"};
        QTest::newRow("patton unknown call")
            << "patton"
            << "199"
            << "" << QStringList{"SET 1.3.6.1.4.1.1768.5.100.1.3.199=10"};
    }
    void refused() {
        QFETCH(QString, make);
        QFETCH(QString, text);
        QFETCH(QString, service);
        QStringList debug;
        const qint64 mark = logSize();
        QCOMPARE(send({make, text, service}, m_tb.endpoint(make), make, &debug), 0);
        // A refusal (an error status) is the agent's answer: each request goes out once.
        QFETCH(QStringList, requests);
        QCOMPARE(requestsSince(mark), requests);
        QCOMPARE(debug, service == "Digital" ? QStringList{"Cannot Terminate Digital Cisco Calls"}
                                             : QStringList{});
    }

    // The read-only community refuses every make, and a request that depends on a refused
    // set is not sent. The write community then ends the session with the exact requests,
    // and the unit reads back what they wrote.
    void hangUpByMake_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("readOnlyRequests");
        // Objects and their values, as "oid=value".
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QString ascend = "1.3.6.1.4.1.529.12.";
        // Call reference 1002 has status index 2: the set goes to the index, not the call.
        QTest::newRow("ascend") << "ascend"
                                << "1002"
                                << ""
                                << QStringList{"GET " + ascend + "3.1.2.1002",
                                               "SET " + ascend + "2.1.2.2=1"}
                                << 2 << QStringList{"." + ascend + "2.1.2.2=2"}
                                << QStringList{"." + ascend + "2.1.2.2=1"};
        const QString patton = "1.3.6.1.4.1.1768.5.100.1.3.";
        QTest::newRow("patton") << "patton"
                                << "103"
                                << "" << QStringList{"SET " + patton + "103=10"} << 1
                                << QStringList{"." + patton + "103=9"}
                                << QStringList{"." + patton + "103=10", "." + patton + "101=9"};
        const QString vna = "1.3.6.1.4.1.2180.1.5.";
        QTest::newRow("versanet") << "versanet"
                                  << "12.5"
                                  << ""
                                  << QStringList{"SET " + vna + "2=12, " + vna + "3=5",
                                                 "SET " + vna + "1=1"}
                                  << 1 << QStringList{"." + vna + "1=0", "." + vna + "2=0"}
                                  << QStringList{"." + vna + "1=1", "." + vna + "2=12",
                                                 "." + vna + "3=5"};
        const QString cisco = "1.3.6.1.4.1.9.9.47.1.3.2.1.4.";
        QTest::newRow("cisco") << "cisco"
                               << "[1:23] + [0:0:12]"
                               << "Analog"
                               << QStringList{"SET " + cisco + "1.23=1", "SET " + cisco + "1.23=2"}
                               << 1 << QStringList{"." + cisco + "1.23=0"}
                               << QStringList{"." + cisco + "1.23=2", "." + cisco + "1.24=0"};
    }
    void hangUpByMake() {
        QFETCH(QString, make);
        QFETCH(QString, text);
        QFETCH(QString, service);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const QString host = m_tb.endpoint(make);
        const Request r{make, text, service};

        qint64 mark = logSize();
        QCOMPARE(send(r, host, make + "-ro"), 0);
        // The refused set is the agent's answer: it is not sent again.
        QFETCH(int, readOnlyRequests);
        QCOMPARE(int(requestsSince(mark).size()), readOnlyRequests);
        for (const QString& v : before)
            QCOMPARE(read(make, v.section('=', 0, 0)), v.section('=', 1));

        mark = logSize();
        QCOMPARE(send(r, host, make), 1);
        QCOMPARE(requestsSince(mark), requests);
        for (const QString& v : after)
            QCOMPARE(read(make, v.section('=', 0, 0)), v.section('=', 1));
    }

    void ciscoModem_data() {
        QTest::addColumn<QString>("modem");
        QTest::addColumn<int>("ok");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("port");
        QTest::newRow("analog") << "[1:23] + [0:0:12]" << 1 << "1"
                                << "23";
        QTest::newRow("digital") << "[0:0] + [0:1:5]" << 1 << "0"
                                 << "0";
        QTest::newRow("blanks inside") << "[ 2:1 ] + [1:0:9]" << 1 << "2"
                                       << "1";
        QTest::newRow("empty") << "" << 0 << ""
                               << "";
        QTest::newRow("n/a") << "N/A" << 0 << ""
                             << "";
        QTest::newRow("no plus") << "[1:23]" << 0 << ""
                                 << "";
        QTest::newRow("plus too early") << "[+] x" << 0 << ""
                                        << "";
        QTest::newRow("no colon") << "[123] + [0:0:1]" << 0 << ""
                                  << "";
    }
    void ciscoModem() {
        QFETCH(QString, modem);
        QFETCH(int, ok);
        QString slot = "x", port = "x";
        QCOMPARE(SplitCiscoModem(modem, &slot, &port), ok);
        QTEST(slot, "slot");
        QTEST(port, "port");
    }

    void versaNetSession_data() {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("3.17") << "3.17"
                              << "3"
                              << "17";
        QTest::newRow("12.5") << "12.5"
                              << "12"
                              << "5";
        QTest::newRow("no dot") << "317"
                                << ""
                                << "";
        QTest::newRow("two dots") << "1.2.3"
                                  << "1"
                                  << "2.3";
    }
    void versaNetSession() {
        QFETCH(QString, session);
        QString first, second;
        SplitVersaNetSession(session, &first, &second);
        QTEST(first, "first");
        QTEST(second, "second");
    }

    // The operations take the texts of a row and the unit's address and community.
    void sessionOperations() {
        CSessionHangUp op;
        op.timeoutMs = 300;
        op.retries = 1;
        op.debugLog = [](const QString& line) { CAutoHangUpPass::DebugLogNow(line); };
        const CSessionHangUp::Row eve{"Eve", "101", "IF-1:LNK-3:DSP-7", "PPP"};
        const CSessionHangUp::Row mike{"MIKE", "N/A", "[0:0] + [0:1:5]", "Digital"};
        const CSessionHangUp::Row gateway{"dsl-gw", "1006", "[1:8] + [3:1]", "PPP"};
        const CSessionHangUp::Row lisa{"Lisa", "34", "[1:24] + [1:0:9]", "v.120"};
        const QString patton = ".1.3.6.1.4.1.1768.5.100.1.3.101";

        QCOMPARE(
            op.HangUpPatton(eve, m_tb.endpoint("patton"), CSnmpCredentials::Community("patton")),
            1);
        QCOMPARE(read("patton", patton), QString("10"));
        QCOMPARE(op.HangUpAscend(gateway, m_tb.endpoint("ascend"),
                                 CSnmpCredentials::Community("ascend")),
                 1);
        QCOMPARE(read("ascend", ".1.3.6.1.4.1.529.12.2.1.2.6"), QString("1"));
        QCOMPARE(op.HangUp(MakeCisco, lisa, m_tb.endpoint("cisco"),
                           CSnmpCredentials::Community("cisco"), QString()),
                 1);
        QCOMPARE(read("cisco", ".1.3.6.1.4.1.9.9.47.1.3.2.1.4.1.24"), QString("2"));
        // A row with no session number sends nothing.
        QCOMPARE(op.HangUpVersaNet(CSessionHangUp::Row(), m_tb.endpoint("versanet"),
                                   CSnmpCredentials::Community("versanet")),
                 0);
        QCOMPARE(op.HangUpThreeCom(eve, m_tb.endpoint("threecom"),
                                   CSnmpCredentials::Community("threecom")),
                 0);
        QCOMPARE(op.HangUp(MakeNone, eve, m_tb.endpoint("patton"),
                           CSnmpCredentials::Community("patton"), QString()),
                 0);

        // The digital call's refusal goes to the debug log when that log is on.
        const QString log = QDir(CurrentPath()).filePath("AHErr.log");
        QFile::remove(log);
        QCOMPARE(op.HangUpCisco(mike, m_tb.endpoint("cisco"), CSnmpCredentials::Community("cisco")),
                 0);
        QVERIFY(!QFile::exists(log));
        Store(Setting::AutoHangupLogDebug, 1);
        QCOMPARE(op.HangUpCisco(mike, m_tb.endpoint("cisco"), CSnmpCredentials::Community("cisco")),
                 0);
        Store(Setting::AutoHangupLogDebug, 0);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression line(
            R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d: Cannot Terminate Digital Cisco Calls\r\n$)");
        QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
    }

private:
    // The agents' request log, where every request they receive is written as it comes in.
    QString logPath() const { return m_tb.stateDir() + "/snmpsim/snmpsimd.log"; }
    qint64 logSize() const { return QFileInfo(logPath()).size(); }
    // The requests logged after mark, as "GET oid" or "SET oid=value, oid=value".
    QStringList requestsSince(qint64 mark) const {
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly) || !f.seek(mark))
            return {"<no log>"};
        static const QRegularExpression request(
            R"(Request var-binds: (.*), flags: .*, (GET|SET|GETNEXT)\s*$)");
        static const QRegularExpression binding(R"((\d[\d.]*)=<([^>]*)>)");
        QStringList out;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const auto m = request.match(QString::fromUtf8(raw));
            if (!m.hasMatch())
                continue;
            QStringList binds;
            for (auto it = binding.globalMatch(m.captured(1)); it.hasNext();) {
                const auto b = it.next();
                binds << (m.captured(2) == "SET" ? b.captured(1) + '=' + b.captured(2)
                                                 : b.captured(1));
            }
            out << m.captured(2) + ' ' + binds.join(", ");
        }
        return out;
    }

    // The value of one object as the unit's write community reads it, "<none>" when the get
    // fails.
    QString read(const QString& unit, const QString& oid) {
        QString value;
        oid_var item[] = {{oid, &value}};
        if (!SnmpGet(item, 1, m_tb.endpoint(unit), unit, kTimeout, kRetries).ok())
            return "<none>";
        return value;
    }
};

QTEST_GUILESS_MAIN(TestHangUp)
#include "tst_hangup.moc"
