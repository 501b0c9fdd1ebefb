// quorvia-cli view and group against the simulated network.
#include "CliRunner.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/LocalTime.h"
#include "app/TextConvert.h"
#include "document/QuorviaDoc.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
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

class TestCliCollect : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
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
        // A unit whose make is not read is named, and its view fails with 8.
        const QMap<QString, QString> notRead = {{"threecom", ": make not read (3Com)\n"},
                                                {"unknown", ": make not recognised\n"}};
        for (const QString& unit : kUnits) {
            const CCliResult r =
                RunCli(cli({"view", m_tb.endpoint(unit), unit, "--format", "raw"}));
            QCOMPARE(r.exitCode, notRead.contains(unit) ? 8 : 0);
            QCOMPARE(r.err, notRead.contains(unit) ? m_tb.endpoint(unit) + notRead.value(unit)
                                                   : QString());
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
        const CCliResult r = RunCli(cli({"group", "All makes", "--format=raw", "--save", saved}));
        // Units whose make is not read are named, but a group of them is read whole.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QString("threecom (%1): make not read (3Com)\n"
                                "unknown (%2): make not recognised\n")
                            .arg(m_tb.endpoint("threecom"), m_tb.endpoint("unknown")));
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
        // A single unit that does not answer is named with the likely causes.
        CCliResult r = RunCli(cli({"view", m_tb.endpoint("cisco"), "wrong", "--format", "raw"}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.out, kHeader + '\n');
        QCOMPARE(r.err,
                 m_tb.endpoint("cisco") + ": no answer (check the address and the community)\n");
        r = RunCli(cli({"view", "bad host", "x"}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QString("Host Not defined in DNS\n"));

        writeGroups("Down", {"ascend-x", "cisco-x"});
        r = RunCli(cli({"group", "Down"}));
        QCOMPARE(r.exitCode, 3);
        QCOMPARE(r.err, QString("ascend-x (%1): no answer\ncisco-x (%2): no answer\n")
                            .arg(m_tb.endpoint("ascend"), m_tb.endpoint("cisco")));
        // A silent unit in the middle of a group: the run goes on with the units after it,
        // names it whatever -v says, and ends with a status of its own.
        writeGroups("Half", {"portmaster", "ascend-x", "patton"});
        r = RunCli(cli({"group", "Half", "--format", "raw"}));
        QCOMPARE(r.exitCode, 9);
        QCOMPARE(r.err, "ascend-x (" + m_tb.endpoint("ascend") + "): no answer\n");
        QStringList expected = {kHeader};
        for (const QString unit : {"portmaster", "patton"})
            for (const QString& row : m_rows.value(unit)) {
                QStringList cells = row.split('\t');
                cells[12] = unit;
                expected << cells.join('\t');
            }
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts), expected);

        // A group the file does not hold is an error that names the group and the file.
        r = RunCli(cli({"group", "Hlaf"}));
        QCOMPARE(r.exitCode, 5);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QString("quorvia-cli: the groups file %1 has no group \"Hlaf\"\n")
                            .arg(ConfigFilePath()));

        writeGroups("Bad", {"portmaster"}, "[Group]\r\nGroupname=\r\n");
        r = RunCli(cli({"group", "Bad"}));
        QCOMPARE(r.exitCode, 5);
        QVERIFY(r.err.contains("Error In Quorvia.Cfg File."));
        QVERIFY(r.out.isEmpty());

        for (const QStringList& bad :
             {QStringList{"view", "h"}, QStringList{"group"}, QStringList{"group", "a", "b"},
              QStringList{"view", "h", "c", "--format", "xml"}, QStringList{"group", "G", "--save"},
              QStringList{"show"}, QStringList{"show", "a.quor", "--stats", "x"},
              QStringList{"group", "G", "-o"}}) {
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
                {"--settings", slow.path(), "--home", CurrentPath(), "-v", "group", "Slow",
                 "--format", "raw"});
        QVERIFY(p.waitForStarted());
        QByteArray progress;
        // Interrupted while the first unit's read is under way.
        QTRY_VERIFY_WITH_TIMEOUT((progress += p.readAllStandardError()).contains("[1/2]") &&
                                     progress.contains("Retrieving System Information"),
                                 10000);
        ::kill(pid_t(p.processId()), SIGINT);
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 4);
        const QString err = QString::fromLocal8Bit(progress + p.readAllStandardError());
        QVERIFY(err.endsWith("ascend-x (" + m_tb.endpoint("ascend") + "): no answer\nStopped!\n"));
        // The unit polled beside the silent one keeps what it read before the stop came, or
        // all of it if it had finished.
        QStringList lines =
            QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.takeFirst(), kHeader);
        const CCliResult whole =
            RunCli(cli({"view", m_tb.endpoint("portmaster"), "portmaster", "--format", "raw"}));
        QVERIFY(lines.size() <= whole.out.count('\n') - 1);
        for (const QString& l : lines)
            QCOMPARE(l.split('\t').at(12), QString("portmaster"));
    }

    void groupListAsExported() {
        // Two aliases of one unit: every user is logged in twice from the same address, so
        // the list folds each pair into one row carrying the sums (the session table keeps
        // both). The list is sorted by user name, as the default settings ask.
        QString cfg = "[ZivavUzoz]\r\n[Group]\r\nGroupname=Twice\r\n";
        for (const char* alias : {"pm1", "pm2"})
            cfg += "Alias=" + QString(alias) + "\r\nHost=" + m_tb.endpoint("portmaster") +
                   "\r\nCommunity=portmaster\r\n";
        cfg += "Alias=pt\r\nHost=" + m_tb.endpoint("patton") + "\r\nCommunity=patton\r\n";
        cfg += "[EndZivavUzoz]\r\n";
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(cfg.toUtf8());
        f.close();

        QTemporaryDir dir;
        const QString stats = dir.filePath("usage.log");
        const QString saved = dir.filePath("twice.quor");
        const CCliResult r = RunCli(cli({"group", "Twice", "--stats", stats, "--save", saved}));
        QCOMPARE(r.exitCode, 0);
        QStringList lines = r.out.split("\r\n");
        QVERIFY(lines.takeFirst().startsWith("Recorded: "));
        const QStringList expected = {
            "Username;Elapsed;Idle;Xmit;Recv;Packets In;Packets Out;MTU;Modem;IP Address;"
            "Session #;Service;Alias;",
            "Alice;00:23:59:59;00:00:00:12;57600;52800;481233;2291847;1500;S0;010.030.000.011;"
            "1024001;Network/PPP;pm2;",
            "bob;02:00:00:01;01:23:59:00;67200;62400;10233;88212;1500;S2;000.000.000.000;"
            "1024002;Login;pm2;",
            "CarolW;12:05:03:02;00:00:05:00;62400;57600;3349112;40112873;1500;S4;010.030.000.014;"
            "1024003;None;pm2;",
            "dave;00:05:03:02;00:00:00:00;52800;48000;99121;1203311;1500;S5;010.030.000.015;"
            "1024004;Two-Way;pm2;",
            "Eve;00:03:25:10;0:00:40;33600;31200;312877;2048331;1500;IF-1:LNK-3:DSP-7;"
            "010.050.000.021;101;PPP;pt;",
            "FRANK;12:01:00:00;1:10:00;28800;26400;5120033;77231009;1006;IF-2:LNK-1:DSP-9;"
            "010.050.000.023;103;SLIP;pt;",
            "grace;00:00:45:00;0:02:30;24000;21600;33912;120044;1500;IF-2:LNK-2:DSP-10;"
            "010.050.000.024;104;None;pt;",
            "",
            ""};
        QCOMPARE(lines, expected);

        // The statistics line counts the table's rows, folded or not.
        QFile log(dir.filePath("usage" + GetTime(2) + ".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().endsWith(";pm1;4;pm2;4;pt;3;Total;11\r\n"));

        // The icons: folded logins are marked, the long-running user is excessive.
        CCliResult json = RunCli(cli({"show", saved, "--format", "json"}));
        QCOMPARE(json.exitCode, 0);
        const QJsonObject doc = QJsonDocument::fromJson(json.out.toUtf8()).object();
        const QJsonArray rows = doc.value("rows").toArray();
        QCOMPARE(rows.size(), 7);
        QCOMPARE(rows.at(0).toObject().value("mark").toString(), QString("multiple-logins"));
        QCOMPARE(rows.at(4).toObject().value("mark").toString(), QString("ordinary"));
        QCOMPARE(rows.at(5).toObject().value("icon").toInt(), 2);

        // The saved file shows as the same list.
        const CCliResult shown = RunCli(cli({"show", saved}));
        QCOMPARE(shown.exitCode, 0);
        QCOMPARE(shown.out.section("\r\n", 1), r.out.section("\r\n", 1));

        // Other renderings of the same list, to a file.
        const QString csv = dir.filePath("out.csv");
        QCOMPARE(RunCli(cli({"show", saved, "--format", "csv", "-o", csv})).exitCode, 0);
        QFile c(csv);
        QVERIFY(c.open(QIODevice::ReadOnly));
        const QList<QByteArray> records = c.readAll().split('\n');
        QCOMPARE(records.first(), QByteArray("Username,Elapsed,Idle,Xmit,Recv,Packets In,Packets "
                                             "Out,MTU,Modem,IP Address,Session #,Service,Alias\r"));
        QCOMPARE(records.size(), 9);
        const CCliResult html = RunCli(cli({"show", saved, "--format", "html"}));
        QVERIFY(html.out.contains("Total User Sessions: 11</H3>"));
        QCOMPARE(html.out.count("<TR><TD>"), 7);
    }

    void unreadableSessionFiles() {
        QTemporaryDir dir;
        const QString bad = dir.filePath("bad.quor");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xff\xff\x7f", 4)); // two thousand million rows
        f.close();
        for (const QString& file : {bad, dir.filePath("missing.quor")}) {
            const CCliResult r = RunCli(cli({"show", file}));
            QCOMPARE(r.exitCode, 6);
            QVERIFY(r.err.contains(file));
            QVERIFY(r.out.isEmpty());
        }
        // An output file that cannot be written.
        const CCliResult r =
            RunCli(cli({"view", m_tb.endpoint("patton"), "patton", "-o", "/nonexistent/x"}));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.err.contains("/nonexistent/x"));
    }

    // show --format raw of a file larger than one piece of the output: every row in order,
    // the same on standard output and in a file, every byte of a cell shown as VisibleText
    // shows it. Call references are not saved, so that column is missing.
    void rawShowOfALargeFile() {
        QTemporaryDir dir;
        CQuorviaDoc doc;
        const int rows = 10000;
        for (int r = 0; r < rows; ++r) {
            CSessionRow row;
            row.username = QStringLiteral("user%1").arg(r);
            row.modem = QString::fromLatin1("S\x1b\xe9\x85", 4) + QString::number(r % 48);
            row.alias = QStringLiteral("pop%1").arg(r % 7);
            row.elapsedHours = quint32(r % 24);
            doc.appendRow(row);
        }
        const QString file = dir.filePath("big.quor"), out = dir.filePath("raw.txt");
        QVERIFY(doc.SaveFile(file));
        const CCliResult r = RunCli(cli({"show", file, "--format", "raw"}));
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), rows + 1);
        QCOMPARE(lines.at(0), kHeader);
        for (int i = 0; i < rows; ++i) {
            QStringList cells;
            for (int c = 0; c < CSessionTable::kTextColumns; ++c)
                cells << (c == 14 ? "<missing>" : VisibleText(doc.textColumn(c).at(i)));
            cells << QString::number(doc.m_cuaElapsedHours.at(i));
            QCOMPARE(lines.at(i + 1), cells.join('\t'));
        }
        QCOMPARE(RunCli(cli({"show", file, "--format", "raw", "-o", out})).exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), r.out);
    }

private:
    QMap<QString, QStringList> m_rows;
};

QTEST_GUILESS_MAIN(TestCliCollect)
#include "tst_cli_collect.moc"
