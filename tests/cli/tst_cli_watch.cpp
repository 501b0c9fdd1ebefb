// quorvia-cli watch against the simulated network: runs on the interval with the refresh
// options of a settings section, the files each run leaves, the metrics file as a Prometheus
// reader sees it, and a stop by SIGTERM in the middle of a run.
#include "CliRunner.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/LocalTime.h"
#include "app/SettingsStore.h"
#include "view/Reports.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The metrics file through the Prometheus client's own text-format parser: one line per
// sample, "name{label=value,...} value", labels sorted; or the parser's complaint.
const char kParse[] = R"(
import sys
from prometheus_client.parser import text_string_to_metric_families
text = open(sys.argv[1]).read()
for family in text_string_to_metric_families(text):
    for s in family.samples:
        labels = ",".join("%s=%s" % kv for kv in sorted(s.labels.items()))
        print("%s{%s} %s" % (s.name, labels, s.value))
)";

} // namespace

class TestCliWatch : public CTestbedSuite {
    Q_OBJECT
private:
    QUdpSocket m_silent; // a unit that never answers

    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>(300, 1);
        VERIFY_STARTED(m_tb);
        QVERIFY(m_silent.bind(QHostAddress::LocalHost, 0));
        const QByteArray text =
            "[ZivavUzoz]\r\n[Group]\r\nGroupname=Net\r\nAlias=pt\r\nHost=" +
            m_tb.endpoint("patton").toUtf8() +
            "\r\nCommunity=patton\r\nAlias=pm\r\nHost=" + m_tb.endpoint("portmaster").toUtf8() +
            "\r\nCommunity=portmaster\r\n\r\n[Group]\r\nGroupname=Slow\r\nAlias=pt\r\nHost=" +
            m_tb.endpoint("patton").toUtf8() +
            "\r\nCommunity=patton\r\nAlias=mute\r\nHost=" + QByteArray("127.0.0.1:") +
            QByteArray::number(m_silent.localPort()) +
            "\r\nCommunity=public\r\n\r\n[EndZivavUzoz]\r\n";
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(f.write(text) == text.size());
    }

    // Two runs of a group with its own section: two numbered text exports, the HTML export,
    // two statistics lines, the list printed twice, one status line per run, and metrics
    // that the Prometheus parser reads with every unit's figures.
    void twoRunsWriteFilesAndMetrics() {
        QTemporaryDir dir;
        // "Refresh" is not used: the group has a section of its own.
        Store("Refresh", Setting::RefreshCKText, 1);
        Store("Refresh", Setting::RefreshTextFileName, dir.filePath("refresh.txt"));
        Store("Net", Setting::RefreshCKText, 1);
        Store("Net", Setting::RefreshIncLogs, 1);
        Store("Net", Setting::RefreshTextFileName, dir.filePath("net.txt"));
        Store("Net", Setting::RefreshCKHtml, 1);
        Store("Net", Setting::RefreshHTMLFileName, dir.filePath("net.htm"));
        Store("Net", Setting::RefreshCKLog, 1);
        Store("Net", Setting::RefreshLogFileName, dir.filePath("stats.log"));
        const QString metrics = dir.filePath("watch.prom");
        const CCliResult r = RunCli(
            cli({"watch", "--group", "Net", "--count", "2", "--every", "1", "--metrics", metrics}));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out.count("Recorded: "), 2);
        const QStringList status = r.err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(status.size(), 2);
        QVERIFY2(status.at(0).contains(" run 1: ") && status.at(1).contains(" run 2: "),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath("refresh.txt")));
        for (const char* name : {"net.txt", "net1.txt"})
            QVERIFY2(ReadFile(dir.filePath(name)).contains("Username;"), qPrintable(name));
        QVERIFY(!QFile::exists(dir.filePath("net2.txt")));
        QVERIFY(ReadFile(dir.filePath("net.htm")).contains("<table border=1>"));
        const QByteArray log = ReadFile(StatLogFileName(dir.filePath("stats.log"), GetTime(2)));
        QCOMPARE(log.count("Total;"), 2);

        QProcess parse;
        parse.start("/usr/bin/python3", {"-c", kParse, metrics});
        QVERIFY(parse.waitForFinished(30000));
        QVERIFY2(parse.exitCode() == 0, parse.readAllStandardError().constData());
        const QStringList samples =
            QString::fromUtf8(parse.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        const auto value = [&](const QString& sample) {
            for (const QString& s : samples)
                if (s.section(' ', 0, 0) == sample)
                    return s.section(' ', 1).toDouble();
            return -1.0;
        };
        const QString pt = "group=Net,host=" + m_tb.endpoint("patton") + ",unit=pt";
        const QString pm = "group=Net,host=" + m_tb.endpoint("portmaster") + ",unit=pm";
        QCOMPARE(value("quorvia_runs_total{group=Net}"), 2.0);
        QCOMPARE(value("quorvia_unit_up{" + pt + "}"), 1.0);
        QCOMPARE(value("quorvia_unit_up{" + pm + "}"), 1.0);
        const double sessions =
            value("quorvia_unit_sessions{" + pt + "}") + value("quorvia_unit_sessions{" + pm + "}");
        QVERIFY(sessions > 0);
        QCOMPARE(value("quorvia_group_sessions{group=Net}"), sessions);
        QVERIFY(value("quorvia_unit_snmp_requests{" + pt + "}") > 0);
        QCOMPARE(value("quorvia_unit_snmp_timeouts{" + pt + "}"), 0.0);
        QVERIFY(value("quorvia_unit_poll_duration_seconds{" + pm + "}") > 0);
        const double now = double(QDateTime::currentSecsSinceEpoch());
        QVERIFY(qAbs(value("quorvia_unit_last_success_timestamp_seconds{" + pm + "}") - now) < 120);
        QVERIFY(value("quorvia_run_duration_seconds{group=Net}") > 0);
        QCOMPARE(value("quorvia_hangup_sessions{group=Net}"), 0.0);
        // No temporary file is left beside the exports and the metrics.
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            QVERIFY2(!f.endsWith(".tmp"), qPrintable(f));
    }

    // SIGTERM while a run waits on a unit that does not answer: the run ends, writes its
    // files and the watch ends without a second run.
    void sigtermEndsAfterTheRun() {
        QTemporaryDir dir;
        Store("Slow", Setting::RefreshCKText, 1);
        Store("Slow", Setting::RefreshTextFileName, dir.filePath("slow.txt"));
        Store("Slow", Setting::RefreshAutoRefreshSecs, 1);
        Store(Setting::Timeout, "2000");
        Store(Setting::Retries, "0");
        CSettingsStore::Flush();
        const QString metrics = dir.filePath("slow.prom");
        QProcess p;
        p.start(QStringLiteral(QUORVIA_CLI_PATH),
                cli({"-v", "watch", "--group", "Slow", "--metrics", metrics}));
        QVERIFY(p.waitForStarted());
        p.setReadChannel(QProcess::StandardError);
        // Under way once the silent unit is being asked.
        QByteArray err;
        QElapsedTimer t;
        t.start();
        while (!err.contains("mute") && t.elapsed() < 20000) {
            p.waitForReadyRead(100);
            err += p.readAllStandardError();
        }
        QVERIFY2(err.contains("mute") || err.contains("Retrieving"), err.constData());
        QVERIFY(!QFile::exists(dir.filePath("slow.txt")));
        p.terminate();
        QVERIFY(p.waitForFinished(20000));
        err += p.readAllStandardError();
        Store(Setting::Timeout, "300");
        Store(Setting::Retries, "1");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // The silent unit is named and counted, but does not make the run a failed one; the
        // watcher ends with that run's status, as group would.
        QVERIFY2(p.exitCode() == 9, err.constData());
        QCOMPARE(err.count(" run 1: "), 1);
        QVERIFY2(err.contains(" (1 unreachable), "), err.constData());
        QCOMPARE(err.count("exit status"), 0);
        QCOMPARE(err.count("mute (127.0.0.1:" + QByteArray::number(m_silent.localPort()) +
                           "): no answer\n"),
                 1);
        QCOMPARE(err.count(" run 2: "), 0);
        QVERIFY(ReadFile(dir.filePath("slow.txt")).contains("Username;"));
        QVERIFY(ReadFile(metrics).contains("quorvia_unit_up{group=\"Slow\",unit=\"mute\""));
        QVERIFY(ReadFile(metrics).contains("quorvia_run_success{group=\"Slow\"} 1\n"));
    }

    // A community given as "-" comes from standard input or $QUORVIA_COMMUNITY: the watcher
    // polls with it, and it is on no command line (what ps shows of the running watcher),
    // status line, status text or metrics.
    void communityOffTheCommandLine_data() {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("standard input") << false;
        QTest::newRow("QUORVIA_COMMUNITY") << true;
    }
    void communityOffTheCommandLine() {
        QFETCH(bool, fromEnvironment);
        QTemporaryDir dir;
        const QString metrics = dir.filePath("unit.prom");
        const QString community = m_tb.community("patton");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QUORVIA_COMMUNITY");
        if (fromEnvironment)
            env.insert("QUORVIA_COMMUNITY", community);
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUORVIA_CLI_PATH), cli({"-v", "watch", m_tb.endpoint("patton"), "-",
                                                       "--every", "1", "--metrics", metrics}));
        QVERIFY(p.waitForStarted());
        if (!fromEnvironment)
            p.write(community.toUtf8() + "\n");
        p.closeWriteChannel();
        // Under way, with the community, once the first run's status line is out.
        QByteArray out, err;
        QElapsedTimer t;
        t.start();
        while (!err.contains(" run 1: ") && p.state() == QProcess::Running && t.elapsed() < 20000) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
            err += p.readAllStandardError();
        }
        const QByteArray cmdline = ReadFile(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
        p.terminate();
        QVERIFY(p.waitForFinished(20000));
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        QVERIFY2(err.contains(" run 1: "), err.constData());
        QVERIFY2(out.contains("grace"), out.constData()); // the unit's sessions were read
        const QList<QByteArray> args = cmdline.split('\0');
        QVERIFY2(args.contains("watch") && args.contains("-"), cmdline.constData());
        QVERIFY2(!cmdline.contains(community.toUtf8()), cmdline.constData());
        QVERIFY2(!err.contains(community.toUtf8()), err.constData());
        QVERIFY(ReadFile(metrics).contains("quorvia_unit_up"));
        QVERIFY(!ReadFile(metrics).contains(community.toUtf8()));
    }

    // "-" with neither the variable nor a line on standard input is a usage error.
    void communityDashWithoutCommunity() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QUORVIA_COMMUNITY");
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QUORVIA_CLI_PATH),
                cli({"watch", m_tb.endpoint("patton"), "-", "--count", "1"}));
        QVERIFY(p.waitForStarted());
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(p.readAllStandardError().contains("no community on standard input"));
    }
};

QTEST_MAIN(TestCliWatch)
#include "tst_cli_watch.moc"
