// quorvia-cli against agents that misbehave (testbed/hostile-agent): every fault ends within
// its time-out with the rows it could read, a named message and its own exit status.
#include "CliRunner.h"
#include "HostileAgent.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {
constexpr int kIncomplete = 7;
constexpr int kTableFailed = 8;
constexpr int kUnreachable = 3;

// The rows of a raw listing, header taken off.
QStringList rawRows(const QString& out) {
    QStringList lines = out.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}
} // namespace

class TestCliHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>(300, 1);
        CHostileAgent normal("portmaster", "normal");
        QVERIFY(!normal.endpoint().isEmpty());
        const CCliResult r = RunCli(cli({"view", normal.endpoint(), "x", "--format", "raw"}));
        QCOMPARE(r.exitCode, 0);
        m_normalRows = rawRows(r.out);
        QVERIFY(!m_normalRows.isEmpty());
    }

    void faults_data() {
        QTest::addColumn<QString>("mode"); // the mode, after "UNIT/" for another unit's data
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<int>("maxSeconds");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message"); // on standard error, %1 the unit's host text
        // Sessions printed: -1 the same as a well-behaved unit gives, -2 at least as many as
        // it gives (values of other types may turn an idle port's empty name into text), 0 none, N
        // some but no more than N (the walk's rows include idle ports, which give no session).
        QTest::addColumn<int>("rows");
        QTest::newRow("stops answering part-way")
            << "silent-after" << 5 << 10000 << 300 << kIncomplete
            << "Incomplete session table from %1: no answer after 5 rows" << 5;
        QTest::newRow("table without end, row bound")
            << "endless" << 0 << 40 << 300 << kIncomplete
            << "Incomplete session table from %1: stopped at the limit of 40 rows" << 40;
        QTest::newRow("table without end, time bound")
            << "endless" << 0 << 0 << 1 << kIncomplete
            << "Incomplete session table from %1: stopped at the limit of 1 seconds" << 100000;
        QTest::newRow("table without end, its per-row gets refused, row bound")
            << "versanet/endless-long" << 0 << 300 << 300 << kIncomplete
            << "Incomplete session table from %1: stopped at the limit of 300 rows" << 300;
        QTest::newRow("table without end, its per-row gets refused, time bound")
            << "cisco/endless-long" << 0 << 0 << 1 << kIncomplete
            << "Incomplete session table from %1: stopped at the limit of 1 seconds" << 100000;
        QTest::newRow("get-next that does not advance")
            << "loop" << 3 << 10000 << 300 << kIncomplete
            << "Incomplete session table from %1: no answer after 3 rows" << 3;
        QTest::newRow("table that cannot be read")
            << "no-table" << 0 << 10000 << 300 << kTableFailed
            << "Cannot read the session table from %1: refused (genErr)" << 0;
        QTest::newRow("error status -1")
            << "errstat-neg" << 0 << 10000 << 300 << kUnreachable << "" << 0;
        QTest::newRow("one binding too many")
            << "extra-binding" << 0 << 10000 << 300 << kUnreachable << "" << 0;
        QTest::newRow("names not asked for")
            << "wrong-names" << 0 << 10000 << 300 << kUnreachable << "" << 0;
        QTest::newRow("stray datagrams before the answer")
            << "stray-first" << 0 << 10000 << 300 << 0 << "" << -1;
        QTest::newRow("answer under another request id first")
            << "wrong-reqid" << 0 << 10000 << 300 << 0 << "" << -1;
        QTest::newRow("every answer twice") << "duplicates" << 0 << 10000 << 300 << 0 << "" << -1;
        QTest::newRow("late answer to the request before")
            << "stale" << 0 << 10000 << 300 << 0 << "" << -1;
        QTest::newRow("datagram cut short first")
            << "truncated" << 0 << 10000 << 300 << 0 << "" << -1;
        QTest::newRow("integers as strings and strings as integers")
            << "wrong-types" << 0 << 10000 << 300 << 0 << "" << -2;
        QTest::newRow("strings that fill the datagram")
            << "long-strings" << 0 << 10000 << 300 << 0 << "" << -2;
        QTest::newRow("one binding too few")
            << "short-answer" << 0 << 10000 << 300 << kUnreachable << "" << 0;
        QTest::newRow("get-next that goes backwards")
            << "backwards" << 3 << 10000 << 300 << kIncomplete
            << "Incomplete session table from %1: no answer after 3 rows" << 3;
    }
    void faults() {
        QFETCH(QString, mode);
        QFETCH(int, after);
        QFETCH(int, maxRows);
        QFETCH(int, maxSeconds);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QFETCH(int, rows);
        WriteProfileInt("QuorviaSettings", "WalkMaxRows", maxRows);
        WriteProfileInt("QuorviaSettings", "WalkMaxSeconds", maxSeconds);
        const QString unit = mode.contains('/') ? mode.section('/', 0, 0) : "portmaster";
        CHostileAgent agent(unit, mode.section('/', -1), after);
        QVERIFY(!agent.endpoint().isEmpty());
        const CCliResult r =
            RunCli(cli({"view", agent.endpoint(), "x", "--format", "raw"}), {}, 30000);
        WriteProfileInt("QuorviaSettings", "WalkMaxRows", 10000);
        WriteProfileInt("QuorviaSettings", "WalkMaxSeconds", 300);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + ": " + r.err));
        if (!message.isEmpty())
            QVERIFY2(r.err.contains(message.arg(agent.endpoint())), qPrintable(r.err));
        const QStringList got = rawRows(r.out);
        if (rows == -1)
            QCOMPARE(got, m_normalRows);
        else if (rows == -2)
            QVERIFY2(got.size() >= m_normalRows.size(), qPrintable(QString::number(got.size())));
        else if (rows == 0)
            QVERIFY(got.isEmpty());
        else
            QVERIFY2(!got.isEmpty() && got.size() <= rows, qPrintable(QString::number(got.size())));
    }

    // Per-row gets kept in flight while the walk goes on, their answers coming back in
    // reverse order: every answer still lands in its own row.
    void answersOutOfOrder_data() {
        QTest::addColumn<QString>("unit");
        QTest::newRow("ascend") << "ascend";
        QTest::newRow("versanet") << "versanet";
        QTest::newRow("cisco") << "cisco";
    }
    void answersOutOfOrder() {
        QFETCH(QString, unit);
        CHostileAgent normal(unit, "normal");
        CHostileAgent reordering(unit, "reorder");
        QVERIFY(!normal.endpoint().isEmpty() && !reordering.endpoint().isEmpty());
        const CCliResult expected =
            RunCli(cli({"view", normal.endpoint(), "x", "--format", "raw"}));
        QCOMPARE(expected.exitCode, 0);
        QVERIFY(rawRows(expected.out).size() > 1);
        const CCliResult got =
            RunCli(cli({"view", reordering.endpoint(), "x", "--format", "raw"}), {}, 30000);
        QVERIFY2(got.exitCode == 0, qPrintable(got.err));
        QCOMPARE(rawRows(got.out), rawRows(expected.out));
        QVERIFY2(reordering.output().contains("reordered"), "no answers came out of order");
    }

    // "UseGetBulk" against agents that take GetBulk badly: the same sessions as get-next
    // reads, unless even one row a request is too big for the agent.
    void getBulk_data() {
        QTest::addColumn<int>("useBulk");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("v1-only unit") << 1 << "v1-only" << 0 << 0 << "";
        QTest::newRow("tooBig above 3 rows") << 1 << "bulk-toobig" << 3 << 0 << "";
        QTest::newRow("tooBig for any row")
            << 1 << "bulk-toobig" << 0 << kTableFailed
            << "Cannot read the session table from %1: refused (tooBig)";
        QTest::newRow("setting off asks no GetBulk") << 0 << "bulk-toobig" << 0 << 0 << "";
    }
    void getBulk() {
        QFETCH(int, useBulk);
        QFETCH(QString, mode);
        QFETCH(int, after);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        WriteProfileInt("QuorviaSettings", "UseGetBulk", useBulk);
        CHostileAgent agent("portmaster", mode, after);
        QVERIFY(!agent.endpoint().isEmpty());
        const CCliResult r =
            RunCli(cli({"view", agent.endpoint(), "x", "--format", "raw"}), {}, 30000);
        WriteProfileInt("QuorviaSettings", "UseGetBulk", 0);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + ": " + r.err));
        if (exitCode == 0)
            QCOMPARE(rawRows(r.out), m_normalRows);
        else
            QVERIFY2(r.err.contains(message.arg(agent.endpoint())), qPrintable(r.err));
    }

    // A string longer than a display string's 255 bytes is cut there and marked, wherever it is
    // shown; shorter ones come whole.
    void longStringsCut() {
        CHostileAgent agent("versanet", "long-strings");
        QVERIFY(!agent.endpoint().isEmpty());
        const CCliResult r = RunCli(cli({"view", agent.endpoint(), "x", "--format", "raw"}));
        QCOMPARE(r.exitCode, 0);
        int cut = 0;
        for (const QString& row : rawRows(r.out))
            for (const QString& cell : row.split('\t')) {
                QVERIFY2(cell.size() <= 255 + 2 + 5, qPrintable(QString::number(cell.size())));
                if (cell.contains("AAAA[cut]"))
                    ++cut;
            }
        QVERIFY(cut > 0);
        const CCliResult sysinfo = RunCli(cli({"sysinfo", agent.endpoint(), "x"}));
        QCOMPARE(sysinfo.exitCode, 0);
        QVERIFY2(sysinfo.out.contains("AAA[cut]"), qPrintable(sysinfo.out));
        QVERIFY(sysinfo.out.size() < 2000);
    }

    // Control characters and a NUL in every string: shown as \xHH, one line per session.
    void controlCharacters() {
        CHostileAgent agent("portmaster", "control-chars");
        QVERIFY(!agent.endpoint().isEmpty());
        const CCliResult raw = RunCli(cli({"view", agent.endpoint(), "x", "--format", "raw"}));
        QCOMPARE(raw.exitCode, 0);
        QCOMPARE(rawRows(raw.out).size(), m_normalRows.size());
        QVERIFY(raw.out.contains("\\x1B[2J\\x0D\\x0A\\x09X\\x00Y"));
        const CCliResult text = RunCli(cli({"view", agent.endpoint(), "x"}));
        QCOMPARE(text.exitCode, 0);
        const CCliResult sysinfo = RunCli(cli({"sysinfo", agent.endpoint(), "x"}));
        QCOMPARE(sysinfo.exitCode, 0);
        QCOMPARE(sysinfo.out.count('\n'), 6);
        for (const QString& out : {raw.out, text.out, sysinfo.out}) {
            for (const QChar c : out)
                QVERIFY2(c.unicode() >= 0x20 || c == '\n' || c == '\r' || c == '\t',
                         qPrintable(QString::number(c.unicode())));
            QVERIFY(!out.contains("\r\n\tX"));
        }
        // The session file keeps the bytes as they came.
        QTemporaryDir dir;
        const QString saved = dir.filePath("s.quor");
        QCOMPARE(RunCli(cli({"view", agent.endpoint(), "x", "--save", saved})).exitCode, 0);
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(QByteArray("\x1b[2J\r\n\tX\0Y", 10)));
    }

    // A group with one unit that stops part-way: the other unit's rows are complete, the
    // automatic hang-up pass leaves the incomplete unit alone and the administrator log says
    // so; the statistics line marks the unit.
    void groupWithIncompleteUnit() {
        CHostileAgent good("portmaster", "normal");
        CHostileAgent broken("portmaster", "silent-after", 4);
        QVERIFY(!good.endpoint().isEmpty() && !broken.endpoint().isEmpty());
        QFile groups(ConfigFilePath());
        QVERIFY(groups.open(QIODevice::WriteOnly | QIODevice::Truncate));
        groups.write(
            ("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=good\r\nHost=" + good.endpoint() +
             "\r\nCommunity=x\r\nAlias=broken\r\nHost=" + broken.endpoint() +
             "\r\nCommunity=x\r\n[EndZivavUzoz]\r\n")
                .toUtf8());
        groups.close();
        QFile rules(QDir(CurrentPath()).filePath("Hangup.cfg"));
        QVERIFY(rules.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rules.write("*;0;*\r\n"); // every session breaks the rule
        rules.close();
        const QString adminLog = QDir(CurrentPath()).filePath("Admin.log");
        WriteProfileString("AutoHangup", "AdminLogFile", adminLog);
        WriteProfileInt("AutoHangup", "LogSummary", 1);
        const QString stats = QDir(CurrentPath()).filePath("usage.log");

        const CCliResult r =
            RunCli(cli({"group", "G", "--auto-hangup", "--dry-run", "--stats", stats}));
        QVERIFY2(r.exitCode == kIncomplete, qPrintable(r.err));
        QVERIFY(r.err.contains("Incomplete session table from broken: no answer after 4 rows"));
        const QStringList found = r.out.split('\n', Qt::SkipEmptyParts);
        QVERIFY(!found.isEmpty());
        for (const QString& line : found)
            QVERIFY2(line.startsWith("good\t"), qPrintable(line));
        QFile log(adminLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(
            "Automatic hang-up skipped for broken: Incomplete session table from broken"));
        const QStringList statFiles = QDir(CurrentPath()).entryList({"usage.*.log"}, QDir::Files);
        QCOMPARE(statFiles.size(), 1);
        QFile stat(QDir(CurrentPath()).filePath(statFiles.first()));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        QVERIFY(stat.readAll().contains(";Incomplete;broken\r\n"));
    }

    // A community that loses its write access part-way: the sessions hung up before stay hung
    // up, the refused one is an error, and the command says so in its exit status.
    void writeAccessLostPartWay() {
        CHostileAgent agent("patton", "readonly-after", 1);
        QVERIFY(!agent.endpoint().isEmpty());
        const CCliResult r = RunCli(cli({"hangup", agent.endpoint(), "x", "Eve", "grace"}));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString("Eve\t101\tIF-1:LNK-3:DSP-7\tHung up\n"
                                "grace\t104\tIF-2:LNK-2:DSP-10\tHang-up Error\n"));
    }

    // -o to what is not a regular file is written in place.
    void outputToFifoAndDevice() {
        CHostileAgent agent("portmaster", "normal");
        QTemporaryDir dir;
        const QString fifo = dir.filePath("pipe");
        QVERIFY(QProcess::execute("mkfifo", {fifo}) == 0);
        QProcess reader;
        reader.start("cat", {fifo});
        QVERIFY(reader.waitForStarted());
        const CCliResult r = RunCli(cli({"view", agent.endpoint(), "x", "-o", fifo}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(reader.waitForFinished(10000));
        QVERIFY(reader.readAllStandardOutput().contains("Username;"));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
        // A device through a path of the test's own (/dev/zero takes whatever is written).
        if (QFileInfo("/dev/zero").isFile())
            QSKIP("/dev/zero is no device on this machine");
        const QString device = dir.filePath("device");
        QVERIFY(QFile::link("/dev/zero", device));
        QCOMPARE(RunCli(cli({"view", agent.endpoint(), "x", "-o", device})).exitCode, 0);
        QCOMPARE(QFileInfo(device).symLinkTarget(), QString("/dev/zero"));
        QVERIFY(!QFileInfo("/dev/zero").isFile());
        const CCliResult toDir = RunCli(cli({"view", agent.endpoint(), "x", "-o", dir.path()}));
        QCOMPARE(toDir.exitCode, 1);
        QVERIFY2(toDir.err.contains(dir.path() + ": Is a directory"), qPrintable(toDir.err));
    }

private:
    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }
    std::unique_ptr<CTestSettings> m_settings;
    QStringList m_normalRows;
};

QTEST_GUILESS_MAIN(TestCliHostile)
#include "tst_cli_hostile.moc"
