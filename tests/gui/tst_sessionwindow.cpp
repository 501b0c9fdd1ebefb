// A session window against the simulated network: runs started from the host bar, the list
// and status panes they leave, stopping and closing during a run, and the system
// information window.
#include "GuiFixture.h"
#include "HostileAgent.h"
#include "TestbedSuite.h"

#include "session/QuorviaView.h"
#include "session/SessionModel.h"
#include "session/SystemInformation.h"
#include "session/UnitsPane.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStatusBar>
#include <QUdpSocket>
#include <QtTest>

namespace {
// The threads of this process.
int threadCount() {
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

class TestSessionWindow : public CTestbedSuite {
    Q_OBJECT
private:
    std::unique_ptr<CMessageRecorder> m_messages;
    std::unique_ptr<CMainFrame> m_frame;

    CQuorviaView* view() const { return m_frame->activeView(); }
    CChildFrame* child() const { return m_frame->activeChild(); }
    QString pane(int i) const { return child()->pane(i)->text(); }

    // Types a host and community into the host bar and presses Enter in the host field.
    void enterHost(const QString& host, const QString& community) {
        CHostBar* bar = m_frame->hostBar();
        bar->hostBox()->lineEdit()->setFocus();
        bar->hostBox()->lineEdit()->clear();
        QTest::keyClicks(bar->hostBox()->lineEdit(), host);
        bar->communityField()->setText(community);
        bar->OnChangeCommunity();
        QTest::keyClick(bar->hostBox()->lineEdit(), Qt::Key_Return);
    }
    bool waitRun(int ms = 30000) {
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        return finished.wait(ms);
    }

private Q_SLOTS:
    void init() {
        m_messages = std::make_unique<CMessageRecorder>();
        QVERIFY(WriteGroupsFile({{"Pair",
                                  {{"pm", m_tb.endpoint("portmaster"), "portmaster"},
                                   {"cisco", m_tb.endpoint("cisco"), "cisco"}}},
                                 {"Slow",
                                  {{"pm", m_tb.endpoint("portmaster"), "portmaster"},
                                   {"dead", m_tb.endpoint("patton"), "wrong"},
                                   {"dead2", m_tb.endpoint("versanet"), "wrong"},
                                   {"cisco", m_tb.endpoint("cisco"), "cisco"}}},
                                 {"Dead",
                                  {{"d1", m_tb.endpoint("patton"), "wrong"},
                                   {"d2", m_tb.endpoint("versanet"), "wrong"},
                                   {"d3", m_tb.endpoint("ascend"), "wrong"}}}}));
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->InitialShowWindow();
        m_frame->hostBar()->LoadConfig();
    }
    void cleanup() {
        m_frame.reset();
        m_messages.reset();
    }

    void hostBarEnterFillsWindow() {
        enterHost(m_tb.endpoint("portmaster"), "portmaster");
        QVERIFY(view()->isBusy() || view()->list().rowCount() > 0);
        QVERIFY(waitRun());
        const int rows = view()->doc().rowCount();
        QVERIFY(rows > 0);
        QCOMPARE(view()->list().rowCount(), rows);
        QCOMPARE(view()->sessionModel()->rowCount(), rows);
        QVERIFY(!view()->list().headers.contains("Alias"));
        QCOMPARE(pane(0), QString("Complete - Total User Sessions: %1").arg(rows));
        QVERIFY(!pane(1).isEmpty()); // the unit's identification line
        QCOMPARE(
            m_frame->messagePane()->text(),
            QString("%1 - Total User Sessions: %2").arg(m_tb.endpoint("portmaster")).arg(rows));
        QCOMPARE(child()->windowTitle(), m_tb.endpoint("portmaster"));
        // The first column carries the row's session icon.
        const QModelIndex first = view()->sessionModel()->index(0, 0);
        QVERIFY(!view()->sessionModel()->data(first, Qt::DecorationRole).isNull());
        // The host went to the top of the history with the community typed beside it.
        QCOMPARE(m_frame->hostBar()->hostBox()->itemText(0), m_tb.endpoint("portmaster"));
        const CHostHistory& h = m_frame->hostBar()->history();
        QCOMPARE(h.m_csaHistoryCommunity.at(h.FindHost(m_tb.endpoint("portmaster"))),
                 QString("portmaster"));
        QVERIFY(!view()->clockRunning()); // the run clock stops with a run from the host bar
        QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(pane(2)).hasMatch());
        QLabel* clock = child()->pane(2);
        QVERIFY(clock->isVisible());
        QVERIFY2(child()->statusBar()->rect().contains(clock->geometry()),
                 qPrintable(QString("%1,%2 %3x%4 in %5 wide")
                                .arg(clock->x())
                                .arg(clock->y())
                                .arg(clock->width())
                                .arg(clock->height())
                                .arg(child()->statusBar()->width())));
        QVERIFY(m_messages->messages.isEmpty());
    }

    // A unit that stops answering part-way: its rows are shown, and the first pane says
    // the table is incomplete where "Complete" would stand. A unit's control characters
    // show escaped in the list.
    void incompleteRunSaysSoInItsPane() {
        CHostileAgent broken("portmaster", "silent-after", 5);
        QVERIFY(!broken.endpoint().isEmpty());
        enterHost(broken.endpoint(), "x");
        QVERIFY(waitRun());
        const int rows = view()->doc().rowCount();
        QVERIFY(rows > 0);
        QCOMPARE(pane(0), QString("Incomplete session table from %1: no answer after 5 rows - "
                                  "Total User Sessions: %2")
                              .arg(broken.endpoint())
                              .arg(rows));

        CHostileAgent noisy("portmaster", "control-chars");
        QVERIFY(!noisy.endpoint().isEmpty());
        enterHost(noisy.endpoint(), "x");
        QVERIFY(waitRun());
        QVERIFY(pane(0).startsWith("Complete - "));
        const QModelIndex cell = view()->sessionModel()->index(0, 0);
        const QString shown = view()->sessionModel()->data(cell, Qt::DisplayRole).toString();
        QVERIFY2(shown.endsWith("\\x1B[2J\\x0D\\x0A\\x09X\\x00Y"), qPrintable(shown));
        QVERIFY(!pane(1).contains(QChar(0x1B)));
    }

    void groupRunFillsAliasColumn() {
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Pair"));
        m_frame->hostBar()->OnSelendokGroupbox(groups->currentIndex());
        groups->setFocus();
        QTest::keyClick(groups, Qt::Key_Return);
        QVERIFY(waitRun());
        const CSessionList& list = view()->list();
        QCOMPARE(list.headers.last(), QString("Alias"));
        QCOMPARE(list.rowCount(), view()->doc().rowCount());
        QSet<QString> aliases;
        for (int r = 0; r < list.rowCount(); ++r)
            aliases << list.cell(r, list.column("Alias"));
        QCOMPARE(aliases, QSet<QString>({"pm", "cisco"}));
        QCOMPARE(child()->windowTitle(), QString("Pair"));
        QCOMPARE(pane(0), QString("Complete - Total User Sessions: %1").arg(list.rowCount()));

        // Viewing one unit afterwards in the same window drops the "Alias" column again.
        enterHost(m_tb.endpoint("cisco"), "cisco");
        QVERIFY(waitRun());
        QVERIFY(!view()->list().headers.contains("Alias"));
        QCOMPARE(view()->list().rowCount(), view()->doc().rowCount());
    }

    void stopKeepsRows() {
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Slow"));
        m_frame->hostBar()->OnEnter(true);
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        // Stop once the first unit's rows are shown, while the unreachable units are read.
        QTRY_VERIFY_WITH_TIMEOUT(view()->list().rowCount() > 0, 20000);
        const int shown = view()->list().rowCount();
        m_frame->OnSessionStopallsessions();
        QVERIFY(finished.wait(20000));
        QVERIFY(view()->list().rowCount() >= shown);
        QCOMPARE(view()->list().rowCount(), view()->doc().rowCount());
        QVERIFY(!view()->isBusy());
    }

    // A single unit that gave no sessions is named in the status line with why, where
    // "Complete" would stand: an empty list is never taken for nobody being on line.
    void singleUnitNotReadIsNamed_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("why");
        QTest::newRow("no answer") << "cisco"
                                   << "wrong"
                                   << "no answer (check the address and the community)";
        QTest::newRow("3Com") << "threecom"
                              << "threecom"
                              << "make not read (3Com)";
        QTest::newRow("make not known") << "unknown"
                                        << "unknown"
                                        << "make not recognised";
    }
    void singleUnitNotReadIsNamed() {
        QFETCH(QString, unit);
        QFETCH(QString, community);
        QFETCH(QString, why);
        // The window polled another unit before: its identification line is not left over
        // for a unit that gave none.
        enterHost(m_tb.endpoint("portmaster"), "portmaster");
        QVERIFY(waitRun());
        const QString before = pane(1);
        enterHost(m_tb.endpoint(unit), community);
        QVERIFY(waitRun());
        QVERIFY(!before.isEmpty());
        QCOMPARE(pane(1), QString());
        QCOMPARE(pane(0), m_tb.endpoint(unit) + ": " + why + " - Total User Sessions: 0");
        QVERIFY(m_messages->messages.isEmpty());
    }

    // A group with silent units between answering ones: every answering unit's rows are
    // listed, the silent ones are named in the status line and marked in the units pane, and
    // nothing is taken for a stop. A refresh of a group the file no longer holds says so.
    void groupNamesSilentUnits() {
        child()->setUnitsPaneWanted(true);
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Slow"));
        QSignalSpy statuses(view(), &CQuorviaView::statusShown);
        m_frame->hostBar()->OnEnter(true);
        QVERIFY(waitRun());
        const CQuorviaDoc& doc = view()->doc();
        QVERIFY(doc.m_csaAlias.contains("pm"));
        QVERIFY(doc.m_csaAlias.contains("cisco"));
        const QString dead = "dead (" + m_tb.endpoint("patton") + "): no answer";
        const QString dead2 = "dead2 (" + m_tb.endpoint("versanet") + "): no answer";
        QCOMPARE(pane(0),
                 QString("%1; %2 - Total User Sessions: %3").arg(dead, dead2).arg(doc.rowCount()));
        for (const QList<QVariant>& s : std::as_const(statuses))
            QVERIFY(s.at(0).toString() != "Stopped!");
        CUnitsPane* units = child()->unitsPane();
        QCOMPARE(units->stateOf("dead"), QString("unreachable"));
        QCOMPARE(units->stateOf("cisco"), QString("answering"));
        QVERIFY(units->topLevelItem(1)->toolTip(CUnitsPane::ColState).startsWith(dead));

        QVERIFY(WriteGroupsFile({{"Pair", {{"pm", m_tb.endpoint("portmaster"), "portmaster"}}}}));
        view()->OnRefreshview();
        QVERIFY(waitRun());
        QCOMPARE(pane(0), "No group \"Slow\" in the groups file " + ConfigFilePath());
        QVERIFY(m_messages->messages.isEmpty());
        QVERIFY(!view()->isBusy());
    }

    // Stop while a single unit keeps the window waiting: the status line says the operator
    // stopped the run where "Complete" would stand.
    void stopSaysStopped() {
        Store(Setting::Timeout, "1500");
        auto restore = qScopeGuard([] { Store(Setting::Timeout, "300"); });
        QUdpSocket mute; // a unit that never answers
        QVERIFY(mute.bind(QHostAddress::LocalHost, 0));
        const QString host = "127.0.0.1:" + QString::number(mute.localPort());
        enterHost(host, "x");
        QTRY_COMPARE(pane(0), QString("Retrieving System Information . . ."));
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        view()->OnStop();
        QVERIFY(finished.wait(20000));
        QCOMPARE(pane(0), "Stopped!; " + host +
                              ": no answer (check the address and the community) - Total User "
                              "Sessions: 0");
    }

    void closingDuringRunReturnsAtOnce() {
        // Long waits for the units that do not answer: the run's thread stays blocked on them.
        Store(Setting::Timeout, "3000");
        auto restore = qScopeGuard([] { Store(Setting::Timeout, "300"); });
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Dead"));
        const int before = threadCount();
        m_frame->hostBar()->OnEnter(true);
        QTRY_VERIFY(view()->isBusy());
        QTRY_VERIFY(threadCount() > before); // the run's thread, blocked on a silent unit
        QPointer<CChildFrame> closing = child();
        // The run is given up, not waited for. Its units end at their next cancel check, so
        // whether its thread is still there when close returns depends on the machine's load:
        // what counts is that the window goes and the abandoned run touches it no more (the
        // sanitizer tree sees any touch) while a new window polls.
        QVERIFY(closing->close());
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(m_frame->children().size(), 0);
        // The abandoned run ends on its own, later, without touching the closed window (its
        // thread goes on for some 30 s here: it is not waited for).
        restore.dismiss();
        Store(Setting::Timeout, "300");
        m_frame->NewSession();
        enterHost(m_tb.endpoint("cisco"), "cisco");
        QVERIFY(waitRun());
        QVERIFY(view()->list().rowCount() > 0);
    }

    void systemInformationBlocks() {
        CHostBar* bar = m_frame->hostBar();
        bar->hostBox()->setEditText(m_tb.endpoint("cisco"));
        bar->communityField()->setText("cisco");
        bar->OnKillfocusHost();
        bar->OnChangeCommunity();
        view()->OnSysinfo();
        QPointer<CSystemInformation> info = m_frame->systemInformation();
        QVERIFY(info);
        QVERIFY(info->isWindow());
        QTRY_COMPARE(info->rowCount(), 6);
        QCOMPARE(info->field(0), QString("System Name:"));
        QCOMPARE(info->field(4), QString("Description:"));
        QCOMPARE(info->field(5), QString("------------"));
        QCOMPARE(info->data(5), QString("------------------------"));
        const QString firstName = info->data(0);
        QVERIFY(!firstName.isEmpty());

        // A session collection's read adds its block on top of the window that is open.
        enterHost(m_tb.endpoint("portmaster"), "portmaster");
        QVERIFY(waitRun());
        QCOMPARE(m_frame->systemInformation(), info.data());
        QCOMPARE(info->rowCount(), 12);
        QCOMPARE(info->data(6), firstName); // the older block moved down
        QVERIFY(info->data(0) != firstName);

        // A failed read adds nothing. (Leaving the host field brings back the community
        // stored with the host, so the wrong one is typed after that.)
        bar->hostBox()->setEditText(m_tb.endpoint("cisco"));
        bar->OnKillfocusHost();
        QCOMPARE(bar->communityField()->text(), QString("cisco"));
        bar->communityField()->setText("wrong");
        bar->OnChangeCommunity();
        view()->OnSysinfo();
        QTRY_COMPARE_WITH_TIMEOUT(pane(0), QString("Error Retrieving System Information."), 10000);
        QCOMPARE(info->rowCount(), 12);

        view()->OnClearsysinfo();
        QCOMPARE(info->rowCount(), 0);
        info->close();
        QTRY_VERIFY(info.isNull());
    }

    void exportsOnceAtRunEndNeverOnRedraw() {
        const QString text = QDir(CurrentPath()).filePath("auto.txt");
        const QString html = QDir(CurrentPath()).filePath("auto.htm");
        QFile::remove(text);
        QFile::remove(html);
        CQuorviaDoc& doc = view()->doc();
        doc.m_bCKText = 1;
        doc.m_strTextFileName = text;
        doc.m_bCKHtml = 1;
        doc.m_strHtmlFileName = html;
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText("Pair"));
        // Each rebuild puts its totals line in the main window's status bar.
        QSignalSpy completions(view(), &CQuorviaView::mainStatus);
        m_frame->hostBar()->OnEnter(true);
        QVERIFY(waitRun());
        QVERIFY(completions.size() >= 3); // after each unit, and at the end
        QVERIFY(QFile::exists(html));
        QFile f(text);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        f.close();
        // Every session of the list is in the export, written once.
        for (int r = 0; r < view()->list().rowCount(); ++r)
            QVERIFY(written.contains(view()->list().cell(r, 0).toUtf8()));
        QFile::remove(text);
        QFile::remove(html);
        view()->OnRedraw();
        QVERIFY(!QFile::exists(text));
        QVERIFY(!QFile::exists(html));
    }

    void statusTextsLogged() {
        // The log is opened when the main window is made.
        m_frame.reset();
        Store(Setting::DebugLog, 1);
        Store(Setting::DebugLogFile, "session.log");
        const QString log = QDir(CurrentPath()).filePath("session.log");
        QFile::remove(log);
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->hostBar()->LoadConfig();
        enterHost(m_tb.endpoint("cisco"), "cisco");
        QVERIFY(waitRun());
        Store(Setting::DebugLog, 0);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("Retrieving System Information . . ."));
        QVERIFY(lines.contains("System Information Retrieved"));
        QVERIFY(lines.last().isEmpty()); // every text ends its line
    }

    void refreshPollsTheStoredUnit() {
        enterHost(m_tb.endpoint("portmaster"), "portmaster");
        QVERIFY(waitRun());
        const int rows = view()->list().rowCount();
        // The host bar now names another unit; Refresh still polls the window's own.
        m_frame->hostBar()->hostBox()->setEditText(m_tb.endpoint("cisco"));
        m_frame->hostBar()->OnKillfocusHost();
        view()->OnRefreshview();
        QVERIFY(waitRun());
        QCOMPARE(view()->doc().m_strHost, m_tb.endpoint("portmaster"));
        QCOMPARE(child()->windowTitle(), m_tb.endpoint("portmaster"));
        QCOMPARE(view()->list().rowCount(), rows);
    }

    void emptyHostAsksForOne() {
        m_frame->hostBar()->hostBox()->setEditText("");
        m_frame->hostBar()->OnKillfocusHost();
        view()->OnGetinfo();
        QCOMPARE(m_messages->messages,
                 QStringList({"You must first enter a hostname and SNMP community into the "
                              "corresponding fields on the HostBar.  Consult the Quorvia "
                              "documentation for more information."}));
        QVERIFY(!view()->isBusy());
    }
};

QTEST_MAIN(TestSessionWindow)
#include "tst_sessionwindow.moc"
