// A refreshing window keeps its runs in the session history: a run of a window that does not
// refresh keeps nothing; a user who reconnects again and again is marked in the list from the
// refresh run that makes it so, and not before, with a line in the session log.
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "history/ChartData.h"
#include "history/HistoryStore.h"
#include "session/SessionController.h"
#include "view/RefreshOptions.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList session(const QString& sid, const QString& user) {
    return {sid, "ppp0", user, "10.0.0.9", "pppoe", "active", "60", "", "", "1000", "1", "42", "1"};
}

// Stands for the painter the programs set: the image names the chart's units and says how
// many polls their lines hold, so a test sees which chart reached the export.
QByteArray describeChart(const CChartData& chart, const QString&) {
    QByteArray text = "chart";
    for (const CChartSeries& unit : chart.units) {
        int points = 0;
        for (const auto& part : unit.sessions)
            points += int(part.size());
        text += " " + unit.name.toUtf8() + ":" + QByteArray::number(points);
    }
    return text;
}

} // namespace

class TestSessionHistory : public QObject {
    Q_OBJECT

    CSnmpdAgent m_agent;
    std::unique_ptr<CTestSettings> m_settings;
    CHostParams m_hp;

    // The polls the history holds.
    int polls() {
        CHistoryStore store(CHistoryStore::FromSettings());
        if (!store.open())
            return -1;
        int n = 0;
        for (const auto& points : store.sessionCounts({}, QDateTime::currentDateTime().addDays(-1),
                                                      QDateTime::currentDateTime().addDays(1)))
            n += int(points.size());
        return n;
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_agent);
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[ZivavUzoz]\r\n[Group]\r\nGroupname=Accel\r\nAlias=accel\r\nHost=" +
                 m_agent.endpoint() + "\r\nCommunity=accel\r\nPortmaster=\r\nSnmpversion=2c\r\n" +
                 "[EndZivavUzoz]\r\n")
                    .toUtf8());
        CHostParams::Fields hp = m_hp.get();
        hp.groupName = QStringLiteral("Accel");
        hp.timeout = QStringLiteral("2000");
        hp.retries = QStringLiteral("1");
        m_hp.set(hp);
        Store(Setting::HistFlapSessions, 2);
        Store(Setting::HistFlapMinutes, 60);
    }
    void cleanupTestCase() { m_agent.stop(); }

    void flappingMarkedFromTheNthRun() {
        CSessionController c(&m_hp);
        QStringList logged;
        connect(&c, &CSessionController::statusChanged, &c, [&](const QString& text, bool log) {
            if (log)
                logged << text;
        });
        // A window that does not refresh keeps nothing.
        QVERIFY(m_agent.writeSessions({session("d000000000000000", "alice")}));
        QSignalSpy ended(&c, &CSessionController::runEnded);
        QVERIFY(c.runGroup());
        QVERIFY(ended.wait(60000));
        QCOMPARE(polls(), 0);

        // Refreshing (once an hour: the runs after the first are started here), alice
        // reconnects at every run.
        QSignalSpy recorded(&c, &CSessionController::historyRecorded);
        QSignalSpy marks(&c, &CSessionController::rowMarksChanged);
        CRefreshOptions options;
        options.autoRefreshSecs = 3600;
        const QString said = "Reconnects again and again: alice";
        for (int run = 1; run <= 3; ++run) {
            QVERIFY(m_agent.writeSessions(
                {session(QStringLiteral("d00000000000000%1").arg(run), "alice")}));
            if (run == 1)
                c.enableRefresh(options);
            else
                c.refresh();
            QVERIFY(recorded.wait(60000));
            QCOMPARE(polls(), run);
            const bool flapping = run >= 3;
            QCOMPARE(c.rowMarks().flappingUsers.contains("alice"), flapping);
            QCOMPARE(marks.size(), flapping ? 1 : 0);
            QCOMPARE(logged.filter(said).size(), flapping ? 1 : 0);
            // The list's row carries the mark once she is flapping.
            QCOMPARE(c.list().rowCount(), 1);
            QCOMPARE((c.list().rows.at(0).marks & MarkFlapping) != 0, flapping);
        }
        c.disableRefresh();
    }

    // The HTML export of a refreshing window shows the chart made, away from the window's
    // thread, after the run before it was kept: none at the first run, then the units' polls.
    void htmlExportShowsTheChartOfTheRunsKept() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SetChartPngPainter(describeChart);
        CSessionController c(&m_hp);
        // The window shows the group (a run that is not kept).
        QSignalSpy ended(&c, &CSessionController::runEnded);
        QVERIFY(c.runGroup());
        QVERIFY(ended.wait(60000));
        QSignalSpy recorded(&c, &CSessionController::historyRecorded);
        CRefreshOptions options;
        options.autoRefreshSecs = 3600;
        options.ckHtml = 1;
        options.htmlFileName = dir.filePath("accel.htm");
        const int before = polls();
        for (int run = 1; run <= 2; ++run) {
            QVERIFY(m_agent.writeSessions({session("e000000000000001", "bob")}));
            if (run == 1)
                c.enableRefresh(options);
            else
                c.refresh();
            QVERIFY(recorded.wait(60000));
            QFile html(dir.filePath("accel.htm"));
            QVERIFY(html.open(QIODevice::ReadOnly));
            const bool shown = html.readAll().contains("<img src=\"accel-chart.png\"");
            QCOMPARE(shown, run == 2);
        }
        c.disableRefresh();
        SetChartPngPainter(nullptr);
        QFile png(dir.filePath("accel-chart.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        // Made after the first run of this test was kept: the polls before it and that one.
        QCOMPARE(png.readAll(), "chart accel:" + QByteArray::number(before + 1));
    }
};

QTEST_GUILESS_MAIN(TestSessionHistory)
#include "tst_sessionhistory.moc"
