// The chart window of a session window: what it draws is what the history holds of the
// window's units.
#include "GuiFixture.h"

#include "document/QuorviaDoc.h"
#include "history/ChartData.h"
#include "history/HistoryStore.h"
#include "run/PollSnapshot.h"
#include "session/QuorviaView.h"
#include "session/SessionChart.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"

#include <QAction>
#include <QChart>
#include <QLineSeries>
#include <QPushButton>
#include <QtTest>

namespace {

// With read false the unit counts as neither reached nor complete and gets no sessions, whatever
// number is passed, while ports is still set. The index is appended to the alias, so unit("south",
// 2) holds "south0" and "south1".
CUnitSnapshot unit(const QString& alias, int sessions, bool read = true, int ports = 0) {
    CUnitSnapshot u;
    u.alias = alias;
    u.host = "10.0.0.1";
    u.reached = u.complete = read;
    u.ports = ports;
    for (int s = 0; read && s < sessions; ++s)
        u.sessions.append({alias + QString::number(s), "10.9.0." + QString::number(s),
                           "S" + QString::number(s), QString::number(100 + s), "PPP"});
    return u;
}

// The chart's lines as the window draws them: a line per stretch between gaps, with its name.
QList<QPair<QString, QList<QPointF>>> drawn(QChart* chart) {
    // One entry per series in the chart's own order, with no merging by name, so a line broken by
    // a gap shows up as two entries of the same name. The chart must hold line series only, since
    // the cast gives null for others.
    QList<QPair<QString, QList<QPointF>>> lines;
    for (QAbstractSeries* s : chart->series()) {
        auto* line = qobject_cast<QLineSeries*>(s);
        lines.append({line->name(), line->points()});
    }
    return lines;
}

// The same from the chart's data: the group first, each line's stretches in order.
QList<QPair<QString, QList<QPointF>>> expected(const CChartData& data) {
    // Flattened into the same shape as drawn() so the two lists compare entry by entry. A line of
    // two stretches gives two entries, an empty line gives none.
    QList<QPair<QString, QList<QPointF>>> lines;
    const auto add = [&](const CChartLine& line, const QString& name) {
        for (const QList<QPointF>& stretch : line)
            lines.append({name, stretch});
    };
    QList<CChartSeries> all;
    // An empty group adds no entry.
    if (!data.group.isEmpty())
        all << data.group;
    all << data.units;
    for (const CChartSeries& s : all) {
        // Sessions go before ports within each series. The order counts, because the lists are
        // compared by position.
        add(s.sessions, s.name);
        add(s.ports, s.name + " ports");
    }
    return lines;
}

} // namespace

class TestSessionChart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdNo);
    }
    // Released in the reverse order of init(), so the settings outlast the recorder.
    void cleanup() {
        m_messages.reset();
        m_settings.reset();
    }

    void groupWindowChartsItsUnits() {
        QVERIFY(WriteGroupsFile(
            {{"Pop", {{"north", "127.0.0.1:1", "public"}, {"south", "127.0.0.1:2", "public"}}}}));
        const QString path = QDir(CurrentPath()).filePath("pop.quor");
        {
            CQuorviaDoc doc;
            doc.m_bMulti = 1;
            doc.m_strGroupName = "Pop";
            doc.m_csaUsername << "amy";
            QVERIFY(doc.SaveFile(path));
        }
        // Two hours back, then the last half hour: south unread once, a unit of no window.
        const QDateTime now = QDateTime::currentDateTime();
        {
            // The block closes the store before the window opens and reads the history itself.
            CHistoryStore store(CHistoryStore::FromSettings());
            // Minutes relative to now, oldest first: -120 falls inside the last day but outside
            // the last hour, the other three inside both.
            const QList<QPair<int, QList<CUnitSnapshot>>> runs = {
                {-120, {unit("north", 9, true, 16), unit("south", 1)}},
                {-30, {unit("north", 3, true, 16), unit("south", 2), unit("west", 40)}},
                {-20, {unit("north", 4, true, 16), unit("south", 0, false)}},
                {-10, {unit("north", 2, true, 16), unit("south", 5)}}};
            for (const auto& [minutes, units] : runs) {
                CPollSnapshot snap;
                snap.polledAt = now.addSecs(60 * minutes);
                snap.group = "Pop";
                snap.units = units;
                QVERIFY2(store.record(snap), qPrintable(store.lastError()));
            }
        }

        CMainFrame frame;
        frame.InitialShowWindow();
        CChildFrame* child = frame.OpenSession(path);
        QVERIFY(child);
        auto* open = frame.findChild<QAction*>("viewChart");
        QVERIFY(open);
        open->trigger();
        auto* chart = child->view()->findChild<CSessionChart*>();
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        // The spy is attached after the trigger, so the test relies on the load finishing later,
        // from the event loop; a signal sent during trigger() would be missed and the wait would
        // time out.
        QSignalSpy loaded(chart, &CSessionChart::loaded);
        QVERIFY(loaded.wait());
        QCOMPARE(chart->span(), ChartSpan::Day);
        QCOMPARE(chart->notice(), QString());
        QCOMPARE(chart->data().group.name, QString("Pop"));
        QCOMPARE(chart->data().units.size(), 2);
        // What the window draws is the history's chart of its units; "west" is no unit of it.
        const CChartData day = LoadChart(CHistoryStore::FromSettings(), {"north", "south"}, "Pop",
                                         ChartSpanStart(ChartSpan::Day, now), now.addSecs(60));
        QCOMPARE(drawn(chart->chart()), expected(day));
        // south's unread poll is a gap in its line and in the group's.
        QCOMPARE(chart->data().units.at(1).sessions.size(), 2);
        // South reads 1, 2, unread, 5, which makes the stretches {1, 2} and {5}. The ninety
        // minutes between the first two polls make no gap.
        QCOMPARE(chart->data().group.sessions.size(), 2);

        // The last hour leaves the poll of two hours ago out.
        QPushButton* hour = nullptr;
        for (QPushButton* b : chart->findChildren<QPushButton*>()) {
            if (b->text() == "Last hour")
                hour = b;
        }
        QVERIFY(hour);
        hour->click();
        // The same spy serves again, since wait() returns only on a new signal, not on the one
        // from the first load.
        QVERIFY(loaded.wait());
        QCOMPARE(chart->span(), ChartSpan::Hour);
        // North was read in every poll, so its first stretch is the whole line: 3, 4, 2. With the
        // oldest poll still in, it would have four points and start at 9.
        QCOMPARE(chart->data().units.at(0).sessions.first().size(), 3);
        QCOMPARE(chart->data().units.at(0).sessions.first().first().y(), 3.0);
        QVERIFY(chart->windowTitle().contains("Sessions, last hour"));
        QCOMPARE(UnnamedControls(chart), QStringList());

        // Asked again, the window's one chart comes to the front.
        open->trigger();
        QCOMPARE(child->view()->findChildren<CSessionChart*>().size(), 1);
    }

    void withoutHistorySaysSo() {
        const QString path = QDir(CurrentPath()).filePath("one.quor");
        {
            CQuorviaDoc doc;
            doc.m_strHost = "127.0.0.1:3";
            doc.m_csaUsername << "amy";
            QVERIFY(doc.SaveFile(path));
        }
        CMainFrame frame;
        frame.InitialShowWindow();
        CChildFrame* child = frame.OpenSession(path);
        QVERIFY(child);
        // Opened directly instead of through the menu action. Here too the spy comes after the
        // call, so the load has to end later.
        CSessionChart* chart = CSessionChart::ShowFor(child->view());
        QSignalSpy loaded(chart, &CSessionChart::loaded);
        QVERIFY(loaded.wait());
        // The signal comes even when there is nothing to draw, and the notice then tells why the
        // chart is empty.
        QVERIFY(chart->data().isEmpty());
        QVERIFY(chart->chart()->series().isEmpty());
        QVERIFY2(chart->notice().contains("holds no polls"), qPrintable(chart->notice()));
        // Looking at the chart must not create the history file.
        QVERIFY(!QFile::exists(QDir(CurrentPath()).filePath("History.db")));
    }

private:
    // Declared before the recorder, so it is destroyed after it even without cleanup().
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;
};

QTEST_MAIN(TestSessionChart)
#include "tst_sessionchart.moc"
