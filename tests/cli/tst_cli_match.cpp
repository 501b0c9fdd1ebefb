// quorvia-cli --match: the rows printed in every format, the count of matching rows, the
// columns it takes and the ones it refuses.
#include "CliRunner.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "document/QuorviaDoc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Saves one group file of four known sessions before the tests start, then runs the command line
// program on it with different filters and compares standard output, standard error and the exit
// status. The rows overlap on purpose, so a loose pattern would select a wrong but plausible set.
// One test polls two simulated units instead; it does not know the total beforehand, so it takes
// it from an unfiltered run. The runs share the settings and home folder made at the start, and
// the simulated network is started only by the test that polls.
class TestCliMatch : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    QTemporaryDir m_dir;
    QString m_file;
    CTestbed m_tb;

    // Puts the global options ahead of the command. It reads m_settings, so it can be called only
    // once initTestCase() has made them.
    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        // A saved group of four sessions on two units.
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_strGroupName = "POPs";
        const QList<QStringList> rows = {{"ann", "10.1.2.3", "pop3-east", "12"},
                                         {"bob", "10.11.0.5", "pop3-west", "7"},
                                         {"carol(1)", "192.168.1.10", "core", "123"},
                                         {"dave", "10.1.20.4", "core", "8"}};
        // The document keeps each column in its own array and a session is one index across them,
        // so every pass appends one value to each array. A column left out would shift or shorten
        // the rows.
        for (const QStringList& r : rows) {
            doc.m_csaUsername << r.at(0);
            doc.m_csaIpAddress << r.at(1);
            doc.m_csaAlias << r.at(2);
            doc.m_csaSession << r.at(3);
            doc.m_csaService << "PPP";
            doc.m_csaModem << "[1:1]";
            doc.m_csaElapsed << "00:10:00";
            doc.m_csaXmit << "28800";
            doc.m_csaRecv << "28800";
            doc.m_cuaElapsedHours << 0;
        }
        m_file = m_dir.filePath("pops.quor");
        QVERIFY2(doc.SaveFile(m_file), qPrintable(doc.m_strError));
    }
    void cleanupTestCase() { m_tb.stop(); }

    // Each format prints only the rows that match every --match; the count goes to
    // standard error.
    void everyFormat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QStringList>("users");
        const QStringList formats = {"text", "csv", "json", "html", "raw"};
        for (const QString& f : formats) {
            QTest::addRow("%s regex", qPrintable(f))
                << f << QStringList{"IP Address=^10\\.1\\."} << QStringList{"ann", "dave"};
            // Alias core gives carol(1) and dave, session ^12 gives ann (12) and carol(1) (123);
            // only carol(1) is in both. The column names differ in case from row to row, and are
            // accepted either way.
            QTest::addRow("%s two matches", qPrintable(f))
                << f << QStringList{"Alias=^core$", "session=^12"} << QStringList{"carol(1)"};
            // No matching row is still a success: exit status 0 and "0 of 4 sessions match".
            QTest::addRow("%s none", qPrintable(f))
                << f << QStringList{"Username=^zed"} << QStringList{};
        }
    }
    void everyFormat() {
        QFETCH(QString, format);
        QFETCH(QStringList, matches);
        QFETCH(QStringList, users);
        QStringList args = {"show", m_file, "--format", format};
        for (const QString& m : matches)
            args << "--match" << m;
        const CCliResult r = RunCli(cli(args));
        QCOMPARE(r.exitCode, 0);
        // Compares the whole of standard error, so an extra warning there fails the test as well.
        QCOMPARE(r.err.trimmed(), QString("%1 of 4 sessions match").arg(users.size()));
        for (const QString u : {"ann", "bob", "carol(1)", "dave"}) {
            // JSON names are looked for in their quotes. The other formats need a separator or an
            // end of the text on both sides, and the name is escaped because the parentheses of
            // carol(1) would otherwise form a group.
            const bool printed =
                format == "json"
                    ? r.out.contains("\"" + QString(u) + "\"")
                    : r.out.contains(QRegularExpression(
                          "(^|[\\s;,>\"])" + QRegularExpression::escape(u) + "([\\s;,<\"]|$)"));
            // Works both ways: a missing match and a row that should have been filtered out both
            // fail.
            QVERIFY2(printed == users.contains(u), qPrintable(u + " in " + r.out));
        }
        if (format == "json") {
            const QJsonArray rows =
                QJsonDocument::fromJson(r.out.toUtf8()).object().value("rows").toArray();
            QCOMPARE(rows.size(), users.size());
        }
        if (format == "html")
            QVERIFY(r.out.contains("Total User Sessions: " + QString::number(users.size())));
    }

    // Unknown columns are refused with the valid names; a bad pattern is refused; commands
    // that print no rows do not take it.
    void refused() {
        CCliResult r = RunCli(cli({"show", m_file, "--match", "User=ann"}));
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("unknown column 'User' (valid: Username, Elapsed,"),
                 qPrintable(r.err));
        QVERIFY(r.err.contains("IpAddress"));
        // Only the first "=" after the option ends its name; the rest is column and pattern. The
        // open parenthesis makes the pattern invalid.
        r = RunCli(cli({"show", m_file, "--match=Username=(ann"}));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("bad regular expression"));
        r = RunCli(cli({"show", m_file, "--match"}));
        QCOMPARE(r.exitCode, 2);
        r = RunCli(cli({"mail-test", "--match", "Username=a"}));
        QCOMPARE(r.exitCode, 2);
    }

    // A group polled from the simulated network: the alias column by its title.
    void groupRun() {
        VERIFY_STARTED(m_tb);
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[ZivavUzoz]\r\n[Group]\r\nGroupname=Two\r\nAlias=pt\r\nHost=" +
                 m_tb.endpoint("patton") + "\r\nCommunity=patton\r\nAlias=pm\r\nHost=" +
                 m_tb.endpoint("portmaster") + "\r\nCommunity=portmaster\r\n[EndZivavUzoz]\r\n")
                    .toUtf8());
        f.close();
        // The run without a filter supplies the total for the count line checked at the end.
        const CCliResult all = RunCli(cli({"group", "Two", "--format", "csv"}));
        QCOMPARE(all.exitCode, 0);
        const CCliResult r =
            RunCli(cli({"group", "Two", "--format", "csv", "--match", "alias=^pm$"}));
        QCOMPARE(r.exitCode, 0);
        QStringList lines = r.out.split("\r\n", Qt::SkipEmptyParts);
        lines.removeFirst();
        QVERIFY(!lines.isEmpty());
        // The alias is the last CSV column, so the end of the line identifies the unit.
        for (const QString& l : lines)
            QVERIFY2(l.endsWith(",pm"), qPrintable(l));
        // One line less, for the header.
        const int total = int(all.out.split("\r\n", Qt::SkipEmptyParts).size()) - 1;
        QCOMPARE(r.err.trimmed(), QString("%1 of %2 sessions match").arg(lines.size()).arg(total));
    }
};

QTEST_GUILESS_MAIN(TestCliMatch)
#include "tst_cli_match.moc"
