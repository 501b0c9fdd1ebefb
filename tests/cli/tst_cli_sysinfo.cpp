/*
 * Runs the command-line program's sysinfo command against testbed units and checks its exit
 * status, standard output and standard error. The slots share the testbed and the settings file
 * held by the base class. Status 0 stands for success, 2 for a command line that is refused and 3
 * for a unit that gave no information. A failed check returns from its slot at once, so later
 * lines can rely on earlier ones.
 */
#include "CliRunner.h"
#include "Testbed.h"
#include "TestbedSuite.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

class TestCliSysinfo : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void units_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("make");
        QTest::newRow("ascend") << "ascend"
                                << "1 Ascend";
        QTest::newRow("portmaster") << "portmaster"
                                    << "2 Livingston";
        QTest::newRow("patton") << "patton"
                                << "3 Patton";
        QTest::newRow("versanet") << "versanet"
                                  << "4 VersaNet";
        QTest::newRow("cisco") << "cisco"
                               << "5 Cisco";
        QTest::newRow("threecom") << "threecom"
                                  << "6 3Com";
        // A unit of no known make is still a success: units() expects exit status 0 and all six
        // lines for it too.
        QTest::newRow("unknown") << "unknown"
                                 << "0 None";
    }
    void units() {
        QFETCH(QString, unit);
        QFETCH(QString, make);
        const CCliResult r =
            RunCli({"--settings", m_settings->path(), "sysinfo", m_tb.endpoint(unit), unit});
        QCOMPARE(r.exitCode, 0);
        // Skipping empty parts drops the empty string that split leaves after the final newline,
        // which would otherwise count as a seventh line.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        // Must come before the loop, since at(i) needs an index within the list.
        QCOMPARE(lines.size(), 6);
        const QStringList fields = {
            "System Name:", "Contact:", "Location:", "Uptime:", "Description:", "Make:"};
        for (int i = 0; i < 6; ++i)
            QVERIFY2(lines.at(i).startsWith(fields.at(i) + '\t'), qPrintable(lines.at(i)));
        QCOMPARE(lines.at(5), "Make:\t" + make);
        QVERIFY(r.err.isEmpty());
    }

    void verboseAndFailure() {
        CCliResult r = RunCli(
            {"--settings", m_settings->path(), "-v", "sysinfo", m_tb.endpoint("ascend"), "ascend"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString("Retrieving System Information . . .\nSystem Information "
                                "Retrieved\n"));
        // Without -v the progress messages are gone, so the error line must be all of standard
        // error.
        r = RunCli({"--settings", m_settings->path(), "sysinfo", m_tb.endpoint("ascend"), "bad"});
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QString("Error Retrieving System Information.\n"));
        QVERIFY(r.out.isEmpty());
    }

    void usage() {
        CCliResult r = RunCli({"--help"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("sysinfo HOST COMMUNITY"));
        r = RunCli({"--version"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("quorvia-cli "));
        // In order: no command, a missing community, an unknown command, an option without its
        // value, and an unknown option.
        for (const QStringList& bad :
             {QStringList{}, QStringList{"sysinfo", "onlyhost"}, QStringList{"frobnicate"},
              QStringList{"--home"}, QStringList{"sysinfo", "--bogus", "h", "c"}}) {
            r = RunCli(bad);
            QCOMPARE(r.exitCode, 2);
            QVERIFY(!r.err.isEmpty());
        }
    }

    void settingsFromEnvironment() {
        // The environment names the settings file when no option does: its one retry (the
        // default is 5) is what a unit that never answers is asked with.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUORVIA_SETTINGS", m_settings->path());
        QUdpSocket silent;
        // Port 0 lets the system pick a free port. Binding before the run lets the requests queue
        // on the socket until they are counted.
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        const CCliResult r =
            RunCli({"sysinfo", "127.0.0.1:" + QString::number(silent.localPort()), "x"}, env);
        QCOMPARE(r.exitCode, 3);
        int requests = 0;
        for (; silent.hasPendingDatagrams(); ++requests)
            silent.receiveDatagram();
        // One first request plus one retry makes 2; with the default of 5 retries it would be 6.
        QCOMPARE(requests, 2);
    }
};

QTEST_GUILESS_MAIN(TestCliSysinfo)
#include "tst_cli_sysinfo.moc"
