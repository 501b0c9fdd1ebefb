#include "CliRunner.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "document/QuorviaDoc.h"
#include "history/ChartData.h"
#include "history/HistoryStore.h"
#include "run/PollSnapshot.h"
#include "view/RefreshExports.h"
#include "view/SessionList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Polls written as "MINUTE UNIT COUNT[/PORTS]" separated by ';'; COUNT "-" is a unit that was
// not read (no answer). Units polled in the same minute are one run.
QMap<int, CPollSnapshot> runsOf(const QString& polls, const QDateTime& base) {
    QMap<int, CPollSnapshot> runs;
    for (const QString& item : polls.split(';', Qt::SkipEmptyParts)) {
        const QStringList f = item.simplified().split(' ');
        const int minute = f.at(0).toInt();
        CPollSnapshot& run = runs[minute];
        run.polledAt = base.addSecs(60 * minute);
        CUnitSnapshot unit;
        unit.alias = f.at(1);
        unit.host = "10.0.0." + QString::number(f.at(1).at(0).unicode() - 'a' + 1);
        const QString count = f.at(2).section('/', 0, 0);
        unit.ports = f.at(2).section('/', 1, 1).toInt();
        unit.reached = unit.complete = count != "-";
        for (int s = 0; s < count.toInt(); ++s)
            unit.sessions.append({"user" + QString::number(s), "10.9.0." + QString::number(s),
                                  "S" + QString::number(s), QString::number(100 + s), "PPP"});
        run.units.append(unit);
    }
    return runs;
}

// A line as text: "MINUTE=VALUE" for each point, " | " at each gap.
QString lineText(const CChartLine& line, const QDateTime& base) {
    QStringList stretches;
    for (const QList<QPointF>& stretch : line) {
        QStringList points;
        for (const QPointF& p : stretch)
            points << QStringLiteral("%1=%2")
                          .arg((qint64(p.x()) - base.toMSecsSinceEpoch()) / 60000)
                          .arg(p.y());
        stretches << points.join(' ');
    }
    return stretches.join(QStringLiteral(" | "));
}

// The chart as lines of text: each unit, then the group, each followed by its ports if any.
QStringList chartText(const CChartData& chart, const QDateTime& base) {
    QStringList lines;
    QList<CChartSeries> all = chart.units;
    if (!chart.group.isEmpty())
        all.append(chart.group);
    for (const CChartSeries& s : all) {
        lines << s.name + ": " + lineText(s.sessions, base);
        if (!s.ports.isEmpty())
            lines << s.name + " ports: " + lineText(s.ports, base);
    }
    return lines;
}

bool isPngOfChartSize(const QByteArray& png) {
    return png.startsWith("\x89PNG\r\n\x1a\n") && png.size() > 24 && png.mid(12, 4) == "IHDR" &&
           qFromBigEndian<quint32>(png.constData() + 16) == quint32(kChartPngWidth) &&
           qFromBigEndian<quint32>(png.constData() + 20) == quint32(kChartPngHeight);
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestChartData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_settings.reset();
        m_settings = std::make_unique<CTestSettings>();
        // Whole minutes, a while back, well inside the history's retention.
        const QDateTime now = QDateTime::currentDateTime();
        m_base =
            QDateTime(now.date(), QTime(now.time().hour(), now.time().minute())).addSecs(-3 * 3600);
    }
    void cleanup() { m_settings.reset(); }

    // What the store kept of real polls, per unit and for the group, over a window of time.
    void chartFromTheStore_data() {
        QTest::addColumn<QString>("polls");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one unit, no group line") << "0 a 3; 1 a 4; 2 a 4" << QStringList{"a"} << 0
                                                 << 10 << QStringList{"a: 0=3 1=4 2=4"};
        QTest::newRow("a poll not read is a gap, not zero")
            << "0 a 3; 1 a -; 2 a 5; 3 a 6; 4 a -" << QStringList{"a"} << 0 << 10
            << QStringList{"a: 0=3 | 2=5 3=6"};
        QTest::newRow("the group sums its units at each poll")
            << "0 a 3; 0 b 2; 1 a 4; 1 b 1" << QStringList{"a", "b"} << 0 << 10
            << QStringList{"a: 0=3 1=4", "b: 0=2 1=1", "G: 0=5 1=5"};
        // b is not known before its first poll; after it, each unit's last count stands.
        QTest::newRow("the group carries a unit's last count forward")
            << "0 a 3; 1 b 2; 2 a 5; 3 b 4" << QStringList{"a", "b"} << 0 << 10
            << QStringList{"a: 0=3 2=5", "b: 1=2 3=4", "G: 1=5 2=7 3=9"};
        QTest::newRow("a unit not read leaves the group a gap")
            << "0 a 3; 0 b 2; 1 a 4; 1 b -; 2 a 4; 2 b 1; 3 a 4" << QStringList{"a", "b"} << 0 << 10
            << QStringList{"a: 0=3 1=4 2=4 3=4", "b: 0=2 | 2=1", "G: 0=5 | 2=5 3=5"};
        // c was polled all along and never read: the group's count is not known.
        QTest::newRow("a unit never read in the window leaves the group a gap")
            << "0 a 3; 0 b 2; 0 c -; 1 a 4; 1 b 1; 1 c -" << QStringList{"a", "b", "c"} << 0 << 10
            << QStringList{"a: 0=3 1=4", "b: 0=2 1=1"};
        // Polls before and after the window are left out, and so is a unit with none in it
        // (c) or none at all (d).
        QTest::newRow("the window of time")
            << "0 a 1; 0 c 9; 1 a 2; 2 a 3; 3 a 4; 4 a 5; 5 a 6" << QStringList{"a", "c", "d"} << 2
            << 4 << QStringList{"a: 2=3 3=4 4=5"};
        // The group's capacity only where each unit tells its own.
        QTest::newRow("ports where told")
            << "0 a 3/8; 0 b 2/4; 1 a 4/8; 1 b 1; 2 a 4/8; 2 b 1/4" << QStringList{"a", "b"} << 0
            << 10
            << QStringList{"a: 0=3 1=4 2=4",     "a ports: 0=8 1=8 2=8", "b: 0=2 1=1 2=1",
                           "b ports: 0=4 | 2=4", "G: 0=5 1=5 2=5",       "G ports: 0=12 | 2=12"};
    }
    void chartFromTheStore() {
        QFETCH(QString, polls);
        QFETCH(QStringList, units);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        {
            CHistoryStore store(CHistoryStore::FromSettings());
            QString error;
            for (const CPollSnapshot& snap : runsOf(polls, m_base))
                QVERIFY2(store.record(snap, &error), qPrintable(error));
        }
        QString error;
        const CChartData chart =
            LoadChart(CHistoryStore::FromSettings(), units, "G", m_base.addSecs(60 * from),
                      m_base.addSecs(60 * to), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(chartText(chart, m_base), expected);
    }

    // Looking for a chart where nothing was kept finds nothing and makes no history.
    void noHistoryIsNotMade() {
        const QString db = QDir(CurrentPath()).filePath("History.db");
        QVERIFY(!QFile::exists(db));
        QString error;
        const CChartData chart =
            LoadChart(CHistoryStore::FromSettings(), {"a"}, {}, m_base, m_base.addDays(1), &error);
        QVERIFY(chart.isEmpty());
        QVERIFY(error.isEmpty());
        QVERIFY(!QFile::exists(db));
    }

    // The window's refresh export asks the program's painter for the image and puts it beside
    // the page, which shows it; without a painter (or without history) the page is as it was.
    void refreshExportPutsTheChartBeside_data() {
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("painter");
        QTest::newRow("history, painter") << true << true;
        QTest::newRow("history, no painter") << true << false;
        QTest::newRow("no history") << false << true;
    }
    void refreshExportPutsTheChartBeside() {
        QFETCH(bool, history);
        QFETCH(bool, painter);
        if (history) {
            CHistoryStore store(CHistoryStore::FromSettings());
            for (const CPollSnapshot& snap : runsOf("0 north 2; 0 south 1; 5 north 3", m_base))
                QVERIFY2(store.record(snap), qPrintable(store.lastError()));
        }
        // Not the pixels: what the export asked to have painted.
        const ChartPngPainterFn asked = [](const CChartData& chart, const QString& title) {
            return (title + ": " + chartText(chart, chart.from).join(", ")).toUtf8();
        };
        SetChartPngPainter(painter ? asked : nullptr);
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_strGroupName = "Pop";
        doc.m_strTitle = "Pop";
        doc.m_polled = {{"north", "10.0.0.1", {}, {}, {}, {}},
                        {"south", "10.0.0.2", {}, {}, {}, {}}};
        doc.m_bCKHtml = 1;
        doc.m_strHtmlFileName = QDir(CurrentPath()).filePath("pop.htm");
        CSessionList list;
        list.headers = QStringList{"Username"};
        const CRefreshExports written = CRefreshExports::Write(list, doc, QString(), 0);
        SetChartPngPainter(nullptr);
        QCOMPARE(written.problems, QStringList());
        QCOMPARE(written.htmlFile, doc.m_strHtmlFileName);
        const QString image = QDir(CurrentPath()).filePath("pop-chart.png");
        const bool shown = history && painter;
        QCOMPARE(QFile::exists(image), shown);
        QCOMPARE(ReadFile(doc.m_strHtmlFileName).contains("<img src=\"pop-chart.png\""), shown);
        if (shown) {
            const QString asked = QString::fromUtf8(ReadFile(image));
            QVERIFY2(asked.startsWith("Pop - Sessions, last day: north: "), qPrintable(asked));
            QVERIFY2(asked.contains(", Pop: "), qPrintable(asked));
        }
    }

    // The command line's HTML page gets its chart image beside it, and its PDF report a page
    // with the chart, only when the history has the unit; otherwise both are as they were.
    void exportsCarryTheChart_data() {
        QTest::addColumn<bool>("history");
        QTest::newRow("no history") << false;
        QTest::newRow("history of the unit") << true;
    }
    void exportsCarryTheChart() {
        QFETCH(bool, history);
        const QString host = QStringLiteral("127.0.0.1:16161");
        const QString dir = CurrentPath();
        const QString file = dir + "/unit.quor";
        {
            CQuorviaDoc doc;
            doc.m_strHost = host;
            doc.m_csaUsername << "alice";
            doc.m_csaElapsed << "00:00:10:00";
            doc.m_csaIdle << "00:00:00:05";
            doc.m_csaXmit << "28800";
            doc.m_csaRecv << "31200";
            doc.m_csaInOctets << "1000";
            doc.m_csaOutOctets << "9000";
            doc.m_csaMTU << "1500";
            doc.m_csaModem << "S1";
            doc.m_csaIpAddress << "10.1.0.1";
            doc.m_csaHostName << QString();
            doc.m_csaSession << "100";
            doc.m_csaService << "PPP";
            doc.m_csaAlias << QString();
            doc.m_csaCallRef << QString();
            doc.m_cuaElapsedHours << 0;
            QVERIFY(doc.SaveFile(file));
        }
        if (history) {
            CHistoryStore store(CHistoryStore::FromSettings());
            // Polls of the last hours, and one of another unit that the chart must not show.
            QString polls = "0 z 7";
            for (int m = 0; m < 180; m += 10)
                polls += QStringLiteral("; %1 a %2/16").arg(m).arg(m % 7);
            for (CPollSnapshot snap : runsOf(polls, m_base)) {
                for (CUnitSnapshot& u : snap.units) {
                    if (u.alias == "a") {
                        u.alias.clear();
                        u.host = host;
                    }
                }
                QVERIFY2(store.record(snap), qPrintable(store.lastError()));
            }
        }
        const QStringList common = {"--settings", m_settings->path(), "--home", dir, "show", file};

        const QString html = dir + "/report.html";
        const CCliResult written = RunCli(common + QStringList{"--format", "html", "-o", html});
        QVERIFY2(written.exitCode == 0, qPrintable(written.err));
        const QByteArray page = ReadFile(html);
        const QString png = dir + "/report-chart.png";
        QCOMPARE(QFile::exists(png), history);
        QCOMPARE(page.contains("<img src=\"report-chart.png\""), history);
        if (history) {
            QVERIFY(isPngOfChartSize(ReadFile(png)));
        } else {
            // The page is the one written to standard output, where no image can go beside it.
            CCliResult shown = RunCli(common + QStringList{"--format", "html"});
            QCOMPARE(shown.exitCode, 0);
            static const QRegularExpression recorded("Recorded: [^<]*<");
            QCOMPARE(QString::fromUtf8(page).replace(recorded, "Recorded: T<"),
                     shown.out.replace(recorded, "Recorded: T<"));
        }

        const QString pdf = dir + "/report.pdf";
        const CCliResult printed = RunCli(common + QStringList{"--format", "pdf", "-o", pdf});
        QVERIFY2(printed.exitCode == 0, qPrintable(printed.err));
        const QRegularExpressionMatch pages =
            QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf}));
        QVERIFY(pages.hasMatch());
        QCOMPARE(pages.captured(1).toInt(), history ? 2 : 1);
        if (history) {
            const QString chartPage = run("pdftotext", {"-f", "2", "-l", "2", pdf, "-"});
            QVERIFY2(chartPage.contains("Sessions, last day"), qPrintable(chartPage));
            QVERIFY(chartPage.contains(host + " ports"));
            QVERIFY(!chartPage.contains("alice"));
        } else {
            QVERIFY(!QFile::exists(dir + "/History.db"));
        }
    }

private:
    std::unique_ptr<CTestSettings> m_settings;
    QDateTime m_base;
};

QTEST_GUILESS_MAIN(TestChartData)
#include "tst_chartdata.moc"
