// quorvia-cli view and group against the simulated network.
#include "CliRunner.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "collect/QuorviaDoc.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

namespace {
const QString kHeader = "m_csaUsername\tm_csaElapsed\tm_csaIdle\tm_csaXmit\tm_csaRecv\t"
                        "m_csaInOctets\tm_csaOutOctets\tm_csaMTU\tm_csaModem\tm_csaIpAddress\t"
                        "m_csaSession\tm_csaService\tm_csaAlias\tm_csaHostName\tm_csaCallRef\t"
                        "m_cuaElapsedHours";
const QStringList kUnits = {"ascend", "portmaster", "patton", "versanet",
                            "cisco",  "threecom",   "unknown"};
} // namespace

class TestCliCollect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        QString err;
        QVERIFY2(m_tb.start(&err), qPrintable(err));
    }
    void cleanupTestCase() { m_tb.stop(); }

    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }

    void writeGroups(const QString& name, const QStringList& units, const QString& extra = {}) {
        QString text = "[ZivavUzoz]\r\n[Group]\r\nGroupname=" + name + "\r\n";
        for (const QString& u : units)
            text += "Alias=" + u + "\r\nHost=" + m_tb.endpoint(u.section('-', 0, 0)) +
                    "\r\nCommunity=" + (u.contains('-') ? "wrong" : u) + "\r\n";
        text += extra + "[EndZivavUzoz]\r\n";
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    void viewEveryUnit() {
        // Each unit's table: the header, then rows of sixteen cells with nothing missing.
        for (const QString& unit : kUnits) {
            const CCliResult r = RunCli(cli({"view", m_tb.endpoint(unit), unit}));
            QCOMPARE(r.exitCode, 0);
            QStringList lines = r.out.split('\n');
            QCOMPARE(lines.takeLast(), QString());
            QCOMPARE(lines.takeFirst(), kHeader);
            for (const QString& l : lines) {
                QCOMPARE(l.split('\t').size(), 16);
                QVERIFY(!l.contains("<missing>"));
                QCOMPARE(l.split('\t').at(12), QString()); // no alias for a single unit
            }
            m_rows[unit] = lines;
            if (unit == "threecom" || unit == "unknown")
                QVERIFY(lines.isEmpty());
            else
                QVERIFY2(!lines.isEmpty(), qPrintable(unit));
        }
    }

    void groupOfEveryMake() {
        // The group's table is every unit's table in file order, each row with its alias.
        writeGroups("All makes", kUnits);
        QTemporaryDir dir;
        const QString saved = dir.filePath("all.quor");
        const CCliResult r = RunCli(cli({"group", "All makes", "--save", saved}));
        QCOMPARE(r.exitCode, 0);
        QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), kHeader);
        QStringList expected;
        for (const QString& unit : kUnits)
            for (QString row : m_rows.value(unit)) {
                QStringList cells = row.split('\t');
                cells[12] = unit;
                expected << cells.join('\t');
            }
        QCOMPARE(lines, expected);

        // The saved file holds the same table.
        CQuorviaDoc doc;
        QCOMPARE(doc.LoadFile(saved), 1);
        QCOMPARE(doc.rowCount(), lines.size());
        QCOMPARE(doc.m_bMulti, 1);
        QCOMPARE(doc.m_strGroupName, QString("All makes"));
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(doc.m_csaUsername.at(i), lines.at(i).section('\t', 0, 0));
    }

    void exitStatuses() {
        CCliResult r = RunCli(cli({"view", m_tb.endpoint("cisco"), "wrong"}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.out, kHeader + '\n');
        r = RunCli(cli({"view", "bad host", "x"}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QString("Host Not defined in DNS\n"));

        writeGroups("Down", {"ascend-x", "cisco-x"});
        r = RunCli(cli({"group", "Down"}));
        QCOMPARE(r.exitCode, 3);
        writeGroups("Half", {"ascend-x", "portmaster"});
        r = RunCli(cli({"group", "Half"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.count('\n'), 1 + int(m_rows.value("portmaster").size()));

        writeGroups("Bad", {"portmaster"}, "[Group]\r\nGroupname=\r\n");
        r = RunCli(cli({"group", "Bad"}));
        QCOMPARE(r.exitCode, 5);
        QVERIFY(r.err.contains("Error In Quorvia.Cfg File."));
        QVERIFY(r.out.isEmpty());

        for (const QStringList& bad :
             {QStringList{"view", "h"}, QStringList{"group"}, QStringList{"group", "a", "b"},
              QStringList{"view", "h", "c", "--format", "xml"},
              QStringList{"group", "G", "--save"}}) {
            r = RunCli(cli(bad));
            QCOMPARE(r.exitCode, 2);
        }
    }

    void verboseShowsProgress() {
        writeGroups("Two", {"portmaster", "cisco"});
        const CCliResult r = RunCli(cli({"-v", "group", "Two"}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.contains("[1/2] Reading portmaster (" + m_tb.endpoint("portmaster") + ")"));
        QVERIFY(r.err.contains("[2/2] Reading cisco"));
        QVERIFY(r.err.contains("System Information Retrieved"));
        QVERIFY(r.err.contains("Retrieving Users: ["));
    }

    void interruptStops() {
        // Ctrl+C while the first unit of the group keeps us waiting: the next check sees it.
        CTestSettings slow(2000, 1);
        QFile::copy(m_settings->path(), slow.path());
        writeGroups("Slow", {"ascend-x", "portmaster"});
        QProcess p;
        p.start(QStringLiteral(QUORVIA_CLI_PATH),
                {"--settings", slow.path(), "--home", CurrentPath(), "-v", "group", "Slow"});
        QVERIFY(p.waitForStarted());
        QByteArray progress;
        QTRY_VERIFY_WITH_TIMEOUT((progress += p.readAllStandardError()).contains("[1/2]"), 10000);
        QTest::qWait(300);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 4);
        const QString err = QString::fromLocal8Bit(progress + p.readAllStandardError());
        QVERIFY(err.endsWith("Stopped!\n"));
        QCOMPARE(QString::fromLocal8Bit(p.readAllStandardOutput()), kHeader + '\n');
    }

private:
    std::unique_ptr<CTestSettings> m_settings;
    CTestbed m_tb;
    QMap<QString, QStringList> m_rows;
};

QTEST_GUILESS_MAIN(TestCliCollect)
#include "tst_cli_collect.moc"
