// The options sheet driven as an operator would: its pages, what OK and Cancel write, the
// controls that act at once, the refresh options dialog, and the administrator locks.
#include "GuiFixture.h"

#include "components/FlatToolBar.h"
#include "dialogs/PasswordEntry.h"
#include "dialogs/RefreshDialog.h"
#include "options/ColumnOrder.h"
#include "options/Columns.h"
#include "options/MailSettings.h"
#include "options/OptionSheet.h"
#include "options/Options.h"
#include "options/SecurityPage.h"
#include "options/Startup.h"
#include "options/TelnetOptions.h"
#include "session/QuorviaView.h"
#include "shell/ChildFrame.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"
#include "shell/SettingsNotifier.h"

#include "ui_ColumnOrder.h"
#include "ui_Columns.h"
#include "ui_Options.h"
#include "ui_RefreshDialog.h"
#include "ui_SecurityPage.h"
#include "ui_Startup.h"
#include "ui_TelnetOptions.h"

#include "app/HostParams.h"
#include "app/PasswordHash.h"
#include "app/PasswordScramble.h"
#include "app/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Answers the next modal dialog that opens: f gets it and closes it (or not).
void onNextModal(std::function<void(QDialog*)> f) {
    // The dialog already open when the hook is set is remembered so that it is not taken for the
    // next one. This lets a handler set a second hook while its own prompt is still active: the
    // prompt equals before and is skipped until another dialog replaces it. The pointer is only
    // compared, never used to reach the dialog.
    QWidget* before = QApplication::activeModalWidget();
    // The dialogs are opened by calls that block in their own event loop, so the answer has to
    // come from a timer that this loop runs. Set the hook just before the step that opens the
    // dialog: the timer goes on polling until some new dialog appears, whichever step opens it.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, before, f] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d == before)
            return;
        // Stopped before f runs, because f may itself spin an event loop or open a message, and a
        // timer still running would then call f again. The deletion is deferred since this lambda,
        // with its copy of f, belongs to the connection of that timer.
        timer->stop();
        timer->deleteLater();
        f(d);
    });
    timer->start(10);
}

// Types a password into the prompt and presses OK (the prompt may stay open).
void answerPassword(QDialog* d, const QString& text) {
    // The field is found by its object name, so renaming it in the form breaks the callers of this
    // helper. The click is handled before this returns, so a caller can check the state of the
    // prompt on its next line.
    d->findChild<QLineEdit*>("password")->setText(text);
    d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

} // namespace

// Qt Test runs the private slots that return void and take no parameters, all on one object, with
// init() before and cleanup() after each of them and each data row. Settings and messages
// therefore start afresh for each row. The two helpers among the slots are not run as tests: one
// takes a parameter, the other returns a value.
class TestOptionSheet : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;
    // Null except in the tests that call writeSystemFile(); the folder and the file in it go when
    // this is reset.
    std::unique_ptr<QTemporaryDir> m_systemDir;
    // In milliseconds. It is not set back between tests, so the tests only ever add to it and
    // count from where it stands.
    qint64 m_now = 0; // the clock of the wait after wrong passwords

    static void show(COptionSheet& sheet, COptionPage* page) {
        // The page is initialised outright as well as made current, because a tab widget reports
        // no change when the page was current already. On the Security page of a locked
        // installation this step opens the password prompt, so the hook that answers it must be
        // set first.
        sheet.tabs()->setCurrentWidget(page);
        page->ensureInitialised();
    }

private Q_SLOTS:
    // The administrator's settings file of a locked installation, beneath the user's.
    void writeSystemFile(const QByteArray& text) {
        m_systemDir = std::make_unique<QTemporaryDir>();
        QFile f(m_systemDir->filePath("system.ini"));
        // A failed check returns from this helper alone; the calling test still goes on, though it
        // is counted as failed.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        // The store finds the administrator's file through this variable, so it is set before the
        // reload that makes the new locks count. cleanup() removes it again, or the locks would
        // reach into the next test.
        qputenv("QUORVIA_SYSTEM_SETTINGS", f.fileName().toLocal8Bit());
        CSettingsStore::Reload();
    }

    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdYes);
        // The names are out of order on purpose, so the Startup page can be seen to sort them.
        // "Mail" is also the name of a section of the program's own settings, which the startup
        // test relies on, and okTellsTheWindowsOnce counts these four groups.
        QVERIFY(WriteGroupsFile({{"west", {}}, {"East", {}}, {"north", {}}, {"Mail", {}}}));
        // The throttle reads m_now instead of the real time, so a wait passes when a test adds to
        // m_now and no test has to sleep.
        CPasswordThrottle::SetClock([this] { return m_now; });
    }
    void cleanup() {
        // The clock refers to this object, so it is taken back first. The reload comes last, after
        // the variable is unset and the fixtures are released, so that the store does not pick the
        // administrator's file up again.
        CPasswordThrottle::SetClock({});
        qunsetenv("QUORVIA_SYSTEM_SETTINGS");
        m_systemDir.reset();
        m_messages.reset();
        m_settings.reset();
        CSettingsStore::Reload();
    }

    void pagesInOrderAndOpenedFromTheWindow() {
        CMainFrame frame;
        frame.InitialShowWindow();
        frame.NewSession();
        QAction* options = frame.action(Command::SessionOptions);
        QVERIFY(options->isEnabled());
        QVERIFY(frame.sessionBar()->actions().contains(options));
        // The handler copies out what it sees and the comparisons follow later: a check that fails
        // inside the lambda would leave only the lambda, not the test.
        QStringList titles;
        QString caption;
        bool modal = false;
        onNextModal([&](QDialog* d) {
            auto* sheet = qobject_cast<COptionSheet*>(d);
            QVERIFY(sheet);
            caption = sheet->windowTitle();
            modal = sheet->isModal();
            for (int i = 0; i < sheet->tabs()->count(); ++i)
                titles << sheet->tabs()->tabText(i);
            // trigger() below does not return until the sheet is closed, so the handler has to
            // close it.
            sheet->reject();
        });
        options->trigger();
        QCOMPARE(caption, QString("Quorvia Configuration"));
        QVERIFY(modal);
        // The order is compared as well as the names, so a page added to the sheet or moved within
        // it has to be changed here too.
        QCOMPARE(titles,
                 QStringList({"General Options", "Startup", "Columns/Windows", "Column Order",
                              "Automatic Hang-up", "Hang-up Config", "Mail Configuration",
                              "ZivavUzoz Configuration", "Accounting", "Telnet", "Security"}));
    }

    void columnsWrittenOnlyOnConfirmation() {
        CMainFrame frame;
        // A sheet confirmed without showing the page leaves the columns alone.
        {
            COptionSheet sheet(&frame, 12);
            QVERIFY(sheet.Confirm());
            QCOMPARE(Stored(Setting::ColOrder), QString());
            // The fallback "absent" tells a key that was never written from one written with its
            // default value, which Value() would not show.
            QCOMPARE(GetProfileString("Columns", "MTU", "absent"), QString("absent"));
        }
        // Cancel writes nothing.
        {
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CColumns>();
            show(sheet, page);
            page->form()->mtu->setChecked(false);
            sheet.reject();
            // The box was cleared on the page, yet the value is still its default of 1: the page's
            // changes stay in its controls until the sheet is confirmed.
            QCOMPARE(Value(Setting::ColMTU), 1);
        }
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CColumns>();
        show(sheet, page);
        page->form()->mtu->setChecked(false);
        page->form()->autoSize->setChecked(false);
        // The two tile boxes exclude each other; both clear store -1.
        page->form()->tileVertical->click();
        // click() is used because it emits clicked() as the operator's mouse does, while
        // setChecked() emits only toggled(). Vertical goes on, then horizontal goes on and turns
        // vertical off, and the second click on horizontal leaves both off, which is stored as -1.
        page->form()->tileHorizontal->click();
        QVERIFY(!page->form()->tileVertical->isChecked());
        page->form()->tileHorizontal->click();
        page->form()->resolveHosts->setChecked(true);
        QVERIFY(sheet.Confirm());
        QCOMPARE(Value(Setting::ColMTU), 0);
        // A box nobody touched on a shown page keeps its value.
        QCOMPARE(Value(Setting::ColIdle), 1);
        QCOMPARE(Value(Setting::AutoSize), 0);
        QCOMPARE(Value(Setting::Tile), -1);
        // The host bar holds the new value as soon as Confirm() returns, without a call to
        // LoadConfig() here.
        QCOMPARE(frame.hostBar()->m_nResolveHosts, 1);
    }

    void columnOrderWrapsAround() {
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CColumnOrder>();
        show(sheet, page);
        const QStringList start = page->titles();
        QCOMPARE(start.first(), QString("Username"));
        page->OnUp(); // nothing selected: nothing moves
        QCOMPARE(page->titles(), start);
        page->form()->titles->setCurrentRow(0);
        // From row 0 the title goes to the end of the list, and the selection must go with it.
        // Otherwise the OnDown() below would move some other title instead of bringing "Username"
        // back to the top.
        page->OnUp();
        QCOMPARE(page->titles().last(), QString("Username"));
        QCOMPARE(page->form()->titles->currentItem()->text(), QString("Username"));
        page->OnDown();
        QCOMPARE(page->titles(), start);
        QVERIFY(sheet.Confirm());
        // The order is the one it started with, but it is stored all the same because the page was
        // shown. On a sheet whose page was never shown the value stays empty, as
        // columnsWrittenOnlyOnConfirmation checks. The titles are joined with colons.
        QCOMPARE(Stored(Setting::ColOrder), start.join(':'));
    }

    void numbersOutOfRangeKeepTheSheetOnTheirPage_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("accepted");
        // The rows take both ends of the range, 1 and 65535, with 0 just below it, 70000 above it
        // and a text that is no number at all.
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("beyond TCP") << "70000" << false;
        QTest::newRow("text") << "telnet" << false;
        QTest::newRow("lowest") << "1" << true;
        QTest::newRow("highest") << "65535" << true;
    }
    void numbersOutOfRangeKeepTheSheetOnTheirPage() {
        QFETCH(QString, port);
        QFETCH(bool, accepted);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* telnet = sheet.page<CTelnetOptions>();
        show(sheet, telnet);
        // Another page is brought to the front after the Telnet page, so that a refused port has
        // to make the sheet switch back. With Telnet still in front, the check of the current page
        // would prove nothing.
        show(sheet, sheet.page<CColumns>());
        telnet->form()->port->setText(port);
        QCOMPARE(sheet.Confirm(), accepted);
        if (accepted) {
            QCOMPARE(Value(Setting::TelPort), port.toInt());
            return;
        }
        QCOMPARE(m_messages->messages.last(),
                 QString("Default Telnet Port must be a whole number from 1 to 65535."));
        QCOMPARE(sheet.tabs()->currentWidget(), telnet);
        // The refused text stays in the field for the operator to correct, while the stored port
        // is still the default 23.
        QCOMPARE(telnet->form()->port->text(), port);
        QCOMPARE(Value(Setting::TelPort), 23);
        QCOMPARE(Value(Setting::ColMTU), 1); // no page wrote anything
    }

    void clearedTelnetCommandShowsTheDefaultAgain() {
        CMainFrame frame;
        {
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CTelnetOptions>();
            show(sheet, page);
            QCOMPARE(page->form()->command->text(), Value(Setting::TelCMD));
            page->form()->command->clear();
            QVERIFY(sheet.Confirm());
        }
        // An empty string is stored, not the text of the default command. The default is put in
        // when the setting is read, which is why the second sheet shows it again.
        QCOMPARE(Stored(Setting::TelCMD), QString());
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CTelnetOptions>();
        show(sheet, page);
        QCOMPARE(page->form()->command->text(),
                 QString::fromUtf8(Definition(SettingId::TelCMD).emptyMeans));
    }

    void generalValuesReachTheNextRunAtOnce() {
        CMainFrame frame;
        frame.NewSession();
        // The values are entered through the sheet the view opens, and OK is clicked in its button
        // box, so the whole path from OnOptions() to the stored settings is used. The general page
        // is the first tab and is used here without show().
        onNextModal([](QDialog* d) {
            auto* sheet = qobject_cast<COptionSheet*>(d);
            auto* page = sheet->page<COptions>();
            QCOMPARE(page->form()->timeout->text(), QString("300"));
            // The sort column's range follows the active window's columns.
            QCOMPARE(page->form()->sortColumn->maximum(), 13);
            page->form()->timeout->setText("1234");
            page->form()->excessive->setValue(3);
            page->form()->showAllLucent->setChecked(true);
            sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        frame.activeView()->OnOptions();
        // OnOptions() has returned, so the sheet is closed. The run parameters and the stored
        // settings must already agree, with the same main window still open.
        QCOMPARE(HostParams().get().timeout, QString("1234"));
        QCOMPARE(HostParams().get().list.excessive, 3);
        QCOMPARE(Value(Setting::ShowAllLucent), 1);
        QCOMPARE(Value(Setting::Timeout), QString("1234"));
    }

    // OK stores every shown page, then says once that the settings changed: the host bar and
    // the main window show the new values. Cancel and a page that keeps the sheet open say
    // nothing, and leave what they show alone.
    void okTellsTheWindowsOnce() {
        CMainFrame frame;
        // The notifier is one object for the whole program, so the spy is set up before the first
        // sheet and counts across all three of them.
        QSignalSpy changed(&CSettingsNotifier::instance(), &CSettingsNotifier::changed);
        // Changes values on three pages, so that one OK has several pages to store. The same steps
        // serve the cancelled, the refused and the accepted sheet, which makes the time-out text
        // the one difference between the last two.
        const auto fill = [](COptionSheet& sheet, const QString& timeout) {
            auto* general = sheet.page<COptions>();
            show(sheet, general);
            general->form()->timeout->setText(timeout);
            general->form()->excessive->setValue(5);
            general->form()->lightsOff->setChecked(true);
            auto* columns = sheet.page<CColumns>();
            show(sheet, columns);
            columns->form()->maximize->setChecked(true);
            columns->form()->resolveHosts->setChecked(true);
            auto* startup = sheet.page<CStartup>();
            show(sheet, startup);
            startup->OnAddall();
        };
        // Gives the host bar the stored values first, so that the 300 and 0 checked after the two
        // failed attempts are real settings that were left alone.
        frame.hostBar()->LoadConfig();
        {
            COptionSheet sheet(&frame, 12);
            fill(sheet, "1234");
            sheet.reject();
        }
        {
            COptionSheet sheet(&frame, 12);
            // Only the time-out is wrong here, while the columns and startup pages hold good
            // values. They must not be announced either, so one bad page holds back the whole
            // sheet.
            fill(sheet, "no number");
            QVERIFY(!sheet.Confirm());
        }
        QCOMPARE(changed.count(), 0);
        QCOMPARE(frame.hostBar()->m_strTimeout, QString("300"));
        QCOMPARE(frame.hostBar()->m_nMaximize, 0);
        QCOMPARE(frame.m_bShowLights, 0);
        QCOMPARE(frame.startSessionCount(), 0);

        COptionSheet sheet(&frame, 12);
        fill(sheet, "1234");
        QVERIFY(sheet.Confirm());
        // Three pages were stored but the signal came once. A signal sent by each page would give
        // 3 here.
        QCOMPARE(changed.count(), 1);
        const CHostBar* bar = frame.hostBar();
        QCOMPARE(bar->m_strTimeout, QString("1234"));
        QCOMPARE(bar->m_nExcessive, 5);
        QCOMPARE(bar->m_nMaximize, 1);
        QCOMPARE(bar->m_nResolveHosts, 1);
        QCOMPARE(HostParams().get().timeout, QString("1234"));
        QCOMPARE(HostParams().get().list.excessive, 5);
        // The value is 1 when the box that turns the lights off is ticked, the reverse of what the
        // member's name suggests.
        QCOMPARE(frame.m_bShowLights, 1);
        // OnAddall() moved all four groups that init() wrote to the start list.
        QCOMPARE(frame.startSessionCount(), 4);
        // A window opened now follows the new settings.
        QVERIFY(frame.NewSession()->isMaximized());
    }

    void controlsThatActAtOnceKeepTheirEffectOnCancel() {
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<COptions>();
        show(sheet, page);
        // path() is the settings file itself, so a folder beneath it cannot exist and opening the
        // log must fail on any platform.
        page->form()->logFile->setText(m_settings->path() + "/not-a-folder/debug.log");
        page->form()->logAll->click();
        QCOMPARE(m_messages->messages.last(), QString("Unable to Open Log File!"));
        // The box goes back by itself when the log cannot be opened, so it does not claim a log
        // that is not being written.
        QVERIFY(!page->form()->logAll->isChecked());
        page->form()->logFile->setText("session.log");
        page->form()->logAll->click();
        QVERIFY(frame.IsLogOpen());
        page->form()->noIcon->click();
        // As with the lights, 1 means that the icon is hidden. The member changes with the click,
        // before the sheet is confirmed or cancelled.
        QCOMPARE(frame.m_bShowIcon, 1);
        sheet.reject();
        QVERIFY(frame.IsLogOpen());
        QCOMPARE(frame.m_bShowIcon, 1);
        QCOMPARE(frame.m_bDebugLog, 0); // the switch itself changes only on OK
        QCOMPARE(Value(Setting::DebugLog), 0);
        QCOMPARE(Value(Setting::ShowIcon), 1); // stored with the icon's going
    }

    void startupGroupsSortedAndSectionsOfDroppedGroupsDeleted() {
        WriteProfileInt("Mail", "AutoRefreshSecs", 99); // a group named like a program section
        Store(Setting::MailSMTP, "mail.example");
        WriteProfileInt("East", "AutoRefreshSecs", 60);
        CMainFrame frame;
        frame.hostBar()->LoadConfig();
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CStartup>();
        show(sheet, page);
        QCOMPARE(page->defined(), QStringList({"East", "Mail", "north", "west"}));
        for (const QString name : {"west", "East", "north"}) {
            // OnAdd() works on the selection, so the old one is cleared to add a single group each
            // time. The groups go in as west, East, north and must still come out sorted.
            page->form()->defined->clearSelection();
            page->form()->defined->findItems(name, Qt::MatchExactly).value(0)->setSelected(true);
            page->OnAdd();
        }
        QCOMPARE(page->toStart(), QStringList({"East", "north", "west"}));
        page->form()->enableAutoStart->setChecked(true);
        QVERIFY(sheet.Confirm());
        QCOMPARE(frame.startSessionCount(), 3);
        // The start list is stored under numbered keys counted from 0, so the three groups take
        // "0" to "2" in sorted order.
        QCOMPARE(GetProfileString("Startup", "0"), QString("East"));
        QCOMPARE(GetProfileString("Startup", "2"), QString("west"));
        QCOMPARE(Value(Setting::EnableAutoStart), 1);
        // East is on the start list, so its own section with the refresh interval must survive
        // this confirmation.
        QCOMPARE(GetProfileInt("East", "AutoRefreshSecs", 0), 60);
        QCOMPARE(Stored(Setting::MailSMTP), QString("mail.example"));

        COptionSheet again(&frame, 12);
        auto* next = again.page<CStartup>();
        show(again, next);
        QCOMPARE(next->toStart(), QStringList({"East", "north", "west"}));
        next->OnRemoveall();
        QVERIFY(again.Confirm());
        // The fallback 0 comes back because East was dropped from the list and its section went
        // with it; before that the value was 60. The mail server must still be there: the group
        // "Mail" was never put on the list, but its section also holds the program's mail
        // settings.
        QCOMPARE(GetProfileInt("East", "AutoRefreshSecs", 0), 0);
        QCOMPARE(Stored(Setting::MailSMTP), QString("mail.example"));
    }

    void refreshOptionsDialog() {
        // "Refresh" stands for the general options, so the title names no group, unlike the dialog
        // for "Night" further down.
        CRefreshDialog plain("Refresh");
        QCOMPARE(plain.windowTitle(), QString("Automatic Refresh Options"));
        QCOMPARE(plain.form()->htmlFile->text(), QString("Quorvia.htm"));
        QVERIFY(!plain.form()->emailHtml->isEnabled());
        // Mail chosen without the mail settings: the box clears itself.
        plain.form()->ckHtml->click();
        QVERIFY(plain.form()->emailHtml->isEnabled());
        plain.form()->emailHtml->click();
        QVERIFY(!plain.form()->emailHtml->isChecked());
        QVERIFY(m_messages->messages.last().startsWith("You must configure the Quorvia mail"));

        CRefreshDialog dialog("Night");
        QCOMPARE(dialog.windowTitle(), QString("Automatic Refresh Options For Night"));
        dialog.form()->ckText->setChecked(true);
        dialog.form()->ckHtml->setChecked(true);
        dialog.form()->textFile->setText("out.txt");
        dialog.form()->htmlFile->setText("out.txt");
        dialog.accept();
        QCOMPARE(m_messages->messages.last(), QString("Export Filenames Cannot Be The Same!"));
        // accept() was refused, so the result is still the one a dialog starts with.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.form()->interval->setText("4");
        // The two names now differ only in case. The accept() below complains about the interval
        // of 4, and once that is 45 the dialog is accepted, so "out.txt" and "OUT.TXT" count as
        // different files.
        dialog.form()->htmlFile->setText("OUT.TXT");
        dialog.accept();
        QVERIFY(m_messages->messages.last().contains("from 5 to 86500"));
        dialog.form()->interval->setText("45");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const CRefreshOptions stored = CRefreshOptions::Read("Night");
        QCOMPARE(stored.autoRefreshSecs, 45);
        QCOMPARE(stored.htmlFileName, QString("OUT.TXT"));
        QCOMPARE(stored.ckText, 1);
        // The options went into the section "Night" alone. The fallback -1 shows that nothing was
        // written for "Refresh", whose dialog was never accepted.
        QCOMPARE(GetProfileInt("Refresh", "AutoRefreshSecs", -1), -1);
    }

    void lockedSheetAsksForThePasswordWithCase() {
        CMainFrame frame;
        frame.NewSession();
        frame.setAdminPassword("Secret");
        // Both flags are set directly on the bar: the first turns security on as a whole and the
        // second locks the options sheet.
        frame.hostBar()->m_bEnable = 1;
        frame.hostBar()->m_bOptions = 1;
        bool sheetOpened = false;
        const int before = m_messages->messages.size();
        onNextModal([&](QDialog* prompt) {
            QCOMPARE(prompt->windowTitle(), QString("Password"));
            answerPassword(prompt, "secret");
            // Refused after a wait: the prompt takes no answer and says nothing yet.
            auto* entry = qobject_cast<CPasswordEntry*>(prompt);
            QVERIFY(prompt->isVisible());
            QVERIFY(entry->isWaiting());
            QVERIFY(!prompt->findChild<QLineEdit*>("password")->isEnabled());
            QCOMPARE(m_messages->messages.size(), before);
            // The first wrong answer costs 500 ms. At 499 the prompt must still be waiting, and
            // one more millisecond sets it free. OnRetryAllowed() is called by hand because the
            // clock moves only when the test moves it.
            m_now += 499;
            entry->OnRetryAllowed();
            QVERIFY(entry->isWaiting());
            m_now += 1;
            entry->OnRetryAllowed();
            QVERIFY(!entry->isWaiting());
            QCOMPARE(m_messages->messages.last(), QString("Invalid Password!"));
            QVERIFY(prompt->isVisible()); // the prompt stays for another try
            prompt->reject();
        });
        // A sheet opened after the refused prompt would block here until the test times out.
        frame.activeView()->OnOptions();
        // One message in all: the refusal was reported once, and closing the prompt added none.
        QCOMPARE(m_messages->messages.size(), before + 1);

        // A second wrong answer waits twice as long, also across prompts.
        onNextModal([&](QDialog* prompt) {
            answerPassword(prompt, "SECRET");
            prompt->reject();
        });
        frame.activeView()->OnOptions();
        // The clock has not moved since the second wrong answer, so the whole wait is left: 1000
        // ms, twice the first 500.
        QCOMPARE(CPasswordThrottle::RemainingMs(), qint64(1000));
        onNextModal([&](QDialog* prompt) {
            // A new prompt starts out waiting, so closing the old one and opening another does not
            // shorten the delay.
            QVERIFY(qobject_cast<CPasswordEntry*>(prompt)->isWaiting());
            prompt->reject();
        });
        frame.activeView()->OnOptions();
        m_now += 1000;

        onNextModal([&](QDialog* prompt) {
            // The hook for the sheet is set before the password is answered, because the right
            // answer closes the prompt and lets the sheet open. The inner handler runs after the
            // outer one has returned, so it may refer only to variables of the test itself.
            onNextModal([&](QDialog* sheet) {
                sheetOpened = qobject_cast<COptionSheet*>(sheet) != nullptr;
                sheet->reject();
            });
            answerPassword(prompt, "Secret");
        });
        frame.activeView()->OnOptions();
        QVERIFY(sheetOpened);
    }

    void securityPage() {
        CMainFrame frame;
        {
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CSecurityPage>();
            show(sheet, page);
            // The single locks are out of reach while security is off; they become available when
            // enableSecurity is clicked with a password set, further down.
            QVERIFY(!page->form()->comm->isEnabled());
            QCOMPARE(page->form()->passwordState->text(), QString("No password is set."));
            // No password yet: security cannot be switched on.
            page->form()->enableSecurity->click();
            QCOMPARE(m_messages->messages.last(),
                     QString("You Must Enter A Password Before You Can Enable Security!"));
            QVERIFY(!page->form()->enableSecurity->isChecked());
            onNextModal([](QDialog* d) {
                d->findChild<QLineEdit*>("password")->setText("Adm1n");
                // The first try leaves the confirmation empty and must keep the dialog open. It
                // gives both messages checked below, since an empty field is blank and also
                // differs from "Adm1n". The second try, with both fields equal, is accepted
                // without a message.
                d->findChild<QLineEdit*>("confirmation")->setText("");
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
                QVERIFY(d->isVisible());
                d->findChild<QLineEdit*>("confirmation")->setText("Adm1n");
                d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
            page->OnSetpassword();
            QCOMPARE(m_messages->messages.mid(m_messages->messages.size() - 2),
                     QStringList({"Password fields cannot be left blank. Re-Enter password.",
                                  "Password does not match confirmation.  Re-Enter password "
                                  "and confirmation."}));
            // The password counts as soon as its dialog is accepted, while the sheet is still
            // open.
            QVERIFY(CAdminPassword::Check("Adm1n"));
            QCOMPARE(page->form()->passwordState->text(), QString("A password is set."));
            // Setting it again starts from empty fields: the current password is not shown.
            onNextModal([](QDialog* d) {
                QCOMPARE(d->findChild<QLineEdit*>("password")->text(), QString());
                QCOMPARE(d->findChild<QLineEdit*>("confirmation")->text(), QString());
                d->reject();
            });
            page->OnSetpassword();
            // Cancelling the second dialog leaves the first password in force.
            QVERIFY(CAdminPassword::Check("Adm1n"));
            page->form()->enableSecurity->click();
            QVERIFY(page->form()->comm->isEnabled());
            page->form()->comm->setChecked(true);
            QVERIFY(sheet.Confirm());
        }
        QCOMPARE(Value(Setting::Enable), 1);
        QCOMPARE(Value(Setting::Comm), 1);
        QCOMPARE(frame.hostBar()->communityField()->echoMode(), QLineEdit::Password);

        // Entering the page with a wrong password leaves it unchangeable; OK keeps the flags.
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CSecurityPage>();
        // The prompt is closed without an answer, which leaves the page just as locked. It appears
        // now, and did not on the first sheet, because a password is set and security was switched
        // on.
        onNextModal([](QDialog* prompt) { prompt->reject(); });
        show(sheet, page);
        QVERIFY(!page->form()->enableSecurity->isEnabled());
        QVERIFY(!page->form()->setPassword->isEnabled());
        QVERIFY(!page->form()->comm->isEnabled());
        // The boxes are disabled but the page counts as shown, so Confirm() must not write them
        // back as if they had been cleared.
        QVERIFY(sheet.Confirm());
        QCOMPARE(Value(Setting::Enable), 1);
        QCOMPARE(Value(Setting::Comm), 1);
    }

    // The encryption switch rewrites the groups file at once, and its setting goes with the
    // file: a cancelled sheet keeps both, and the page shows the file's form when opened again.
    void encryptionActsAtOnce() {
        CMainFrame frame;
        frame.hostBar()->LoadConfig();
        {
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CSecurityPage>();
            show(sheet, page);
            QVERIFY(!page->form()->encrypt->isChecked());
            page->form()->encrypt->setChecked(true);
            // setChecked() does not emit clicked(), so the handler is called directly with the box
            // already in its new state.
            page->OnEncrypt();
            sheet.reject();
        }
        QFile file(ConfigFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The sheet was rejected, yet the groups file has its encryption section and the setting
        // is 1. If only one of them were undone, the setting would no longer agree with the form
        // of the file.
        QVERIFY(file.readAll().contains("[Encrypt]"));
        QCOMPARE(Value(Setting::ECFG), 1);
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CSecurityPage>();
        show(sheet, page);
        QVERIFY(page->form()->encrypt->isChecked());
    }

    void commWithoutEnableMasksNothing() {
        // Comm is stored without Enable, so the lock exists but security as a whole is off. With
        // both set the field is masked, as securityPage checks.
        Store(Setting::Comm, 1);
        CMainFrame frame;
        QCOMPARE(frame.hostBar()->communityField()->echoMode(), QLineEdit::Normal);
    }

    void passwordNeverStoredInClear() {
        {
            CMainFrame frame;
            frame.setAdminPassword("Adm1n pass");
            frame.close();
        }
        // The file is read directly below, so what the store still holds in memory has to be
        // written out first.
        CSettingsStore::Flush();
        QFile ini(m_settings->path());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(!text.contains("Adm1n pass"));
        // MMS is the key of the older scrambled form, which must not appear in the file beside the
        // hash.
        QVERIFY(!text.contains("MMS"));
        QVERIFY(PasswordHash::IsHash(Stored(Setting::PasswordHash)));
        // A second main window has to find the password in the stored settings, since the first
        // one is gone and only the hash was kept.
        CMainFrame again;
        QVERIFY(again.hasAdminPassword());
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
    }

    // A password kept scrambled by an older version opens the locked sheet once and is then
    // kept as its hash.
    void oldScrambledPasswordOpensTheSheetAndIsRewritten() {
        // Writes the password in its older form, with no hash stored, and turns on both flags that
        // lock the sheet. The main window is created afterwards, so it starts with these values.
        Store(Setting::MMS, ScramblePassword("Adm1n pass", PasswordKey()));
        Store(Setting::Enable, 1);
        Store(Setting::Options, 1);
        CMainFrame frame;
        frame.NewSession();
        bool sheetOpened = false;
        onNextModal([&](QDialog* prompt) {
            onNextModal([&](QDialog* sheet) {
                sheetOpened = qobject_cast<COptionSheet*>(sheet) != nullptr;
                sheet->reject();
            });
            answerPassword(prompt, "Adm1n pass");
        });
        frame.activeView()->OnOptions();
        QVERIFY(sheetOpened);
        // The right answer replaced the old form: the scrambled value is emptied and a hash
        // matching the same password stands in its place.
        QVERIFY(Stored(Setting::MMS).isEmpty());
        QVERIFY(PasswordHash::Matches("Adm1n pass", Stored(Setting::PasswordHash)));
    }

    // A locked installation: the administrator's file fixes the locks and the password; the
    // user's own file says otherwise.
    static QByteArray lockedSystemFile() {
        // A mark of [$i] after a key fixes that key, and after a section name it fixes the whole
        // section, including keys the file does not list. Comm, hangup and retries are left out on
        // purpose, so the tests have controls that stay free.
        return "[QuorviaSettings]\nEnable[$i]=1\nOptions[$i]=1\nPasswordHash[$i]=" +
               PasswordHash::Make("Adm1n pass", 1000).toUtf8() +
               "\nTimeout[$i]=900\nTelCMD[$i]=xterm -e telnet $host $port\n"
               "[Mail][$i]\nSMTP=mail.isp.example\n";
    }

    void administratorLocksHold() {
        Store(Setting::Enable, 0);
        Store(Setting::Options, 0);
        Store(Setting::PasswordHash, PasswordHash::Make("mine", 1000));
        // The user's values are written to their file before writeSystemFile() makes the store
        // reload, so that the two files really contradict each other.
        CSettingsStore::Flush();
        writeSystemFile(lockedSystemFile());
        CMainFrame frame;
        frame.NewSession();
        QCOMPARE(frame.hostBar()->m_bEnable, 1);
        // The sheet still asks, and the user's own password does not open it.
        onNextModal([&](QDialog* prompt) {
            answerPassword(prompt, "mine");
            // Moves the clock by the longest wait there is, so the refusal comes through whatever
            // delay the throttle chose.
            m_now += CPasswordThrottle::kMaxDelayMs;
            qobject_cast<CPasswordEntry*>(prompt)->OnRetryAllowed();
            prompt->reject();
        });
        frame.activeView()->OnOptions();
        QCOMPARE(m_messages->messages.last(), QString("Invalid Password!"));
        // Knowing the password opens the sheet, but a fixed key still cannot be changed.
        QVERIFY(CAdminPassword::Check("Adm1n pass"));
        // Knowing the password is not enough: the key is fixed, so the change is refused and
        // reported by the return value.
        QVERIFY(!frame.setAdminPassword("new"));
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CSecurityPage>();
        onNextModal([](QDialog* prompt) { answerPassword(prompt, "Adm1n pass"); });
        show(sheet, page);
        QVERIFY(!page->form()->enableSecurity->isEnabled());
        QVERIFY(!page->form()->options->isEnabled());
        QVERIFY(!page->form()->setPassword->isEnabled());
        QCOMPARE(page->form()->passwordState->text(),
                 QString("The administrator set the password."));
        QVERIFY(page->form()->comm->isEnabled()); // not fixed: the password lets it change
        // A disabled box can still be changed from code. This gives the page values that differ
        // from the fixed ones, so the checks after Confirm() show that the fixed keys hold in the
        // store and not merely because the controls are greyed.
        page->form()->enableSecurity->setChecked(false);
        page->form()->options->setChecked(false);
        page->form()->comm->setChecked(true);
        QVERIFY(sheet.Confirm());
        QCOMPARE(Value(Setting::Enable), 1);
        QCOMPARE(Value(Setting::Options), 1);
        QCOMPARE(Value(Setting::Comm), 1);
        QCOMPARE(frame.hostBar()->m_bEnable, 1);
        QCOMPARE(frame.hostBar()->m_bOptions, 1);
        CSettingsStore::Flush();
        QSettings user(m_settings->path(), QSettings::IniFormat);
        // The user's file keeps its own 0, and the administrator's hash was not copied into it.
        // Fixed values lie over the user's settings and do not replace them.
        QCOMPARE(user.value("QuorviaSettings/Enable").toInt(), 0);
        QVERIFY(!PasswordHash::Matches("Adm1n pass",
                                       user.value("QuorviaSettings/PasswordHash").toString()));
    }

    // Every control whose setting is fixed is disabled with the administrator's tool tip, on
    // whichever page, and stays so when the page's own code enables it.
    void fixedControlsShownDisabled_data() {
        // The tab is the object name of the page, which is the same text as its title, and the
        // control is the object name of a widget on it. Each free row has a fixed neighbour on the
        // same page, so the lock is seen to work control by control.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("lock") << "Security"
                              << "options" << true;
        QTest::newRow("security itself") << "Security"
                                         << "enableSecurity" << true;
        QTest::newRow("password") << "Security"
                                  << "setPassword" << true;
        QTest::newRow("free lock") << "Security"
                                   << "hangup" << false;
        QTest::newRow("time-out") << "General Options"
                                  << "timeout" << true;
        QTest::newRow("free retries") << "General Options"
                                      << "retries" << false;
        QTest::newRow("bound field") << "Telnet"
                                     << "command" << true;
        QTest::newRow("fixed section") << "Mail Configuration"
                                       << "smtp" << true;
        QTest::newRow("fixed section, key not named") << "Mail Configuration"
                                                      << "admin" << true;
    }
    void fixedControlsShownDisabled() {
        QFETCH(QString, tab);
        QFETCH(QString, control);
        QFETCH(bool, fixed);
        writeSystemFile(lockedSystemFile());
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        COptionPage* page = sheet.findChild<COptionPage*>(tab);
        QVERIFY(page);
        // The file turns security on and sets a password, so showing this page opens the prompt.
        // The other pages open none, and a hook set for them would stay waiting.
        if (tab == "Security") // the page asks first
            onNextModal([](QDialog* prompt) { answerPassword(prompt, "Adm1n pass"); });
        show(sheet, page);
        auto* w = page->findChild<QWidget*>(control);
        QVERIFY(w);
        // Checked in both directions: a fixed control must carry the tool tip and a free one must
        // not.
        QCOMPARE(w->toolTip() == COptionPage::FixedToolTip(), fixed);
        if (fixed) {
            QVERIFY(!w->isEnabled());
            // Enables the control as a page's own code might. It must be disabled again by the
            // next line, with no turn of the event loop in between.
            w->setEnabled(true);
            QVERIFY(!w->isEnabled());
        } else {
            QVERIFY(w->isEnabled());
        }
        // The page says so in words; a page with nothing fixed says nothing.
        QVERIFY(page->findChild<QLabel*>("fixedNote"));
        COptionPage* free = sheet.findChild<COptionPage*>("Columns/Windows");
        show(sheet, free);
        QVERIFY(!free->findChild<QLabel*>("fixedNote"));
    }
};

// Provides a main() with the QApplication that the widgets need. The moc output is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestOptionSheet)
#include "tst_optionsheet.moc"
