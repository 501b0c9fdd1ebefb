// The main window's frame: the two menus, the bars and their layout kept between runs, the
// administrator password kept scrambled, disabling every window's refresh, the help commands
// and the tray icon's blinking.
#include "GuiFixture.h"

#include "components/FlatToolBar.h"
#include "dialogs/SnmpDialog.h"
#include "dialogs/SnmpFields.h"
#include "session/QuorviaView.h"
#include "session/SystemInformation.h"
#include "shell/AnimateIcon.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/HostParams.h"
#include "app/PasswordHash.h"
#include "app/PasswordScramble.h"
#include "app/Product.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The texts of the menu bar's visible menus and of a menu's visible items.
QStringList visibleMenus(const CMainFrame& frame) {
    QStringList texts;
    for (QAction* a : frame.menuBar()->actions())
        if (a->isVisible())
            texts << a->text();
    return texts;
}

QStringList visibleItems(const CMainFrame& frame, const QString& menu) {
    QStringList texts;
    for (QAction* a : frame.menuBar()->actions())
        if (a->text() == menu && a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->isVisible() && !item->isSeparator())
                    texts << item->text();
    return texts;
}

} // namespace

// Receives the links the program opens instead of a browser.
class CLinkCatcher : public QObject {
    Q_OBJECT
public:
    CLinkCatcher() {
        QDesktopServices::setUrlHandler("https", this, "open");
        QDesktopServices::setUrlHandler("file", this, "open");
    }
    ~CLinkCatcher() override {
        QDesktopServices::unsetUrlHandler("https");
        QDesktopServices::unsetUrlHandler("file");
    }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class TestMainFrame : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;

private Q_SLOTS:
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdNo);
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "c"}}}}));
    }
    void cleanup() {
        CMainFrame::setManualPath(QString());
        m_messages.reset();
        m_settings.reset();
    }

    void menusFollowTheSessionWindows() {
        CMainFrame frame;
        frame.InitialShowWindow();
        const QStringList bare = {"&File", "&View", "&Help"};
        QCOMPARE(visibleMenus(frame), bare);
        QVERIFY(!visibleItems(frame, "&File").contains("&Save\tCtrl+S"));
        QVERIFY(visibleItems(frame, "&File").contains("P&rint Setup..."));
        QCOMPARE(frame.action(Command::ViewToolbar)->text(), QString("&Toolbar"));
        QCOMPARE(frame.action(Command::ViewHostBar)->text(), QString("&Hostbar"));
        QVERIFY(!frame.action(Command::SessionStop)->isEnabled());

        CChildFrame* child = frame.NewSession();
        QCOMPARE(visibleMenus(frame),
                 QStringList({"&File", "&View", "&Session", "&Export", "&Window", "&Help"}));
        QVERIFY(visibleItems(frame, "&File").contains("&Save\tCtrl+S"));
        QCOMPARE(frame.action(Command::ViewToolbar)->text(), QString("Session &Bar"));
        QCOMPARE(frame.action(Command::ViewHostBar)->text(), QString("&Host Bar"));
        QVERIFY(frame.action(Command::SessionStop)->isEnabled());
        QCOMPARE(frame.action(Command::SessionStop)->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(frame.action(Command::DisableAllRefresh)->statusTip(),
                 QString("Disable Auto-Refresh For All Sessions"));
        QCOMPARE(frame.action(Command::SessionTelnet)->toolTip(), QString("Telnet"));

        child->close();
        QTRY_COMPARE(visibleMenus(frame), bare);
        QCOMPARE(frame.action(Command::ViewToolbar)->text(), QString("&Toolbar"));
    }

    void sessionBarButtons() {
        CMainFrame frame;
        QList<int> ids;
        for (QAction* a : frame.sessionBar()->actions())
            ids << (a->isSeparator() ? 0 : a->data().toInt());
        QCOMPARE(ids, QList<int>({57600, 57601, 57603, 0, 32778, 32786, 32779, 32780, 0, 32797, 0,
                                  32787, 32790, 32788, 0, 57607, 57664}));
        for (QAction* a : frame.sessionBar()->actions())
            QVERIFY(a->isSeparator() || !a->icon().isNull());
        QCOMPARE(frame.sessionBar()->windowTitle(), QString("Session Bar"));
    }

    void barLayoutKeptBetweenRuns() {
        {
            CMainFrame frame;
            frame.InitialShowWindow();
            frame.action(Command::ViewHostBar)->trigger();   // host bar off
            frame.action(Command::ViewStatusBar)->trigger(); // status bar off
            frame.addToolBar(Qt::BottomToolBarArea, frame.sessionBar());
            QVERIFY(frame.hostBar()->isHidden());
            frame.close();
        }
        QVERIFY(!GetProfileString("BarStates", "Layout").isEmpty());
        CMainFrame frame;
        frame.InitialShowWindow();
        QVERIFY(frame.hostBar()->isHidden());
        QVERIFY(!frame.action(Command::ViewHostBar)->isChecked());
        QVERIFY(frame.statusBar()->isHidden());
        QVERIFY(!frame.action(Command::ViewStatusBar)->isChecked());
        QCOMPARE(frame.toolBarArea(frame.sessionBar()), Qt::BottomToolBarArea);
        QVERIFY(!frame.sessionBar()->isHidden());
    }

    void passwordScrambling_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << ""
                               << "Qv7#mR2t!Lp9";
        QTest::newRow("shorter than the key") << "secret"
                                              << "Qv7#mR2t!Lp9";
        QTest::newRow("longer than the key") << "a much longer password text"
                                             << "Qv7#mR2t!Lp9";
        // Text and key are aligned at their ends: every character meets its own key character.
        QTest::newRow("equal to the key") << "Qv7#mR2t!Lp9"
                                          << "Qv7#mR2t!Lp9";
        QTest::newRow("some equal") << "xxLp9"
                                    << "Qv7#mR2t!Lp9";
    }
    void passwordScrambling() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        const QString scrambled = ScramblePassword(text, key);
        QCOMPARE(scrambled.size(), text.size());
        QCOMPARE(ScramblePassword(scrambled, key), text);
        QVERIFY(!scrambled.contains(QChar(0)));
        // Characters meeting their own key character stay; all others change.
        const qsizetype n = text.size(), m = key.size();
        for (qsizetype j = 0; j < n; ++j) {
            const QChar k = key.at(m - 1 - (n - 1 - j) % m);
            QCOMPARE(scrambled.at(j) == text.at(j), text.at(j) == k);
        }
    }

    // The password is kept at once as its hash, never in clear nor scrambled; a new frame
    // knows it is set.
    void passwordKeptAsItsHash() {
        {
            CMainFrame frame;
            QVERIFY(!frame.hasAdminPassword());
            QVERIFY(frame.setAdminPassword("Adm1n pass"));
            QVERIFY(PasswordHash::Matches("Adm1n pass", Stored(Setting::PasswordHash)));
            frame.close();
        }
        QVERIFY(Stored(Setting::MMS).isEmpty());
        CMainFrame frame;
        QVERIFY(frame.hasAdminPassword());
        QVERIFY(frame.setAdminPassword(QString()));
        QVERIFY(!frame.hasAdminPassword());
    }

    void disableAllRefresh() {
        CMainFrame frame;
        frame.InitialShowWindow();
        frame.action(Command::DisableAllRefresh)->trigger(); // no window: nothing happens
        QCOMPARE(frame.messagePane()->text(), QString("Input Hostname & Community"));
        QList<CQuorviaView*> views;
        for (const char* title : {"first", "second"}) {
            CQuorviaView* v = frame.NewSession()->view();
            v->setTitle(title);
            CQuorviaDoc& d = v->doc();
            d.m_bCKHtml = d.m_bCKText = d.m_bCKLog = d.m_bAutoHangup = d.m_bAutoRefresh = 1;
            d.m_bEmailText = 1;
            d.m_strHtmlFileName = "out.htm";
            views << v;
        }
        frame.action(Command::DisableAllRefresh)->trigger();
        for (CQuorviaView* v : views) {
            const CQuorviaDoc& d = v->doc();
            QCOMPARE(d.m_bCKHtml + d.m_bCKText + d.m_bCKLog + d.m_bAutoHangup + d.m_bAutoRefresh,
                     0);
            QCOMPARE(d.m_bEmailText, 1); // file names and mail switches stay
            QCOMPARE(d.m_strHtmlFileName, QString("out.htm"));
        }
        QCOMPARE(frame.messagePane()->text(), QString("Auto-Refresh Disabled For: second"));
    }

    void helpCommands() {
        CLinkCatcher links;
        CMainFrame frame;
        frame.action(Command::HelpOnline)->trigger();
        frame.action(Command::HelpSupport)->trigger();
        frame.action(Command::HelpHomePage)->trigger();
        QCOMPARE(links.opened,
                 QList<QUrl>({QUrl(kProductHelpWeb), QUrl(kProductSupportWeb), QUrl(kProductWeb)}));
        links.opened.clear();

        // The bundled manual opens where it is found.
        const QString manual = CMainFrame::ManualPath();
        QVERIFY2(!manual.isEmpty(), "the manual is not found");
        frame.action(Command::HelpTopics)->trigger();
        QCOMPARE(links.opened, QList<QUrl>({QUrl::fromLocalFile(manual)}));
        QVERIFY(m_messages->messages.isEmpty());
        links.opened.clear();

        // Without it, the question; No opens nothing, Yes the on-line help.
        CMainFrame::setManualPath(QDir::temp().filePath("no-such-manual.html"));
        frame.action(Command::HelpTopics)->trigger();
        QCOMPARE(m_messages->messages.size(), 1);
        QVERIFY(m_messages->messages.at(0).startsWith(
            "HTML Help was not found on this system.  Would you like to visit the on-line help "
            "system on the Quorvia www site?\n\nNote:  "));
        QVERIFY(links.opened.isEmpty());
        CMessageRecorder yes(CMessageBox::IdYes);
        frame.action(Command::HelpTopics)->trigger();
        QCOMPARE(links.opened, QList<QUrl>({QUrl(kProductHelpWeb)}));
    }

    void captionAndWindowNames() {
        const QString path = QDir(CurrentPath()).filePath("kept.quor");
        {
            CQuorviaDoc doc;
            doc.m_csaUsername << "amy";
            QVERIFY(doc.SaveFile(path));
        }
        CMainFrame frame;
        frame.InitialShowWindow();
        // An opened file uses up no number of the new windows.
        CChildFrame* opened = frame.OpenSession(path);
        QVERIFY(opened);
        QCOMPARE(frame.windowTitle(), QString("Quorvia Session Viewer - kept.quor"));
        CChildFrame* fresh = frame.NewSession();
        QCOMPARE(fresh->view()->title(), QString("Session 1"));
        // The caption follows the active window's title as it changes, and only that one's.
        fresh->view()->setTitle("north-pop");
        QCOMPARE(frame.windowTitle(), QString("Quorvia Session Viewer - north-pop"));
        opened->view()->setTitle("elsewhere");
        QCOMPARE(frame.windowTitle(), QString("Quorvia Session Viewer - north-pop"));
    }

    void hostBarFocusAndGroup() {
        Store(Setting::GroupName, "Gone");
        CMainFrame frame;
        CHostBar* bar = frame.hostBar();
        bar->LoadConfig();
        // A remembered group the file no longer lists gives way to the file's first group,
        // and the group handed on to the windows is the one the box shows.
        QCOMPARE(bar->groupBox()->currentText(), QString("Alpha"));
        QCOMPARE(HostParams().get().groupName, QString("Alpha"));

        // The host's own list dropping down does not count as leaving the field.
        const int before = bar->hostBox()->count();
        bar->hostBox()->setEditText("half");
        QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(bar->hostBox()->lineEdit(), &popup);
        QCOMPARE(bar->hostBox()->count(), before);
        QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(bar->hostBox()->lineEdit(), &left);
        QCOMPARE(bar->hostBox()->count(), before + 1);
        QCOMPARE(bar->hostBox()->itemText(0), QString("half"));
    }

    // The SNMP settings confirmed for the host typed in reach the run's parameters and stay
    // with that host in the history, also in the next run; another host keeps its own, and a
    // host not asked before is SNMPv1.
    void hostBarSnmpFollowsTheHost() {
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "c"}}}},
                                {{"old.example", "oldcomm"}}));
        using C = CSnmpCredentials;
        C v3;
        v3.version = C::Version::V3;
        v3.securityName = "noc";
        v3.level = C::Level::AuthPriv;
        v3.auth = C::Auth::SHA512;
        v3.authPassphrase = "auth-pass-1";
        v3.priv = C::Priv::AES256;
        v3.privPassphrase = "priv-pass-1";
        v3.context = "lab";
        C unnamed = v3;
        unnamed.securityName.clear();
        const auto host = [](CHostBar* bar, const QString& name) {
            const int at = bar->hostBox()->findText(name);
            QVERIFY2(at >= 0, qPrintable(name));
            bar->OnSelendokHost(at);
        };
        {
            CMainFrame frame;
            CHostBar* bar = frame.hostBar();
            bar->LoadConfig();
            QCOMPARE(UnnamedControls(bar).join(","), QString());
            QCOMPARE(HostParams().get().snmp.version, C::Version::V1);
            QCOMPARE(bar->snmpButton()->text(), QString("SNMPv1\u2026"));

            // A host typed and not left yet: the dialog opens on SNMPv1, refuses a user without
            // a name and stays open until the settings can be used.
            bar->hostBox()->setEditText("v3.example");
            QStringList seen;
            CDialogAnswerer<CSnmpDialog> answerer([&](CSnmpDialog* d) {
                seen << d->credentials().describe() << UnnamedControls(d);
                d->fields()->setCredentials(unnamed);
                d->accept();
                seen << (d->isVisible() ? "open" : "closed");
                d->fields()->setCredentials(v3);
                d->accept();
            });
            bar->snmpButton()->click();
            QCOMPARE(answerer.count, 1);
            QCOMPARE(seen, QStringList({"SNMPv1", "open"}));
            QCOMPARE(m_messages->messages,
                     QStringList({"Security Name cannot be left blank for SNMPv3"}));
            QCOMPARE(HostParams().get().host, QString("v3.example"));
            CompareSnmp(HostParams().get().snmp, v3);
            QVERIFY(!bar->communityField()->isEnabled());
            QCOMPARE(bar->snmpButton()->text(), QString("SNMPv3\u2026"));

            // The other host of the history is asked as before, with its community.
            host(bar, "old.example");
            CompareSnmp(HostParams().get().snmp, C());
            QCOMPARE(HostParams().get().community, QString("oldcomm"));
            QVERIFY(bar->communityField()->isEnabled());
            host(bar, "v3.example");
            CompareSnmp(HostParams().get().snmp, v3);
            QVERIFY(!bar->communityField()->isEnabled());

            bar->hostBox()->setEditText("fresh.example");
            bar->OnKillfocusHost();
            CompareSnmp(HostParams().get().snmp, C());
            QVERIFY(bar->communityField()->isEnabled());
            host(bar, "v3.example");
        }
        // The history of the groups file brings the host's user back in the next run.
        CMainFrame frame;
        CHostBar* bar = frame.hostBar();
        bar->LoadConfig();
        QCOMPARE(bar->hostBox()->currentText(), QString("v3.example"));
        CompareSnmp(HostParams().get().snmp, v3);
        QVERIFY(!bar->communityField()->isEnabled());
        host(bar, "fresh.example");
        CompareSnmp(HostParams().get().snmp, C());
        host(bar, "old.example");
        QCOMPARE(HostParams().get().community, QString("oldcomm"));
        QCOMPARE(m_messages->messages.size(), 1);
    }

    void systemInformationCopy() {
        CMainFrame frame;
        CSystemInformation* info = frame.LaunchInfoWindow();
        info->AddBlock({"System Name:", "Contact:"}, {"pop1", "noc"});
        info->list()->topLevelItem(0)->setSelected(true);
        info->list()->topLevelItem(1)->setSelected(true);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(info->list(), Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString("System Name:\tpop1\r\nContact:\tnoc\r\n"));
        info->close();
    }

    // A start-up window that refreshes its group from a broken groups file reads the file at
    // every run: its message is shown once, not once a run (the boxes stacked up), and stays
    // in the window's status line. A file changed since is told anew.
    void groupsFileMessageShownOnce() {
        const auto writeBroken = [](const QByteArray& tail) {
            QFile f(ConfigFilePath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=a\r\nHost=127.0.0.1:1\r\n"
                    "Community=c\r\n[Group]\r\nGroupname=\r\n[EndZivavUzoz]\r\n" +
                    tail);
        };
        writeBroken({});
        Store(Setting::EnableAutoStart, 1);
        Store(Setting::StartSesssions, 1);
        WriteProfileString("Startup", "0", "G");
        Store("G", Setting::RefreshAutoRefreshSecs, 1);
        CMainFrame frame;
        frame.NewSession();
        frame.InitialShowWindow();
        frame.hostBar()->LoadConfig();
        Store(Setting::EnableAutoStart, 0);
        CQuorviaView* view = frame.activeView();
        QSignalSpy finished(view, &CQuorviaView::runFinished);
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= 3, 20000);
        const QString message = QString::fromLatin1(kGroupsFileSyntaxError);
        QCOMPARE(m_messages->messages, QStringList({message}));
        QCOMPARE(frame.activeChild()->pane(0)->text(), message);

        writeBroken("\r\n");
        const qsizetype runs = finished.size();
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() >= runs + 2, 20000);
        QCOMPARE(m_messages->messages, QStringList({message, message}));
        view->KillSession();
    }

    void emptyListHeader() {
        // The click state is kept while the list is empty: clicking "Recv" again later sorts
        // the other way.
        CMainFrame frame;
        CQuorviaView* view = frame.NewSession()->view();
        const int recv = view->list().column("Recv");
        QVERIFY(recv >= 0);
        emit view->horizontalHeader()->sectionClicked(recv);
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), recv);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        emit view->horizontalHeader()->sectionClicked(recv);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // A group view's "Alias" column comes in 75 pixels wide, also with no rows.
        view->doc().m_nInitColumns = 1;
        view->OnRedraw();
        QCOMPARE(view->list().headers.last(), QString("Alias"));
        QCOMPARE(view->columnWidth(int(view->list().headers.size()) - 1), 75);
    }

    void trayBlinking() {
        QSystemTrayIcon tray;
        int lightsOff = 0;
        CAnimateIcon animator(&tray, [&] { return lightsOff; });
        animator.Start();
        animator.Tick();
        QCOMPARE(animator.shownIcon(), int(CAnimateIcon::kIconLit)); // nothing running
        animator.StartAnimate();
        animator.StartAnimate();
        QList<int> shown;
        for (int i = 0; i < 3; ++i) {
            animator.Tick();
            shown << animator.shownIcon();
        }
        QCOMPARE(shown, QList<int>({CAnimateIcon::kIconDim, CAnimateIcon::kIconLit,
                                    CAnimateIcon::kIconDim}));
        // One of two ends: the program icon at once, blinking again on the next tick.
        animator.StopAnimate();
        QCOMPARE(animator.shownIcon(), int(CAnimateIcon::kIconLit));
        animator.Tick();
        QCOMPARE(animator.shownIcon(), int(CAnimateIcon::kIconDim));
        // Lights off: the program icon, and it stays.
        lightsOff = 1;
        for (int i = 0; i < 3; ++i) {
            animator.Tick();
            QCOMPARE(animator.shownIcon(), int(CAnimateIcon::kIconLit));
        }
        lightsOff = 0;
        animator.StopAnimate();
        animator.StopAnimate(); // never below nothing
        QCOMPARE(animator.count(), 0);
        animator.Tick();
        QCOMPARE(animator.shownIcon(), int(CAnimateIcon::kIconLit));
        // The timer drives the ticks.
        animator.StartAnimate();
        QTRY_COMPARE_WITH_TIMEOUT(animator.shownIcon(), int(CAnimateIcon::kIconDim), 2000);
        animator.Quit();
        QVERIFY(!animator.isRunning());
    }
};

QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
