// The main window without a network: placement kept between runs, one copy per desktop,
// a session file named on the command line, the host bar's history, and the list's own
// behaviour (clock, copying, tooltips, sort mark).
#include "GuiFixture.h"

#include "session/QuorviaView.h"
#include "session/SessionModel.h"
#include "session/SystemInformation.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"
#include "shell/QuorviaApp.h"

#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QtTest>

namespace {

// Fills a window's table with rows given as user names (other cells "N/A") and shows them.
void showRows(CQuorviaView* view, const QStringList& users) {
    view->doc().m_csaUsername = users;
    Store(Setting::AutoSort, 0);
    view->OnRedraw();
}

QString dropDownSection() {
    QFile f(ConfigFilePath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.readAll());
    return text.mid(text.indexOf("[DropDown]"));
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;

private Q_SLOTS:
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>();
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "c"}}}}));
    }
    void cleanup() {
        m_messages.reset();
        m_settings.reset();
    }

    void placementKeptBetweenRuns() {
        {
            CMainFrame frame;
            frame.InitialShowWindow();
            frame.setGeometry(100, 120, 800, 500);
            const auto saved = ReadPlacement("Main");
            QVERIFY(saved.has_value());
            QCOMPARE(saved->showCmd, 1u);
            QCOMPARE(QRect(saved->left, saved->top, saved->right - saved->left,
                           saved->bottom - saved->top),
                     QRect(100, 120, 800, 500));
            frame.close();
        }
        {
            CMainFrame frame;
            frame.InitialShowWindow();
            QCOMPARE(frame.geometry(), QRect(100, 120, 800, 500));
            frame.showMaximized();
            QTRY_VERIFY(frame.isMaximized());
            const auto saved = ReadPlacement("Main");
            QCOMPARE(saved->showCmd, 3u);
            QCOMPARE(saved->flags, 2u);
            QCOMPARE(saved->left, 100); // the normal rectangle stays as it was
            frame.close();
        }
        CMainFrame frame;
        frame.InitialShowWindow();
        QVERIFY(frame.isMaximized());
    }

    void startInTrayWithoutTrayStartsMinimized() {
        // No tray here (as with "ShowIcon" set): "StartInTray" minimizes instead of hiding.
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        WritePlacement("Main", {0, 1, 0, 0, 0, 0, 10, 10, 610, 410});
        Store(Setting::StartInTray, 1);
        CMainFrame frame;
        frame.InitialShowWindow();
        QVERIFY(frame.isMinimized());
        QVERIFY(!frame.trayIcon());
    }

    void systemInformationPlacementOnClose() {
        CMainFrame frame;
        frame.InitialShowWindow();
        QPointer<CSystemInformation> info = frame.LaunchInfoWindow();
        QCOMPARE(frame.LaunchInfoWindow(), info.data()); // one window, however often asked
        info->setGeometry(40, 50, 500, 300);
        QVERIFY(!ReadPlacement("SysInfo").has_value()); // moving does not save
        info->close();
        QTRY_VERIFY(info.isNull());
        const auto saved = ReadPlacement("SysInfo");
        QVERIFY(saved.has_value());
        QCOMPARE(
            QRect(saved->left, saved->top, saved->right - saved->left, saved->bottom - saved->top),
            QRect(40, 50, 500, 300));
        info = frame.LaunchInfoWindow();
        QCOMPARE(info->geometry(), QRect(40, 50, 500, 300));
        QCOMPARE(info->rowCount(), 0);
    }

    void singleInstanceHandshake() {
        const QString name = QString("quorvia-test-%1").arg(QCoreApplication::applicationPid());
        CQuorviaApp::setInstanceName(name);
        const QStringList globals = {"--settings", m_settings->path(), "--home", CurrentPath()};
        QVERIFY(!CQuorviaApp::activateRunning(name));
        {
            CQuorviaApp first;
            QCOMPARE(first.InitInstance(globals), 1);
            QVERIFY(first.mainFrame());
            QCOMPARE(first.mainFrame()->children().size(), 1);
            QCOMPARE(first.mainFrame()->hostBar()->groupBox()->itemText(0), QString("Alpha"));
            first.mainFrame()->showMinimized();
            QTRY_VERIFY(first.mainFrame()->isMinimized());

            // A second start finds the first, asks it to come to the front and gives up.
            CQuorviaApp second;
            QCOMPARE(second.InitInstance(globals), 0);
            QVERIFY(!second.mainFrame());
            QTRY_COMPARE(first.activations(), 1);
            QVERIFY(!first.mainFrame()->isMinimized());
        }
        // With the first one gone, nothing answers and a new start may listen again.
        QVERIFY(!CQuorviaApp::activateRunning(name));
        CQuorviaApp again;
        QCOMPARE(again.InitInstance(globals), 1);
        CQuorviaApp::setInstanceName(QString());
    }

    void commandLinePathOpensSession() {
        const QString file = QDir(CurrentPath()).filePath("saved.quor");
        {
            CQuorviaDoc doc;
            doc.m_bMulti = 1;
            doc.m_csaUsername = {"ann", "bob"};
            doc.m_csaAlias = {"north", "south"};
            QVERIFY(doc.SaveFile(file));
        }
        CQuorviaApp::setInstanceName(
            QString("quorvia-open-%1").arg(QCoreApplication::applicationPid()));
        CQuorviaApp app;
        QCOMPARE(
            app.InitInstance({"--settings", m_settings->path(), "--home", CurrentPath(), file}), 1);
        CMainFrame* frame = app.mainFrame();
        QCOMPARE(frame->children().size(), 1);
        CQuorviaView* view = frame->activeView();
        QCOMPARE(frame->activeChild()->windowTitle(), QString("saved.quor"));
        QCOMPARE(view->list().rowCount(), 2);
        QCOMPARE(view->list().headers.last(), QString("Alias")); // a saved group keeps it
        QCOMPARE(frame->recentFiles().first(), QFileInfo(file).absoluteFilePath());

        // A file that cannot be read ends the start-up, and leaves the groups file alone.
        QVERIFY(WriteGroupsFile({}, {{"kept.example", "c"}}));
        CQuorviaApp::setInstanceName(
            QString("quorvia-bad-%1").arg(QCoreApplication::applicationPid()));
        {
            CQuorviaApp bad;
            QCOMPARE(bad.InitInstance({QDir(CurrentPath()).filePath("missing.quor")}), 0);
        }
        QVERIFY(dropDownSection().contains("Host=kept.example"));
        CQuorviaApp::setInstanceName(QString());
    }

    void saveAsThenOpen() {
        const QString file = QDir(CurrentPath()).filePath("kept");
        CMainFrame::setFileNameHandler(
            [&](QWidget*, const QString&, const QString&) { return file; });
        auto reset = qScopeGuard([] { CMainFrame::setFileNameHandler({}); });
        CMainFrame frame;
        frame.InitialShowWindow();
        showRows(frame.NewSession()->view(), {"ann", "bob", "cy"});
        auto action = [&](const QString& text) {
            for (QAction* a : frame.findChildren<QAction*>())
                if (a->text() == text)
                    return a;
            return static_cast<QAction*>(nullptr);
        };
        action("Save &As...")->trigger();
        QVERIFY(QFile::exists(file + ".quor")); // the extension is added
        QCOMPARE(frame.activeChild()->windowTitle(), QString("kept.quor"));

        CMainFrame::setFileNameHandler(
            [&](QWidget*, const QString&, const QString&) { return file + ".quor"; });
        action("&Open...\tCtrl+O")->trigger();
        QCOMPARE(frame.children().size(), 2);
        QCOMPARE(frame.activeView()->list().rowCount(), 3);
        QCOMPARE(frame.recentFiles(), QStringList({QFileInfo(file + ".quor").absoluteFilePath()}));
        QCOMPARE(GetProfileString("Recent File List", "File1"),
                 QFileInfo(file + ".quor").absoluteFilePath());
        QVERIFY(m_messages->messages.isEmpty());
    }

    void hostHistory() {
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "c"}}}},
                                {{"old.example", "oldcomm"}}));
        {
            CMainFrame frame;
            CHostBar* bar = frame.hostBar();
            bar->LoadConfig();
            QCOMPARE(bar->hostBox()->count(), 1);

            // A new host goes to the top with the community now in the field.
            bar->hostBox()->setEditText("new.example");
            bar->communityField()->setText("newcomm");
            bar->OnKillfocusHost();
            QCOMPARE(bar->hostBox()->itemText(0), QString("new.example"));
            // Blanks alone are no host.
            bar->hostBox()->setEditText("   ");
            bar->OnKillfocusHost();
            QCOMPARE(bar->hostBox()->count(), 2);
            // Picking an entry brings its community back.
            bar->OnSelendokHost(1);
            QCOMPARE(bar->hostBox()->currentText(), QString("old.example"));
            QCOMPARE(bar->communityField()->text(), QString("oldcomm"));
            bar->OnSelendokHost(1);
            QCOMPARE(bar->communityField()->text(), QString("newcomm"));

            // 26 hosts in the box: the last one is trimmed off.
            for (int i = 0; i < 30; ++i) {
                bar->hostBox()->setEditText(QString("h%1").arg(i));
                bar->OnKillfocusHost();
            }
            QCOMPARE(bar->hostBox()->count(), CHostBar::kHistoryLimit - 1);
            QCOMPARE(bar->hostBox()->itemText(0), QString("h29"));
        }
        // At exit the groups file holds what the box showed, most recent first.
        const QString dropDown = dropDownSection();
        QVERIFY(dropDown.indexOf("Host=h29") < dropDown.indexOf("Host=h28"));
        QCOMPARE(dropDown.count("Host="), CHostBar::kHistoryLimit - 1);
        QVERIFY(!dropDown.contains("old.example"));
        QVERIFY(m_messages->messages.isEmpty());
    }

    void columnWidthsKept() {
        Store(Setting::AutoSize, 0);
        WriteProfileInt("Columns", "IP AddressSize", 120);
        CMainFrame frame;
        frame.InitialShowWindow();
        CQuorviaView* view = frame.NewSession()->view();
        // Dragging a divider keeps the width under the column's header text.
        view->horizontalHeader()->resizeSection(1, 133);
        QCOMPARE(GetProfileInt("Columns", "ElapsedSize", 0), 133);
        // With automatic sizing off a rebuild restores the kept widths; a column without
        // one repeats the width of the column before it.
        showRows(view, {"ann"});
        const CSessionList& list = view->list();
        QCOMPARE(view->columnWidth(list.column("Elapsed")), 133);
        QCOMPARE(view->columnWidth(list.column("Idle")), 133);
        QCOMPARE(view->columnWidth(list.column("IP Address")), 120);
        QCOMPARE(view->columnWidth(list.column("Session #")), 120);

        // A divider dragged with the mouse is written once the button is let go.
        QHeaderView* header = view->horizontalHeader();
        const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
        QCOMPARE(header->sectionSize(2), 173);
        QCOMPARE(GetProfileInt("Columns", "IdleSize", 0), 0);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
        QTRY_COMPARE(GetProfileInt("Columns", "IdleSize", 0), 173);
    }

    void runClock_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty starts over") << ""
                                           << "00:00:01";
        QTest::newRow("seconds") << "00:00:08"
                                 << "00:00:09";
        QTest::newRow("into minutes") << "00:00:59"
                                      << "00:01:00";
        QTest::newRow("into hours") << "00:59:59"
                                    << "01:00:00";
        QTest::newRow("two digits") << "09:59:59"
                                    << "10:00:00";
        QTest::newRow("wraps at 100 hours") << "99:59:59"
                                            << "00:00:00";
    }
    void runClock() {
        QFETCH(QString, shown);
        QFETCH(QString, next);
        QCOMPARE(CQuorviaView::NextClockText(shown), next);
    }

    void listCopyTooltipAndSortMark() {
        CMainFrame frame;
        frame.InitialShowWindow();
        CChildFrame* child = frame.NewSession();
        CQuorviaView* view = child->view();
        const QString longName(200, QLatin1Char('x'));
        showRows(view, {"carol", "bob", longName, "ann"});
        QCOMPARE(view->list().rowCount(), 4);
        QCOMPARE(child->pane(0)->text(), QString("Complete - Total User Sessions: 4"));

        // A tooltip shows the first 79 characters of its cell.
        CSessionModel* model = view->sessionModel();
        int longRow = -1;
        for (int r = 0; r < 4; ++r)
            if (view->list().cell(r, 0) == longName)
                longRow = r;
        QVERIFY(longRow >= 0);
        QCOMPARE(model->data(model->index(longRow, 0), Qt::ToolTipRole).toString(),
                 longName.left(79));

        // Three selected rows: three lines, one tab between cells, each ending in CR LF.
        view->selectRow(0);
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->select(view->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const int columns = int(view->list().headers.size());
        const QString text = view->SelectedRowsText();
        const QStringList lines = text.split("\r\n");
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.last().isEmpty());
        QCOMPARE(lines.at(0).count('\t'), columns - 1);
        QCOMPARE(lines.at(2).section('\t', 0, 0), view->list().cell(3, 0));
        // The Control key alone copies.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(view, Qt::Key_Control);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);

        // A header click sorts by that column and shows the mark there.
        view->horizontalHeader()->sectionClicked(0);
        QCOMPARE(view->list().cell(0, 0), QString("ann"));
        QVERIFY(view->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(view->horizontalHeader()->sortIndicatorSection(), 0);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
        view->horizontalHeader()->sectionClicked(0);
        QCOMPARE(view->list().cell(0, 0), longName);
        QCOMPARE(view->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        // Without the focus the selection is not shown highlighted.
        const QPalette pal = view->palette();
        QCOMPARE(pal.color(QPalette::Inactive, QPalette::Highlight),
                 pal.color(QPalette::Active, QPalette::Base));

        // Stop All with nothing running changes nothing.
        frame.OnSessionStopallsessions();
        QCOMPARE(view->list().rowCount(), 4);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
