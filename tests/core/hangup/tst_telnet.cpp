// The PortMaster telnet client and the port reset built on it, against the console emulator of
// the testbed over loopback TCP: the exchange and its texts, a refused login, an unknown port,
// prompts split over segments, a silent unit, a refused connection, and a reset that the next
// SNMP read of the unit shows.
#include "Testbed.h"
#include "app/SettingsStore.h"
#include "hangup/Telnet.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <memory>

#include <csignal>
#include <sys/prctl.h>

namespace {

const QString kPassword = QStringLiteral("Zq7-secret-Pw");

// One console emulator of its own on a free port, ended when it goes.
class CConsole {
public:
    explicit CConsole(const QStringList& args) {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        // The console dies with the test, however the test ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral(QUORVIA_SOURCE_DIR "/testbed/portmaster-console"),
                        QStringList{"--port", "0"} + args);
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        const QByteArray line = out.trimmed();
        if (line.startsWith("listening on 127.0.0.1:"))
            m_port = line.mid(line.lastIndexOf(':') + 1).toUInt();
    }
    ~CConsole() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    unsigned port() const { return m_port; }

private:
    QProcess m_process;
    unsigned m_port = 0;
};

// A loopback port that nothing listens on.
unsigned closedPort() {
    QTcpServer server;
    server.setProxy(QNetworkProxy::NoProxy);
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when server goes
}

QString snmpValue(const QString& endpoint, const QString& community, const QString& oid) {
    QProcess p;
    p.start("snmpget", {"-v1", "-c", community, "-m", "", "-Oqv", endpoint, oid});
    p.waitForFinished(10000);
    if (p.exitCode() != 0)
        return "(failed)";
    QString v = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

class TestTelnet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        Store(Setting::TelnetConnectTimeout, 3000);
        Store(Setting::TelnetReplyTimeout, 3000);
    }

    void credentials_data() {
        QTest::addColumn<QString>("credentials");
        QTest::addColumn<QString>("password");
        QTest::addColumn<unsigned>("port");
        QTest::newRow("no colon") << "secret"
                                  << "secret" << 23u;
        QTest::newRow("port") << "secret:2300"
                              << "secret" << 2300u;
        QTest::newRow("colon only") << "secret:"
                                    << "secret" << 23u;
        QTest::newRow("trailing blanks") << "secret:2300  "
                                         << "secret" << 2300u;
        QTest::newRow("blanks only") << "secret:   "
                                     << "secret" << 23u;
        QTest::newRow("digits then text") << "secret:23ab"
                                          << "secret" << 23u;
        QTest::newRow("first colon splits") << "a:b:2300"
                                            << "a" << 0u;
        QTest::newRow("empty password") << ":2300"
                                        << "" << 2300u;
        QTest::newRow("out of range") << "pw:70000"
                                      << "pw" << 0u;
        QTest::newRow("empty") << ""
                               << "" << 23u;
    }
    void credentials() {
        QFETCH(QString, credentials);
        const CPortMasterCredentials c = ParsePortMasterCredentials(credentials);
        QTEST(c.password, "password");
        QTEST(c.port, "port");
    }

    // The whole exchange step by step, with the texts each step leaves.
    void exchange() {
        CConsole console({"--password", kPassword});
        QVERIFY(console.port());
        CTelnet t(3000, 3000);
        QCOMPARE(t.Connect("127.0.0.1", console.port()), 1);
        QCOMPARE(t.m_strMessage, QString("Connection successful!"));
        QCOMPARE(t.Login("!root", kPassword), 1);
        QCOMPARE(t.m_strMessage, QString("Password Accepted!"));
        QVERIFY(t.m_strResponse.contains('>'));

        QCOMPARE(t.SendCommand("res S2"), 1);
        QVERIFY(t.m_strResponse.contains("S2"));
        QVERIFY(!t.m_strResponse.contains("Error"));
        QCOMPARE(t.SendCommand("res S9"), 1);
        QVERIFY(t.m_strResponse.contains("Error"));

        QCOMPARE(t.Close(), 1);
        QCOMPARE(t.m_strResponse, QString("Goodbye..."));
        // The unit has hung up: nothing more arrives and the goodbye test fails.
        QCOMPARE(t.CheckResponse(CTelnet::Goodbye), 0);
        QCOMPARE(t.m_strMessage, QString("Incorrect Goodbye Message"));
        QCOMPARE(t.m_strResponse, QString());
    }

    // A prompt that arrives in a later segment is not seen: the first wait gets the banner
    // alone, the next one half of "login:", so the login fails with "Password Failed!".
    void splitPrompts() {
        CConsole console({"--password", kPassword, "--mode", "split"});
        CTelnet t(3000, 3000);
        QCOMPARE(t.Connect("127.0.0.1", console.port()), 1);
        QCOMPARE(t.CheckResponse(CTelnet::LoginPrompt), 0);
        QCOMPARE(t.m_strMessage, QString("Unable to Login."));
        QVERIFY(t.m_strResponse.contains("PortMaster"));
        QCOMPARE(t.Login("!root", kPassword), 0);
        QCOMPARE(t.m_strMessage, QString("Password Failed!"));
        QVERIFY(!t.m_strResponse.contains('>'));
    }

    // ResetPortMasterPort against consoles that misbehave in one way each.
    void resetFails_data() {
        QTest::addColumn<QStringList>("consoleArgs");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        const QStringList normal{"--password", kPassword};
        QTest::newRow("wrong password") << normal << "not-" + kPassword << "S2"
                                        << "Password Failed!";
        QTest::newRow("logins refused")
            << normal + QStringList{"--mode", "wrong-password"} << kPassword << "S2"
            << "Password Failed!";
        QTest::newRow("split prompts")
            << normal + QStringList{"--mode", "split"} << kPassword << "S2"
            << "Password Failed!";
        // "Error" in the reply fails without any text of its own.
        QTest::newRow("unknown port") << normal << kPassword << "S9"
                                      << "";
    }
    void resetFails() {
        QFETCH(QStringList, consoleArgs);
        QFETCH(QString, password);
        QFETCH(QString, port);
        CConsole console(consoleArgs);
        QVERIFY(console.port());
        QString message = "unchanged";
        QCOMPARE(ResetPortMasterPort("127.0.0.1", password + ":" + QString::number(console.port()),
                                     port, &message),
                 0);
        QTEST(message, "message");
        QVERIFY(!message.contains(kPassword));
    }

    void resetRefusedConnection() {
        const unsigned port = closedPort();
        CTelnet t(3000, 3000);
        QCOMPARE(t.Connect("127.0.0.1", port), 0);
        QCOMPARE(t.m_strMessage, QString("Server cannot be connected"));
        // Closing what never opened sends nothing and fails.
        QCOMPARE(t.Close(), 0);

        QString message;
        QCOMPARE(ResetPortMasterPort("127.0.0.1", kPassword + ":" + QString::number(port), "S2",
                                     &message),
                 0);
        QCOMPARE(message, QString("Server cannot be connected"));
    }

    void resetWithoutPortConnectsNowhere() {
        QTcpServer server;
        server.setProxy(QNetworkProxy::NoProxy);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QString message = "unchanged";
        QCOMPARE(ResetPortMasterPort("127.0.0.1",
                                     kPassword + ":" + QString::number(server.serverPort()), "N/A",
                                     &message),
                 0);
        // A connection made on loopback is waiting to be taken by the time the call returns.
        QVERIFY(!server.waitForNewConnection(0));
        QCOMPARE(message, QString());
    }

    // A unit that takes the connection and never answers holds each wait only for the reply
    // time-out.
    void silentUnit() {
        CConsole console({"--password", kPassword, "--mode", "silent"});
        QVERIFY(console.port());
        Store(Setting::TelnetReplyTimeout, 300);
        QElapsedTimer clock;
        clock.start();
        QString message;
        const int result = ResetPortMasterPort(
            "127.0.0.1", kPassword + ":" + QString::number(console.port()), "S2", &message);
        const qint64 took = clock.elapsed();
        Store(Setting::TelnetReplyTimeout, 3000);
        QCOMPARE(result, 0);
        QCOMPARE(message, QString("Password Failed!"));
        // Login waits twice (login prompt, then command prompt), the quit once more: three
        // waits of the time-out set, well short of three of the default 3 s (wide, for a
        // loaded machine).
        QVERIFY2(took >= 850 && took < 8000, qPrintable(QString::number(took)));
    }

    // A console that floods its output and never prompts: every wait reads its one buffer
    // and fails, so the reset ends at once with the login failed, holding no more than that.
    void floodingUnit() {
        CConsole console({"--password", kPassword, "--mode", "flood"});
        QVERIFY(console.port());
        // A wait that held on would last this long; the reset ends well before one.
        Store(Setting::TelnetReplyTimeout, 30000);
        QElapsedTimer clock;
        clock.start();
        QString message;
        const int result = ResetPortMasterPort(
            "127.0.0.1", kPassword + ":" + QString::number(console.port()), "S2", &message);
        const qint64 took = clock.elapsed();
        Store(Setting::TelnetReplyTimeout, 3000);
        QCOMPARE(result, 0);
        QCOMPARE(message, QString("Password Failed!"));
        QVERIFY2(took < 30000, qPrintable(QString::number(took)));
    }

    // Through the testbed: the console resets the port on the unit, and SNMP shows it.
    void resetThroughTestbed() {
        CTestbed tb;
        VERIFY_STARTED(tb);
        const QString console = tb.endpoint("portmaster-console");
        const QString password = tb.community("portmaster-console");
        QVERIFY(!console.isEmpty());
        const QString unit = tb.endpoint("portmaster");
        const QString community = tb.community("portmaster");
        const QString user = ".1.3.6.1.4.1.307.3.2.1.1.1.4.";
        QCOMPARE(snmpValue(unit, community, user + "5"), QString("CarolW"));

        const QString credentials = password + ":" + console.section(':', 1);
        QString message = "unchanged";
        // The unit's host text, with its SNMP port, as the polled lists hold it.
        QCOMPARE(ResetPortMasterPort(unit, credentials, "S4", &message), 1);
        QCOMPARE(message, QString());
        QCOMPARE(snmpValue(unit, community, user + "5"), QString(""));
        QCOMPARE(snmpValue(unit, community, user + "1"), QString("Alice"));

        QCOMPARE(ResetPortMasterPort(unit, credentials, "S9", &message), 0);
        QCOMPARE(ResetPortMasterPort(unit, "wrong:" + console.section(':', 1), "S5", &message), 0);
        QCOMPARE(message, QString("Password Failed!"));
        QCOMPARE(snmpValue(unit, community, user + "6"), QString("dave"));
    }

    void cleanupTestCase() { m_settings.reset(); }

private:
    std::unique_ptr<CTestSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestTelnet)
#include "tst_telnet.moc"
