// A session window refreshing itself against the simulated network: switching on and off,
// the run at once and the ticks, the exports, statistics lines and mail after every run, a
// run longer than the interval, the operator's selection across ticks, an export that cannot
// be written, and the start-up windows.
#include "GuiFixture.h"
#include "MailServer.h"
#include "TestFiles.h"
#include "TestbedSuite.h"

#include "app/LocalTime.h"
#include "dialogs/RefQuery.h"
#include "dialogs/RefreshDialog.h"
#include "session/QuorviaView.h"
#include "session/SessionModel.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"
#include "ui_RefreshDialog.h"

#include "app/FileTarget.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "view/Reports.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <sys/resource.h>

class TestRefresh : public CTestbedSuite {
    Q_OBJECT
private:
    std::unique_ptr<CMessageRecorder> m_messages;
    std::unique_ptr<CMainFrame> m_frame;
    QUdpSocket m_silent; // a "unit" that never answers

    CQuorviaView* view() const { return m_frame->activeView(); }
    QString pane() const { return m_frame->activeChild()->pane(0)->text(); }
    void setHostBar(const QString& host, const QString& group) {
        CHostParams::Fields f = HostParams().get();
        f.host = host;
        f.polledAddress = host;
        f.community = host.isEmpty() ? QString() : m_tb.community("patton");
        f.groupName = group;
        f.resolveNeeded = 0;
        f.resolved = 1;
        HostParams().set(f);
    }
    // Refresh of a group every `secs` seconds, with the outputs set by `setup`.
    void startGroupRefresh(CQuorviaView* v, const QString& group, int secs,
                           const std::function<void(CQuorviaDoc&)>& setup = {}) {
        CQuorviaDoc& d = v->doc();
        d.m_strGroupName = group;
        d.m_bMulti = 1;
        d.m_nInitColumns = 1;
        d.m_bTitlePending = 1;
        d.m_nAutoRefreshSecs = secs;
        if (setup)
            setup(d);
        v->m_strTextBaseName = d.m_strTextFileName;
        v->SetRefreshTimer();
    }
    QStringList shownUsers(CQuorviaView* v) const {
        QStringList names;
        const CSessionList& l = v->list();
        for (int r = 0; r < l.rowCount(); ++r)
            names << l.cell(r, l.column("Username")).trimmed();
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        // As the programs do: a file grown past its limit is an error, not the end.
        CFileTarget::ignoreFileSizeSignal();
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_tb);
        QVERIFY(m_silent.bind(QHostAddress::LocalHost, 0));
    }

    void init() {
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk);
        QVERIFY(WriteGroupsFile(
            {{"Net",
              {{"pt", m_tb.endpoint("patton"), "patton"},
               {"pm", m_tb.endpoint("portmaster"), "portmaster"}}},
             {"Slow",
              {{"pt", m_tb.endpoint("patton"), "patton"},
               {"mute", QStringLiteral("127.0.0.1:%1").arg(m_silent.localPort()), "public"}}},
             {"Third", {{"vn", m_tb.endpoint("versanet"), "versanet"}}}}));
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->InitialShowWindow();
        m_frame->hostBar()->LoadConfig();
        // Time enough that a loaded machine does not make a live unit miss an answer; the
        // silent unit costs 4 s a run.
        CHostParams::Fields f = HostParams().get();
        f.timeout = "2000";
        f.retries = "1";
        HostParams().set(f);
    }
    void cleanup() {
        m_frame.reset();
        m_messages.reset();
        setHostBar({}, {});
    }

    // What switching on refreshes: the host bar's host and group against the window's own
    // group, with the question of dialog 168 when both are given.
    void switchingOn_data() {
        QTest::addColumn<bool>("host");
        QTest::addColumn<bool>("group");
        QTest::addColumn<int>("answer"); // -1 cancel, else CRefQuery::Choice
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("optionsShown");
        QTest::addColumn<bool>("multi");
        QTest::newRow("nothing to refresh") << false << false << 0 << false << false << false;
        QTest::newRow("group only") << false << true << 0 << false << true << true;
        QTest::newRow("host only") << true << false << 0 << false << true << false;
        QTest::newRow("both, single host")
            << true << true << int(CRefQuery::SingleHost) << true << true << false;
        QTest::newRow("both, group")
            << true << true << int(CRefQuery::Group) << true << true << true;
        QTest::newRow("both, cancelled") << true << true << -1 << true << false << false;
    }
    void switchingOn() {
        QFETCH(bool, host);
        QFETCH(bool, group);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, optionsShown);
        QFETCH(bool, multi);
        setHostBar(host ? m_tb.endpoint("patton") : QString(), group ? "Net" : QString());
        bool groupPreselected = false;
        CDialogAnswerer<CRefQuery> query([&](CRefQuery* q) {
            groupPreselected = q->groupButton()->isChecked();
            if (answer < 0) {
                q->reject();
                return;
            }
            (answer == CRefQuery::SingleHost ? q->singleButton() : q->groupButton())->click();
            q->accept();
        });
        QString caption;
        CDialogAnswerer<CRefreshDialog> options([&](CRefreshDialog* d) {
            caption = d->windowTitle();
            d->reject(); // the refresh stays off
        });
        CQuorviaView* v = view();
        v->OnSessionEnableautorefresh();
        QCOMPARE(query.count, asked ? 1 : 0);
        if (asked)
            QVERIFY(groupPreselected);
        QCOMPARE(options.count, optionsShown ? 1 : 0);
        if (optionsShown)
            QCOMPARE(caption, QString("Automatic Refresh Options"));
        QCOMPARE(v->doc().m_bMulti, multi ? 1 : 0);
        QCOMPARE(v->doc().m_strGroupName, multi ? QString("Net") : QString());
        QVERIFY(!v->refreshOn());
        QCOMPARE(m_messages->messages,
                 host || group
                     ? QStringList()
                     : QStringList({"No Refresh Sessions Selected.  Auto-Refresh Aborted."}));
    }

    // The command with dialog 151: the first run at once, titled with the group and with the
    // "Alias" column; the check mark; switching off says so and keeps the names.
    void commandOnAndOff() {
        QTemporaryDir dir;
        setHostBar({}, "Net");
        CDialogAnswerer<CRefreshDialog> options([&](CRefreshDialog* d) {
            d->form()->interval->setText("60");
            d->form()->ckText->setChecked(true);
            d->OnCktext();
            d->form()->textFile->setText(dir.filePath("net.txt"));
            d->form()->buttons->button(QDialogButtonBox::Ok)->click();
        });
        CQuorviaView* v = view();
        QSignalSpy finished(v, &CQuorviaView::runFinished);
        QAction* command = m_frame->action(Command::SessionEnableAutoRefresh);
        QVERIFY(command->isEnabled());
        command->trigger();
        QCOMPARE(options.count, 1);
        QVERIFY(v->refreshOn());
        QVERIFY(command->isChecked());
        QVERIFY(finished.wait(50000)); // before the first tick
        QCOMPARE(v->title(), QString("Net"));
        QVERIFY(v->list().column("Alias") >= 0);
        QVERIFY(ReadFile(dir.filePath("net.txt")).startsWith("Recorded: "));
        QVERIFY(v->clockRunning()); // between ticks the clock counts from the last run

        command->trigger();
        QCOMPARE(options.count, 1);
        QVERIFY(!v->refreshOn());
        QVERIFY(!command->isChecked());
        QVERIFY(!v->clockRunning());
        QCOMPARE(m_frame->messagePane()->text(), QString("Auto-Refresh Disabled For: Net"));
        QCOMPARE(v->doc().m_bCKText, 0);
        QCOMPARE(v->doc().m_strTextFileName, dir.filePath("net.txt"));
        QCOMPARE(v->doc().m_nAutoRefreshSecs, 60);
    }

    // Every second: the run at once, then a run per tick, each followed by its statistics
    // line, HTML and text export (numbered after the first) and the mail of both.
    void ticksWriteNumberedExports_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("with a dot")
            << "list.txt" << QStringList{"list.txt", "list1.txt", "list2.txt"};
        QTest::newRow("without a dot") << "list" << QStringList{"list", "list1", "list2"};
    }
    void ticksWriteNumberedExports() {
        QFETCH(QString, base);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        CMailServer mail;
        QVERIFY(mail.port() > 0);
        Store(Setting::MailSMTP, mail.address());
        Store(Setting::MailAdmin, "noc@isp.example");
        Store(Setting::MailReplyTo, "noc@isp.example");
        Store(Setting::MailDomain, "isp.example");
        CQuorviaView* v = view();
        QSignalSpy finished(v, &CQuorviaView::runFinished);
        QSignalSpy exported(v, &CQuorviaView::exportsDone);
        startGroupRefresh(v, "Net", 1, [&](CQuorviaDoc& d) {
            d.m_bCKText = d.m_bCKHtml = d.m_bCKLog = 1;
            d.m_bEmailText = d.m_bEmailHTML = 1;
            d.m_bOverwrite = 1;
            d.m_strTextFileName = dir.filePath(base);
            d.m_strHtmlFileName = dir.filePath("list.htm");
            d.m_strLogFileName = dir.filePath("stats.log");
            v->m_bIncLogs = 1;
        });
        QTRY_VERIFY_WITH_TIMEOUT(exported.count() >= 3, 120000);
        v->OnSessionEnableautorefresh(); // off
        QVERIFY(!v->refreshOn());
        QCOMPARE(v->doc().m_nFileCounter, 1);
        for (const QString& name : files) {
            const QByteArray text = ReadFile(dir.filePath(name));
            QVERIFY2(text.startsWith("Recorded: "), qPrintable(name));
            QVERIFY2(text.contains("Username;"), qPrintable(name));
        }
        QVERIFY(ReadFile(dir.filePath("list.htm")).contains("<table border=1>"));
        const QString log = StatLogFileName(dir.filePath("stats.log"), GetTime(2));
        const QList<QByteArray> lines = ReadFile(log).split('\n');
        QVERIFY2(lines.size() - 1 >= 3, ReadFile(log).constData());
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            QVERIFY2(line.contains(";pt;") && line.contains(";pm;") && line.contains(";Total;"),
                     line.constData());
        // Three runs, each mailed twice; every message names the window.
        const QList<QByteArray> messages = mail.messages(6);
        QVERIFY(messages.size() >= 6);
        int html = 0, text = 0;
        for (const QByteArray& m : messages) {
            html += m.contains("Subject:HTML Quorvia Session: Net") ? 1 : 0;
            text += m.contains("Subject:Quorvia Session: Net") ? 1 : 0;
        }
        QVERIFY(html >= 3 && text >= 3);
        for (const QVariant& problems : exported.first())
            QVERIFY(problems.toStringList().isEmpty());
    }

    // A run that lasts longer than the interval: the ticks meanwhile do nothing, and runs
    // never overlap.
    void runLongerThanInterval() {
        CHostParams::Fields f = HostParams().get();
        f.timeout = "1500";
        f.retries = "0";
        HostParams().set(f);
        CQuorviaView* v = view();
        QStringList events;
        QObject guard;
        connect(v, &CQuorviaView::collectionStarted, &guard, [&] { events << "start"; });
        connect(v, &CQuorviaView::runFinished, &guard, [&] { events << "end"; });
        startGroupRefresh(v, "Slow", 1);
        QTRY_VERIFY_WITH_TIMEOUT(events.count("end") >= 2, 120000);
        v->OnSessionEnableautorefresh();
        QTRY_VERIFY_WITH_TIMEOUT(!v->isBusy() && events.last() == "end", 60000);
        QVERIFY(v->droppedTicks() >= 1);
        for (int i = 0; i < events.size(); ++i)
            QCOMPARE(events.at(i), QString(i % 2 == 0 ? "start" : "end"));
        // Off means off: a tick that still comes starts no run any more.
        QVERIFY(!v->refreshOn());
        const int runs = int(events.size());
        v->TimerProc();
        v->TimerProc();
        QCoreApplication::processEvents();
        QVERIFY(!v->isBusy());
        QCOMPARE(int(events.size()), runs);
    }

    // The operator's place: sessions selected (by unit, user and session number), the current
    // row and the row at the top stay while the list refreshes, also through a proxy that
    // shows the rows in another order; the list is updated in place, never reset.
    void selectionKeptAcrossTicks() {
        CQuorviaView* v = view();
        auto* proxy = new QSortFilterProxyModel(v);
        proxy->setSourceModel(v->sessionModel());
        new QAbstractItemModelTester(v->sessionModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, proxy);
        v->setModel(proxy);
        QSignalSpy finished(v, &CQuorviaView::runFinished);
        startGroupRefresh(v, "Net", 1);
        QVERIFY(finished.wait(60000));
        proxy->sort(0, Qt::DescendingOrder);
        const int rows = proxy->rowCount();
        QVERIFY(rows >= 4);
        // A window a few rows high, scrolled down a little; the list has the window to itself.
        m_frame->activeChild()->setUnitsPaneWanted(false);
        m_frame->activeChild()->resize(500, 160);
        QTRY_VERIFY_WITH_TIMEOUT(v->verticalScrollBar()->maximum() > 0, 20000);
        v->scrollToBottom();
        QTRY_VERIFY_WITH_TIMEOUT(v->verticalScrollBar()->value() > 0, 20000);
        const int topRow = v->rowAt(0);
        const auto keyOf = [&](int viewRow) {
            const QModelIndex i = proxy->mapToSource(proxy->index(viewRow, 0));
            return v->sessionModel()->rowKey(i.row());
        };
        const QString topKey = keyOf(topRow);
        v->selectionModel()->select(proxy->index(rows - 1, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        v->selectionModel()->select(proxy->index(rows - 2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        v->selectionModel()->setCurrentIndex(proxy->index(rows - 2, 0),
                                             QItemSelectionModel::NoUpdate);
        const QSet<QString> selected = {keyOf(rows - 1), keyOf(rows - 2)};
        const QString current = keyOf(rows - 2);
        QSignalSpy resets(v->sessionModel(), &QAbstractItemModel::modelReset);
        const int before = int(finished.count());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() >= before + 2, 60000);
        v->OnSessionEnableautorefresh();
        QCOMPARE(resets.count(), 0);
        QSet<QString> now;
        for (const QModelIndex& i : v->selectionModel()->selectedRows())
            now << v->sessionModel()->rowKey(proxy->mapToSource(i).row());
        QCOMPARE(now, selected);
        QCOMPARE(v->sessionModel()->rowKey(proxy->mapToSource(v->currentIndex()).row()), current);
        QCOMPARE(keyOf(v->rowAt(0)), topKey);
    }

    // An export that cannot be written (the file size limit stands in for a full disk): the
    // previous export stays whole, the statistics log gains no part of a line, the reason is
    // in the status line and the refresh goes on.
    void exportThatCannotBeWritten() {
        QTemporaryDir dir;
        const QString text = dir.filePath("net.txt");
        const QString statLog = dir.filePath("stats.log");
        const QString dayLog = StatLogFileName(statLog, GetTime(2));
        const QByteArray old = "previous export\r\n";
        const QByteArray oldLog = QByteArray(500, 'x') + "\r\n";
        QVERIFY(WriteFile(text, old));
        QVERIFY(WriteFile(dayLog, oldLog));
        CQuorviaView* v = view();
        QSignalSpy exported(v, &CQuorviaView::exportsDone);
        QStringList logged;
        QObject guard;
        connect(v, &CQuorviaView::statusShown, &guard, [&](const QString& s) { logged << s; });
        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        rlimit small = saved;
        small.rlim_cur = 512;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        startGroupRefresh(v, "Net", 60, [&](CQuorviaDoc& d) {
            d.m_bCKText = d.m_bCKLog = 1;
            d.m_bOverwrite = 1;
            d.m_strTextFileName = text;
            d.m_strLogFileName = statLog;
        });
        const bool done = exported.wait(60000);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QVERIFY(done);
        QCOMPARE(ReadFile(text), old);
        QCOMPARE(ReadFile(dayLog), oldLog);
        const QStringList problems = exported.first().first().toStringList();
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith("Unable to write the text export " + text + ": "),
                 qPrintable(problems.first()));
        QVERIFY(logged.contains(problems.first()));
        QVERIFY(logged.filter("Unable to write the statistics log").size() == 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QVERIFY(v->refreshOn());
        v->OnSessionEnableautorefresh();
    }

    // The model follows a rebuilt list with row moves, insertions, removals and changes that
    // a model checker accepts, ending with exactly the list's rows; a session keeps its
    // persistent index wherever it moves.
    void modelFollowsListInPlace_data() {
        QTest::addColumn<QStringList>("before"); // "alias user session" per row, "*": changed
        QTest::addColumn<QStringList>("after");
        QTest::newRow("same") << QStringList{"a u 1", "a v 2"} << QStringList{"a u 1", "a v 2"};
        QTest::newRow("changed cells")
            << QStringList{"a u 1", "a v 2"} << QStringList{"a u 1*", "a v 2"};
        QTest::newRow("resorted") << QStringList{"a u 1", "a v 2", "b w 3", "b x 4"}
                                  << QStringList{"b x 4", "a u 1", "b w 3", "a v 2"};
        QTest::newRow("gone and new")
            << QStringList{"a u 1", "a v 2", "b w 3"} << QStringList{"c y 9", "a v 2", "b z 8"};
        QTest::newRow("emptied") << QStringList{"a u 1", "a v 2"} << QStringList{};
        QTest::newRow("look-alikes")
            << QStringList{"a u N/A", "a u N/A", "a v 2"} << QStringList{"a v 2", "a u N/A"};
    }
    void modelFollowsListInPlace() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        CSessionList list;
        list.headers = {"Username", "Elapsed", "Session #", "Alias"};
        const auto rowsOf = [](const QStringList& specs) {
            QList<CListRow> rows;
            for (const QString& spec : specs) {
                const QStringList f = spec.split(' ');
                const bool changed = f.at(2).endsWith('*');
                QString session = f.at(2);
                session.remove('*');
                rows.append({{f.at(1), changed ? "00:09:00" : "00:01:00", session, f.at(0)}});
            }
            return rows;
        };
        list.rows = rowsOf(before);
        CSessionModel model(&list);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<QPersistentModelIndex> held;
        for (int r = 0; r < model.rowCount(); ++r)
            held << QPersistentModelIndex(model.index(r, 0));
        const QStringList keysBefore = [&] {
            QStringList k;
            for (int r = 0; r < model.rowCount(); ++r)
                k << model.rowKey(r);
            return k;
        }();
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        list.rows = rowsOf(after);
        model.sync();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), list.rowCount());
        for (int r = 0; r < list.rowCount(); ++r)
            for (int c = 0; c < list.headers.size(); ++c)
                QCOMPARE(model.data(model.index(r, c), Qt::DisplayRole).toString(),
                         list.cell(r, c));
        for (int i = 0; i < held.size(); ++i) {
            if (held.at(i).isValid())
                QCOMPARE(model.rowKey(held.at(i).row()), keysBefore.at(i));
        }
    }

    // Start-up: three groups, three windows taking slots 1 to 3 in order and refreshing their
    // group with that group's options; a window opened by hand afterwards takes none.
    void startupSlots() {
        QTemporaryDir dir;
        m_frame.reset();
        Store(Setting::EnableAutoStart, 1);
        Store(Setting::StartSesssions, 3);
        const QStringList groups = {"Net", "Slow", "Third"};
        for (int i = 0; i < groups.size(); ++i) {
            WriteProfileString("Startup", QString::number(i), groups.at(i));
            Store(groups.at(i), Setting::RefreshAutoRefreshSecs, 600);
            Store(groups.at(i), Setting::RefreshCKText, 1);
            Store(groups.at(i), Setting::RefreshTextFileName, dir.filePath(groups.at(i) + ".txt"));
        }
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->InitialShowWindow();
        m_frame->hostBar()->LoadConfig();
        while (m_frame->startSlotsLeft() > 0)
            m_frame->NewSession();
        CQuorviaView* byHand = m_frame->NewSession()->view();
        Store(Setting::EnableAutoStart, 0);
        const QList<CChildFrame*> children = m_frame->children();
        QCOMPARE(children.size(), 4);
        QList<CQuorviaView*> started;
        for (CChildFrame* c : children)
            if (c->view()->startSlot() > 0)
                started << c->view();
        QCOMPARE(started.size(), 3);
        std::sort(started.begin(), started.end(),
                  [](CQuorviaView* a, CQuorviaView* b) { return a->startSlot() < b->startSlot(); });
        QCOMPARE(byHand->startSlot(), 0);
        for (int i = 0; i < 3; ++i) {
            CQuorviaView* v = started.at(i);
            QCOMPARE(v->startSlot(), i + 1);
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(groups.at(i) + ".txt")), 120000);
            QVERIFY(v->refreshOn());
            QCOMPARE(v->title(), groups.at(i));
            QCOMPARE(v->doc().m_nAutoRefreshSecs, 600);
        }
        QVERIFY(!byHand->refreshOn());
        // The main window's command ends them all.
        m_frame->action(Command::DisableAllRefresh)->trigger();
        for (CQuorviaView* v : started)
            QVERIFY(!v->refreshOn());
        QVERIFY(m_frame->messagePane()->text().startsWith("Auto-Refresh Disabled For: "));
    }
};

QTEST_MAIN(TestRefresh)
#include "tst_refresh.moc"
