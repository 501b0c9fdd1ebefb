// Hang-up, telnet and e-mail of the selected rows of a session window, against the simulated
// network, the PortMaster console and the mail server: what reaches the units and programs,
// what the operator is asked and told, and that the window stays alive meanwhile.
#include "GuiFixture.h"
#include "TestbedSuite.h"

#include "HostileAgent.h"
#include "dialogs/RootDialog.h"
#include "session/QuorviaView.h"
#include "session/UnitsPane.h"
#include "shell/ChildFrame.h"
#include "shell/Commands.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void answerPassword(QDialog* d, const QString& text) {
    d->findChild<QLineEdit*>("password")->setText(text);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

// The runs of the recording script the window started: the process ids of those still going
// (the script on their command line, not forked from another of them) and of those that have
// ended, each of which leaves "run.PID" (or "run.PID.tmp" on its way) in dir. Looked at in
// that order, every run started so far is one or the other.
QSet<QString> programRuns(const QString& dir, const QString& script) {
    QMap<QString, QString> parents; // pid -> parent pid, of the processes running the script
    const QStringList procs = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : procs) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly) ||
            !cmdline.readAll().split('\0').contains(QFile::encodeName(script)))
            continue;
        QFile stat("/proc/" + pid + "/stat"); // "pid (name) state ppid ..."
        if (stat.open(QIODevice::ReadOnly))
            parents.insert(pid,
                           QString::fromLatin1(stat.readAll()).section(')', -1).section(' ', 2, 2));
    }
    QSet<QString> pids;
    for (auto p = parents.cbegin(); p != parents.cend(); ++p)
        if (!parents.contains(p.value()))
            pids << p.key();
    for (const QString& name : QDir(dir).entryList({"run.*"}))
        pids << name.section('.', 1, 1);
    return pids;
}

} // namespace

class TestSessionCommands : public CTestbedSuite {
    Q_OBJECT
private:
    std::unique_ptr<CMessageRecorder> m_messages;
    std::unique_ptr<CMainFrame> m_frame;
    QString m_console; // "!root password:console port"

    CQuorviaView* view() const { return m_frame->activeView(); }
    QString pane() const { return m_frame->activeChild()->pane(0)->text(); }

    void enterHost(const QString& host, const QString& community) {
        CHostBar* bar = m_frame->hostBar();
        bar->hostBox()->lineEdit()->clear();
        QTest::keyClicks(bar->hostBox()->lineEdit(), host);
        bar->communityField()->setText(community);
        bar->OnChangeCommunity();
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        QTest::keyClick(bar->hostBox()->lineEdit(), Qt::Key_Return);
        QVERIFY(finished.wait(120000));
    }
    void runGroup(const QString& name) {
        QComboBox* groups = m_frame->hostBar()->groupBox();
        groups->setCurrentIndex(groups->findText(name));
        m_frame->hostBar()->OnSelendokGroupbox(groups->currentIndex());
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        view()->LaunchMQR();
        QVERIFY(finished.wait(120000));
    }
    QStringList users() const {
        QStringList names;
        const CSessionList& l = view()->list();
        for (int r = 0; r < l.rowCount(); ++r)
            names << l.cell(r, l.column("Username")).trimmed();
        return names;
    }
    // The user names the window shows, top to bottom.
    QStringList shownUsers() const {
        QStringList names;
        const QAbstractItemModel* m = view()->model();
        const int column = view()->list().column("Username");
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, column).data().toString().trimmed();
        return names;
    }
    // Selects the rows of the named users (the first row of each).
    void select(const QStringList& names) {
        view()->clearSelection();
        const QStringList shown = shownUsers();
        for (const QString& n : names) {
            const int r = int(shown.indexOf(n));
            QVERIFY2(r >= 0, qPrintable(n));
            view()->selectionModel()->select(view()->model()->index(r, 0),
                                             QItemSelectionModel::Select |
                                                 QItemSelectionModel::Rows);
        }
    }
    void setSnmpWaits(int timeoutMs, int retries) {
        CHostParams::Fields f = HostParams().get();
        f.timeout = QString::number(timeoutMs);
        f.retries = QString::number(retries);
        HostParams().set(f);
    }
    bool waitAction() {
        if (!view()->isActing())
            return true;
        QSignalSpy done(view(), &CQuorviaView::actionFinished);
        return done.wait(120000);
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_tb);
        m_console = m_tb.community("portmaster-console") + ':' +
                    m_tb.endpoint("portmaster-console").section(':', 1);
    }

    void init() {
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk);
        CRootDialog::Forget();
        QVERIFY(
            WriteGroupsFile({{"Mix",
                              {{"pt", m_tb.endpoint("patton"), "patton"},
                               {"pm", m_tb.endpoint("portmaster"), "portmaster", m_console}}}}));
        m_frame = std::make_unique<CMainFrame>();
        m_frame->NewSession();
        m_frame->InitialShowWindow();
        m_frame->hostBar()->LoadConfig();
        // Time enough that a loaded machine does not make a live unit miss an answer.
        setSnmpWaits(3000, 1);
    }
    void cleanup() {
        m_frame.reset();
        m_messages.reset();
        CMainFrame::setFileNameHandler({});
    }

    // Telnet: one program per unit, started without a shell, with only the first "$host" and
    // "$port" replaced; a program that cannot start is reported.
    void telnetStartsOneProgramPerUnit() {
        QTemporaryDir dir;
        const QString recorder = dir.filePath("rec.sh");
        QFile f(recorder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                dir.path().toUtf8() + "/run.$$.tmp\"\nmv \"" + dir.path().toUtf8() +
                "/run.$$.tmp\" \"" + dir.path().toUtf8() + "/run.$$\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        const QString pwned = dir.filePath("pwned");
        Store(Setting::TelCMD, recorder + " -h $host $port $host ;touch " + pwned);
        runGroup("Mix");
        select({"Eve", "bob", "FRANK"}); // pt, pm, pt
        view()->OnSessionTelnet();
        // Each program has started by the time the command returns: one for each unit.
        const QSet<QString> started = programRuns(dir.path(), recorder);
        QCOMPARE(started.size(), 2);
        for (const QString& pid : started)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("run." + pid)), 60000);
        QCOMPARE(QDir(dir.path()).entryList({"run.*"}).size(), 2);
        QSet<QString> runs;
        for (const QString& name : QDir(dir.path()).entryList({"run.*"})) {
            QFile run(dir.filePath(name));
            QVERIFY(run.open(QIODevice::ReadOnly));
            runs << QString::fromUtf8(run.readAll());
        }
        const QString tail = "$host\n;touch\n" + pwned + "\n";
        QCOMPARE(runs,
                 QSet<QString>({"-h\n127.0.0.1\n23\n" + tail,
                                "-h\n127.0.0.1\n" + m_console.section(':', 1) + "\n" + tail}));
        QVERIFY(!QFile::exists(pwned));

        Store(Setting::TelCMD, dir.filePath("missing") + " $host");
        view()->OnSessionTelnet();
        QVERIFY2(pane().startsWith("Unable to start " + dir.filePath("missing") + ": "),
                 qPrintable(pane()));
    }

    // E-mail This User: the file to two users over one connection, each "File sent to";
    // a server that drops the connection after the first: which did not get it is said.
    void emailToTwoUsers() {
        QTemporaryDir dir;
        const QString file = dir.filePath("notice.txt");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Maintenance tonight.\r\n");
        f.close();
        enterHost(m_tb.endpoint("patton"), "patton");
        select({"Eve", "FRANK"});
        view()->OnPopupEmailthisuser();
        QCOMPARE(m_messages->messages,
                 QStringList({"You must configure the Quorvia mail settings before selecting "
                              "any e-mail options."}));
        m_messages->messages.clear();
        Store(Setting::MailSMTP, m_tb.endpoint("mailserver"));
        Store(Setting::MailAdmin, "noc@isp.example");
        Store(Setting::MailReplyTo, "noc@isp.example");
        Store(Setting::MailDomain, "isp.example");
        QString title;
        CMainFrame::setFileNameHandler([&](QWidget*, const QString& t, const QString&) {
            title = t;
            return file;
        });
        QStringList statuses;
        connect(view(), &CQuorviaView::statusShown, [&](const QString& s) { statuses << s; });
        view()->OnPopupEmailthisuser();
        QVERIFY(waitAction());
        QCOMPARE(title, QString("Select file to E-Mail: "));
        QVERIFY(m_messages->messages.isEmpty());
        QCOMPARE(statuses,
                 QStringList({"File sent to Eve@isp.example", "File sent to FRANK@isp.example"}));
        QDir mail(m_tb.stateDir() + "/mail");
        QStringList rcpts;
        for (const QString& name : mail.entryList({"msg-*.eml"})) {
            QFile m(mail.filePath(name));
            QVERIFY(m.open(QIODevice::ReadOnly));
            const QByteArray text = m.readAll();
            if (text.contains("Subject:notice.txt"))
                rcpts << QString::fromUtf8(text).section("RCPT TO:", 1).section("\r\n", 0, 0);
        }
        QCOMPARE(rcpts, QStringList({"<Eve@isp.example>", "<FRANK@isp.example>"}));

        // A server that goes away after the first message.
        QProcess server;
        server.start("/usr/bin/python3", {QString(QUORVIA_SOURCE_DIR) + "/testbed/mailserver",
                                          "--dir", dir.filePath("drop"), "--script", "drop1"});
        QVERIFY(server.waitForReadyRead(60000));
        const QString port = QString::fromUtf8(server.readLine()).section(' ', 1).trimmed();
        Store(Setting::MailSMTP, "127.0.0.1:" + port);
        statuses.clear();
        view()->OnPopupEmailthisuser();
        QVERIFY(waitAction());
        server.terminate();
        server.waitForFinished();
        QCOMPARE(statuses, QStringList({"File sent to Eve@isp.example",
                                        "File not sent to FRANK@isp.example"}));
        QCOMPARE(m_messages->messages,
                 QStringList({"The file could not be delivered to: FRANK@isp.example"}));
    }

    // A group window: a Patton user and a PortMaster user, selected apart and against list
    // order; exactly their rows go, and the next refresh shows the units let them go.
    void groupHangUpRemovesTheSelectedRows() {
        runGroup("Mix");
        QStringList before = users();
        QVERIFY(before.contains("FRANK") && before.contains("CarolW"));
        select({"CarolW", "FRANK"});
        view()->OnHangup();
        QVERIFY(view()->isActing());
        QVERIFY(waitAction());
        QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->messages.join('|')));
        before.removeAll("FRANK");
        before.removeAll("CarolW");
        QCOMPARE(users(), before);

        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        view()->OnRefreshview();
        QVERIFY(finished.wait(120000));
        QVERIFY(!users().contains("FRANK"));
        QVERIFY(!users().contains("CarolW"));
        QVERIFY(users().contains("Eve"));
    }

    // Three users on an Ascend read through its read-only community: one message, then the
    // command ends and the list keeps every row.
    void readOnlyCommunityOneMessage() {
        enterHost(m_tb.endpoint("ascend"), "ascend-ro");
        const QStringList before = users();
        QVERIFY(before.size() >= 3);
        select(before.mid(0, 3));
        view()->OnHangup();
        QVERIFY(waitAction());
        QCOMPARE(m_messages->messages.size(), 1);
        QVERIFY(m_messages->messages.at(0).startsWith("Verify the SNMP write community, your"));
        QCOMPARE(users(), before);
    }

    // With the hang-up locked, the password comes first and a cancelled prompt hangs up
    // nobody; an empty list gives "No Stats!" without a prompt; no selection does nothing.
    void lockAsksFirst() {
        m_frame->setAdminPassword("Secret");
        m_frame->hostBar()->m_bEnable = 1;
        m_frame->hostBar()->m_bHangup = 1;
        {
            CDialogAnswerer<QDialog> any([](QDialog* d) { d->reject(); });
            view()->OnHangup();
            QCOMPARE(m_messages->messages,
                     QStringList({"No Stats!  Run a 'View Session' or 'View ZivavUzoz Session' "
                                  "to gather statistics."}));
            QCOMPARE(any.count, 0);
        }
        enterHost(m_tb.endpoint("patton"), "patton");
        QStringList before = users();
        select({"Eve"});
        {
            CDialogAnswerer<QDialog> cancel([](QDialog* d) { d->reject(); });
            view()->OnHangup();
            QCOMPARE(cancel.count, 1);
            QVERIFY(!view()->isActing());
        }
        QCOMPARE(users(), before);
        {
            CDialogAnswerer<QDialog> ok([](QDialog* d) { answerPassword(d, "Secret"); });
            view()->OnHangup();
            QVERIFY(waitAction());
            QCOMPARE(ok.count, 1);
        }
        before.removeAll("Eve");
        QCOMPARE(users(), before);
        QCOMPARE(pane(), QString("<Click!>"));
        m_frame->hostBar()->m_bEnable = 0;
        view()->clearSelection();
        view()->OnHangup(); // no row selected: nothing at all
        QVERIFY(!view()->isActing());
    }

    // Two PortMaster users of a single-unit window: the !root prompt once; it comes back
    // pre-filled for the next command.
    void rootPromptOncePerCommand() {
        enterHost(m_tb.endpoint("portmaster"), "portmaster");
        QStringList before = users();
        select({"Alice", "dave"});
        QString prefilled = "-";
        {
            CDialogAnswerer<CRootDialog> root([&](QDialog* d) {
                QCOMPARE(d->windowTitle(), QString("!root"));
                answerPassword(d, m_console);
            });
            view()->OnHangup();
            QVERIFY(waitAction());
            QCOMPARE(root.count, 1);
        }
        before.removeAll("Alice");
        before.removeAll("dave");
        QCOMPARE(users(), before);
        QVERIFY(m_messages->messages.isEmpty());

        select({before.first()});
        CDialogAnswerer<CRootDialog> again([&](QDialog* d) {
            prefilled = d->findChild<QLineEdit*>("password")->text();
            d->reject();
        });
        view()->OnHangup();
        QVERIFY(waitAction());
        QCOMPARE(prefilled, m_console);
        QCOMPARE(users(), before); // cancelled: passed over
    }

    // A unit that does not answer: the window keeps handling events, a refresh asked for
    // meanwhile waits and then runs, and Stop is taken.
    void silentUnitKeepsWindowAlive() {
        enterHost(m_tb.endpoint("patton"), "patton");
        const QStringList before = users();
        select(before);
        view()->doc().m_strHost = "127.0.0.1:9"; // nothing answers there: 6 s a request
        int ticks = 0;
        QTimer tick;
        connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(10);
        QStringList atEnd;
        connect(view(), &CQuorviaView::actionFinished, [&] { atEnd = users(); });
        view()->OnHangup();
        QVERIFY(view()->isActing());
        // The window's timers fire while the hang-up waits for the unit.
        QTRY_VERIFY_WITH_TIMEOUT(ticks > 3, 10000);
        QVERIFY(view()->isActing());
        view()->OnRefreshview();
        QVERIFY(!view()->isBusy()); // held until the hang-up has ended
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        view()->OnStop();
        QVERIFY(waitAction());
        QVERIFY(view()->isBusy() || finished.count() > 0);
        QVERIFY(finished.count() > 0 || finished.wait(120000));
        QCOMPARE(atEnd, before); // nobody was hung up
    }

    // The filter: typed into the field, it shows the matching rows and counts them; the
    // commands take only what is shown and selected; a refresh keeps it; Escape clears it.
    void filteredRowsAreWhatCommandsTake() {
        runGroup("Mix");
        CChildFrame* child = m_frame->activeChild();
        const QStringList all = users();
        QVERIFY(all.contains("grace") && all.contains("bob"));
        QVERIFY(child->countPane()->isHidden());
        m_frame->action(Command::ViewFilter)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(child->filterField()->hasFocus(), 20000);
        QTest::keyClicks(child->filterField(), "username:gRaCe");
        QCOMPARE(shownUsers(), QStringList({"grace"}));
        QCOMPARE(child->countPane()->text(), QString("1 of %1 sessions").arg(all.size()));
        QVERIFY(!child->countPane()->isHidden());

        // Select all selects what is shown: copy and export take that one row.
        view()->selectAll();
        QCOMPARE(view()->SelectedRowsText().count("\r\n"), 1);
        QVERIFY(view()->SelectedRowsText().contains("grace"));
        QTemporaryDir dir;
        CMainFrame::setFileNameHandler(
            [&](QWidget*, const QString&, const QString&) { return dir.filePath("out.txt"); });
        view()->OnExportText();
        QFile out(dir.filePath("out.txt"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray exported = out.readAll();
        QVERIFY(exported.contains("grace"));
        QVERIFY(!exported.contains("bob"));

        // Hang-up of the filtered selection: grace goes, nobody else.
        view()->OnHangup();
        QVERIFY(waitAction());
        QVERIFY2(m_messages->messages.isEmpty(), qPrintable(m_messages->messages.join('|')));
        QStringList left = all;
        left.removeAll("grace");
        QCOMPARE(users(), left);
        QCOMPARE(shownUsers(), QStringList());

        // A new run keeps the filter; the unit let grace go.
        QSignalSpy finished(view(), &CQuorviaView::runFinished);
        view()->OnRefreshview();
        QVERIFY(finished.wait(120000));
        QCOMPARE(child->filterField()->text(), QString("username:gRaCe"));
        QCOMPARE(shownUsers(), QStringList());
        QCOMPARE(child->countPane()->text(),
                 QString("0 of %1 sessions").arg(view()->list().rowCount()));
        child->filterField()->setText("BOB");
        QCOMPARE(shownUsers(), QStringList({"bob"}));

        // Escape clears the text (and does not stop anything); every row comes back.
        QTest::keyClick(child->filterField(), Qt::Key_Escape);
        QCOMPARE(child->filterField()->text(), QString());
        QCOMPARE(shownUsers().size(), view()->list().rowCount());
        QVERIFY(child->countPane()->isHidden());
    }

    // The units pane of a group window: a unit that answers, one that needed a retry and one
    // that never answers, each with its state; the View menu's switch hides it, remembered.
    void unitsPaneShowsEachUnitsState() {
        CHostileAgent slow("patton", "drop-first");
        QVERIFY(!slow.endpoint().isEmpty());
        QVERIFY(WriteGroupsFile({{"Health",
                                  {{"good", m_tb.endpoint("portmaster"), "portmaster"},
                                   {"slow", slow.endpoint(), "patton"},
                                   {"dead", m_tb.endpoint("patton"), "wrong"}}}}));
        m_frame->hostBar()->LoadConfig();
        // Time enough that a loaded machine does not make the good unit retry, and only a retry
        // (not a loaded machine's slowness) makes a unit "slow".
        setSnmpWaits(3000, 1);
        Store(Setting::SlowPollMs, 600000);
        runGroup("Health");
        CChildFrame* child = m_frame->activeChild();
        CUnitsPane* pane = child->unitsPane();
        QVERIFY(!pane->isHidden());
        QCOMPARE(pane->topLevelItemCount(), 3);
        QCOMPARE(pane->stateOf("good"), QString("answering"));
        QCOMPARE(pane->stateOf("slow"), QString("slow"));
        QCOMPARE(pane->stateOf("dead"), QString("unreachable"));
        const QTreeWidgetItem* good = pane->topLevelItem(0);
        QCOMPARE(good->text(CUnitsPane::ColMake), QString("Livingston"));
        QCOMPARE(good->text(CUnitsPane::ColSessions).toInt(),
                 int(view()->doc().m_csaAlias.count("good")));
        QVERIFY(pane->topLevelItem(1)->text(CUnitsPane::ColRetries).toInt() > 0);
        QCOMPARE(pane->topLevelItem(2)->text(CUnitsPane::ColLastAnswer), QString("never"));

        QAction* toggle = m_frame->action(Command::ViewUnitsPane);
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QVERIFY(pane->isHidden());
        QCOMPARE(Value(Setting::ShowUnitsPane), 0);
        // A single-unit window never shows it.
        toggle->trigger();
        enterHost(m_tb.endpoint("patton"), "patton");
        QVERIFY(m_frame->activeChild()->unitsPane()->isHidden());
    }
};

QTEST_MAIN(TestSessionCommands)
#include "tst_sessioncommands.moc"
