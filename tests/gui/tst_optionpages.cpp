// The option pages over the groups file, the hang-up rules and the mail settings: what they
// write is what the command line and the automatic pass read, the locks that guard them, and
// the test message sent without holding up the window.
#include "CliRunner.h"
#include "GuiFixture.h"
#include "MailServer.h"

#include "dialogs/PasswordEntry.h"
#include "dialogs/SnmpFields.h"
#include "options/AutoHangup.h"
#include "options/HangupConfigPage.h"
#include "options/MailSettings.h"
#include "options/OptionSheet.h"
#include "options/ZivavUzoz.h"
#include "shell/HostBar.h"
#include "shell/MainFrame.h"

#include "app/PasswordHash.h"
#include "app/SettingsStore.h"
#include "hangup/HangupConfig.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// A control of a page by its name in the form.
template <typename T> T* F(QObject* page, const char* name) {
    // The search goes through all descendants and matches type as well as name, so a control of
    // another class counts as missing. A miss ends the whole run with qFatal, which is why callers
    // use the pointer unchecked. F<QWidget> finds a control whatever its class.
    T* w = page->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A file that cannot be opened gives the same empty result as an empty one, so a test that cares
// whether a file exists asks QFile::exists instead. The file is not opened in text mode, so the
// \r\n line ends reach the comparisons unchanged.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The clock of the wait after wrong passwords.
qint64 g_now = 0;

// Answers the administrator password prompts as they come up: each text is typed and OK
// pressed; a null text presses Cancel. The wait after a wrong answer is passed at once.
class CPromptAnswerer : public QObject {
public:
    // The test body is stuck inside the page's call while a modal prompt is up, so the answers
    // have to come from a timer that the prompt's own event loop keeps firing. Build the object
    // before the call that raises the prompt and keep it alive until that call returns.
    explicit CPromptAnswerer(const QStringList& answers) : m_answers(answers) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null when no modal window is up or when it is of another class; the
            // tick then does nothing and the next one, 10 ms later, looks again.
            auto* prompt = qobject_cast<CPasswordEntry*>(QApplication::activeModalWidget());
            if (!prompt || m_answers.isEmpty())
                return;
            // Moving the clock on by the longest delay covers a wait of any length. No answer is
            // used up on this tick; the text is typed on a later one, when the prompt no longer
            // waits.
            if (prompt->isWaiting()) {
                g_now += CPasswordThrottle::kMaxDelayMs;
                prompt->OnRetryAllowed();
                return;
            }
            // The answer is taken off the list before it is used, so the count grows by one for
            // each answer given. A count equal to the size of the script means that the whole
            // script was used.
            const QString answer = m_answers.takeFirst();
            ++prompts;
            // Null and empty differ here: QString() cancels, while an empty but non-null string
            // would be typed and confirmed as an empty password.
            if (answer.isNull()) {
                prompt->reject();
                return;
            }
            prompt->findChild<QLineEdit*>("password")->setText(answer);
            prompt->accept();
        });
        m_timer.start();
    }
    int prompts = 0;

private:
    QStringList m_answers;
    QTimer m_timer;
};

// Types a unit's SNMP settings into the page's SNMP box, control by control.
void typeSnmp(QWidget* page, const CSnmpCredentials& c) {
    // Entries are picked by their visible text, not by a fixed index, so the order of a box may
    // change without touching the tests. A text the box lacks fails the check before index -1
    // could clear the selection.
    const auto choose = [&](const char* box, const QString& text) {
        auto* combo = F<QComboBox>(page, box);
        const int at = combo->findText(text);
        QVERIFY2(at >= 0, qPrintable(text));
        combo->setCurrentIndex(at);
    };
    // Only the first word of the description is used, and it must be an entry of the version box,
    // such as SNMPv3.
    choose("snmpVersion", c.describe().section(' ', 0, 0));
    // For SNMPv1 and SNMPv2c the remaining fields keep whatever they hold. The page itself must
    // then keep SNMPv3 leftovers out of such a unit.
    if (!c.isV3())
        return;
    F<QLineEdit>(page, "securityName")->setText(c.securityName);
    choose("securityLevel", CSnmpCredentials::LevelText(c.level));
    choose("authProtocol", CSnmpCredentials::AuthText(c.auth));
    F<QLineEdit>(page, "authPassphrase")->setText(c.authPassphrase);
    choose("privProtocol", CSnmpCredentials::PrivText(c.priv));
    F<QLineEdit>(page, "privPassphrase")->setText(c.privPassphrase);
    F<QLineEdit>(page, "context")->setText(c.context);
}

// One field of every unit of the groups, in order.
QStringList unitField(const CGroupLists& lists, QString CGroupUnit::*field) {
    // The units of all groups lie in one flat list, so the result runs across groups. With a in
    // Alpha and y in Two, the aliases come out as a, y.
    QStringList out;
    for (const CGroupUnit& u : lists.m_units)
        out << u.*field;
    return out;
}

// Fills the four settings that the e-mail options depend on. A test for missing settings calls
// this first and then empties one of them, so that a single gap is what gets tested.
void storeMailSettings(const QString& smtp) {
    Store(Setting::MailSMTP, smtp);
    Store(Setting::MailAdmin, "noc@isp.example");
    Store(Setting::MailReplyTo, "noc@isp.example");
    Store(Setting::MailDomain, "isp.example");
}

} // namespace

// Each test builds a main frame and an option sheet, takes one page from it, calls
// ensureInitialised() and then drives the controls and handlers directly. init() and cleanup()
// renew the settings, the message recorder and the clock around each test, while the simulated
// units and the agent are kept for the whole run because the tests share them.
class TestOptionPages : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    // Collects the message texts from init() onward. Tests compare the whole list, so a message
    // from an earlier step of the same test still counts in a later check.
    std::unique_ptr<CMessageRecorder> m_messages;
    CTestbed m_tb;
    // Holds the result of the last start. A failed start leaves it false, so the next test that
    // needs the units tries again and cleanupTestCase() does not stop what never ran.
    bool m_tbUp = false;
    CSnmpdAgent m_agent;
    bool m_agentUp = false;

    // Points the command line at this test's own settings file and home directory, so that it
    // reads what the pages have just written.
    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }
    // The simulated units, started once for the tests that poll them.
    void needTestbed() {
        if (!m_tbUp) {
            QString err;
            m_tbUp = m_tb.start(&err);
            QVERIFY2(m_tbUp, qPrintable(err));
        }
    }
    // The real agent with its SNMPv3 users, started once for the tests that ask it.
    void needAgent() {
        if (!m_agentUp) {
            QString err;
            m_agentUp = m_agent.start(&err);
            QVERIFY2(m_agentUp, qPrintable(err));
            // The session list is written once, together with the start. Its single session is
            // what gives the command line exactly one row for the SNMPv3 unit in
            // groupPageSnmpUnitsWrittenAndReadBack().
            QVERIFY(
                m_agent.writeSessions({{"a1b2c3d4e5f60718", "ppp0", "alice", "10.0.0.5", "pppoe",
                                        "active", "3725", "", "", "5000", "1", "42", "1"}}));
        }
    }
    // Types a unit into the group page and adds it.
    static void addUnit(CZivavUzoz* page, const QString& group, const QString& alias,
                        const QString& host, const QString& community,
                        const QString& password = {}) {
        // Setting the text does not move the focus, so the handler for leaving the box is called
        // by hand, before OnAdd() needs the group. The SNMP box is not touched here: a unit takes
        // the version and user that the page holds at that moment, so call typeSnmp() first.
        F<QComboBox>(page, "group")->setEditText(group);
        page->OnKillfocusGroup();
        F<QLineEdit>(page, "alias")->setText(alias);
        F<QLineEdit>(page, "hostname")->setText(host);
        F<QLineEdit>(page, "community")->setText(community);
        F<QLineEdit>(page, "portmaster")->setText(password);
        page->OnAdd();
    }

private Q_SLOTS:
    void init() {
        // Built first and released last: cleanup() drops the message recorder before the settings.
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdYes);
        // Each test starts from one group, Alpha, with the single unit a. Counts and alias lists
        // further down include it unless the test writes a groups file of its own.
        QVERIFY(WriteGroupsFile({{"Alpha", {{"a", "127.0.0.1:1", "alpha-c"}}}}));
        // The password throttle reads g_now instead of the real time. The value is not set back
        // between tests; it only moves forward, when the answerer passes a wait.
        CPasswordThrottle::SetClock([] { return g_now; });
    }
    void cleanup() {
        // The clock and the file name handler are set through static calls, so they would outlive
        // the test and reach the next one if they were not emptied here.
        CPasswordThrottle::SetClock({});
        CMainFrame::setFileNameHandler({});
        m_messages.reset();
        m_settings.reset();
    }
    void cleanupTestCase() {
        if (m_tbUp)
            m_tb.stop();
        if (m_agentUp)
            m_agent.stop();
    }

    // --- ZivavUzoz Configuration

    void groupPageWritesWhatTheCliReads_data() {
        QTest::addColumn<bool>("scrambled");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    void groupPageWritesWhatTheCliReads() {
        QFETCH(bool, scrambled);
        needTestbed();
        // With 1 the written file carries an [Encrypt] line and no readable community; with 0 it
        // is the other way round. Both forms must lead the command line to the same units.
        Store(Setting::ECFG, scrambled ? 1 : 0);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        QCOMPARE(F<QComboBox>(page, "group")->currentText(), QString("Alpha"));
        QCOMPARE(F<QTreeWidget>(page, "units")->topLevelItemCount(), 1);

        const QString pmPassword = m_tb.community("portmaster-console") + ":" +
                                   m_tb.endpoint("portmaster-console").section(':', 1);
        // The trailing blank is deliberate input. It has to be dropped, or Lab with and without
        // the blank would be two groups and the list would show one unit instead of two.
        addUnit(page, "Lab ", "pt", m_tb.endpoint("patton"), "patton");
        addUnit(page, "Lab", "pm", m_tb.endpoint("portmaster"), "portmaster", pmPassword);
        QCOMPARE(m_messages->messages, QStringList());
        QCOMPARE(F<QTreeWidget>(page, "units")->topLevelItemCount(), 2);
        // Column 3 shows the console password in clear because this frame does not have both Comm
        // and Enable set; groupPageMasking() covers the masked case.
        QCOMPARE(F<QTreeWidget>(page, "units")->topLevelItem(1)->text(3), pmPassword);
        // A second unit under an alias the group already has is refused.
        addUnit(page, "Lab", "pt", "127.0.0.1:9", "x");
        // The list holds this one text only, which also shows that the two accepted units raised
        // no message. The comparison of aliases is within a group, as the text says.
        QCOMPARE(m_messages->messages, QStringList({"Alias Names Must Be Unique In A Group!"}));

        QVERIFY(sheet.Confirm());
        const QByteArray file = readFile(ConfigFilePath());
        QCOMPARE(file.contains("[Encrypt]"), scrambled);
        QCOMPARE(file.contains("Community=patton\r\n"), !scrambled);
        // Group names and aliases stay readable with scrambling on, so this check and the next
        // hold for both data rows.
        QVERIFY(file.contains("[Group]\r\nGroupname=Lab\r\nAlias=pt\r\n"));
        QVERIFY(file.contains("Groupname=Alpha\r\nAlias=a\r\n"));
        // Confirming also brings the group box of the host bar up to date, without a restart of
        // the frame and without the blank typed after Lab.
        QCOMPARE(frame.hostBar()->history().m_csaGroupBox, QStringList({"Alpha", "Lab"}));

        // Flush() returns an error text, empty when the write went well. It has to come before the
        // command line runs, which reads the settings from the file and not from this process.
        QCOMPARE(CSettingsStore::Flush(), QString());
        const CCliResult r = RunCli(cli({"group", "Lab", "--format", "csv"}));
        QCOMPARE(r.exitCode, 0);
        // Both units answered with their communities, so the file gave them back intact.
        QStringList aliases;
        // mid(1) drops the CSV heading and the last column is the alias. A line ending in ,pt
        // gives pt; trimmed() first removes a carriage return that would otherwise stick to it.
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts).mid(1))
            aliases << line.trimmed().section(',', -1);
        QVERIFY2(aliases.contains("pt") && aliases.contains("pm"), qPrintable(r.out + r.err));
    }

    void groupPageEditsUnitsAndGroups() {
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        // Of these four calls the first two add x and y. The third stops at its blank alias and
        // the fourth at its host: names under .invalid are reserved never to resolve, so the
        // result does not depend on the network. The two messages come in that order.
        addUnit(page, "Two", "x", "127.0.0.1:2", "cx", "pw");
        addUnit(page, "Two", "y", "127.0.0.1:3", "cy");
        addUnit(page, "Two", "", "127.0.0.1:3", "cy");
        addUnit(page, "Two", "z", "no-such-unit.invalid", "cz");
        QCOMPARE(m_messages->messages,
                 QStringList({"Alias cannot be left blank",
                              "Not a valid Hostname.  Please check your DNS."}));

        // Removing a unit puts it back into the fields for another try.
        F<QTreeWidget>(page, "units")
            ->setCurrentItem(F<QTreeWidget>(page, "units")->topLevelItem(0));
        // OnRemove() works on the current row, so the row must be selected first. Row 0 is x, the
        // first unit entered for group Two.
        page->OnRemove();
        QCOMPARE(F<QLineEdit>(page, "alias")->text(), QString("x"));
        QCOMPARE(F<QLineEdit>(page, "portmaster")->text(), QString("pw"));
        QCOMPARE(unitField(page->lists(), &CGroupUnit::alias), QStringList({"a", "y"}));

        // Removing a group takes all its units; the box moves on to the next group.
        page->OnRemovegrp();
        // Group Two still held y at this point, so its removal takes a unit as well as a name and
        // leaves Alpha with a.
        QCOMPARE(page->lists().m_csaGroupNames, QStringList({"Alpha"}));
        QCOMPARE(unitField(page->lists(), &CGroupUnit::alias), QStringList({"a"}));
        QCOMPARE(F<QComboBox>(page, "group")->currentText(), QString("Alpha"));
        QVERIFY(sheet.Confirm());
        QVERIFY(!readFile(ConfigFilePath()).contains("Two"));
    }

    void groupPageLocked_data() {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("messages");
        // The first answer differs from the password only in its first letter, so it shows that
        // case counts. The null string that follows cancels the prompt that comes up again.
        QTest::newRow("wrong case, then cancel")
            << QStringList({"secret", QString()}) << true << QStringList({"Invalid Password!"});
        QTest::newRow("cancel") << QStringList({QString()}) << true << QStringList();
        QTest::newRow("right password") << QStringList({"Secret"}) << false << QStringList();
    }
    // The answers decide the outcome: a cancelled prompt leaves the page locked and empty, the
    // right password opens it fully.
    void groupPageLocked() {
        QFETCH(QStringList, answers);
        QFETCH(bool, locked);
        QFETCH(QStringList, messages);
        CMainFrame frame;
        // The password and both flags must be in place before the page is initialised, because
        // that is when it decides whether to ask.
        frame.setAdminPassword("Secret");
        frame.hostBar()->m_bEnable = 1;
        frame.hostBar()->m_bLockMQR = 1;
        const QByteArray before = readFile(ConfigFilePath());
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        // Must exist before the next call, which does not return until the prompts have been
        // answered.
        CPromptAnswerer answerer(answers);
        page->ensureInitialised();
        QCOMPARE(answerer.prompts, answers.size());
        QCOMPARE(m_messages->messages, messages);
        QCOMPARE(page->isLocked(), locked);
        for (const char* name : {"add", "remove", "removeGroup", "group", "alias", "hostname",
                                 "community", "portmaster", "units", "snmpVersion"})
            QCOMPARE(F<QWidget>(page, name)->isEnabled(), !locked);
        // A locked page loads nothing from the file, not even the group names. That is why the
        // file is compared after Confirm(): writing these empty lists back would wipe out the
        // stored groups.
        QCOMPARE(F<QComboBox>(page, "group")->count(), locked ? 0 : 1);
        QCOMPARE(F<QTreeWidget>(page, "units")->topLevelItemCount(), locked ? 0 : 1);
        // Confirming a locked page leaves the file as it was.
        QVERIFY(sheet.Confirm());
        if (locked)
            QCOMPARE(readFile(ConfigFilePath()), before);
    }

    // Masking takes both flags; each row with only one of them must leave the community and the
    // console password readable.
    void groupPageMasking_data() {
        QTest::addColumn<int>("comm");
        QTest::addColumn<int>("enable");
        QTest::addColumn<bool>("masked");
        QTest::newRow("Comm and Enable") << 1 << 1 << true;
        QTest::newRow("Comm without Enable") << 1 << 0 << false;
        QTest::newRow("Enable without Comm") << 0 << 1 << false;
    }
    void groupPageMasking() {
        QFETCH(int, comm);
        QFETCH(int, enable);
        QFETCH(bool, masked);
        // A second unit asked with SNMPv3, whose passphrases are never shown.
        QFile cfg(ConfigFilePath());
        // Replaces the file from init(), and must do so before the sheet is built and the page
        // reads it.
        QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Unit a has no SNMP lines and so stands for the older form of an entry. Unit b carries
        // its SNMPv3 lines after Portmaster and leaves its community empty.
        cfg.write("[ZivavUzoz]\r\n[Group]\r\nGroupname=Alpha\r\nAlias=a\r\nHost=127.0.0.1:1\r\n"
                  "Community=alpha-c\r\nPortmaster=\r\nAlias=b\r\nHost=127.0.0.1:2\r\n"
                  "Community=\r\nPortmaster=\r\nSnmpversion=3\r\nSecurityname=ops\r\n"
                  "Securitylevel=authPriv\r\nAuthprotocol=SHA\r\nAuthpassphrase=auth-secret-1\r\n"
                  "Privprotocol=AES\r\nPrivpassphrase=priv-secret-1\r\n\r\n[EndZivavUzoz]\r\n");
        cfg.close();
        CMainFrame frame;
        frame.hostBar()->m_bComm = comm;
        frame.hostBar()->m_bEnable = enable;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        auto* units = F<QTreeWidget>(page, "units");
        QTreeWidgetItem* row = units->topLevelItem(0);
        QVERIFY(row);
        // The mask has a fixed length: alpha-c has seven characters and is shown as six stars, so
        // not even its length can be read off.
        QCOMPARE(row->text(2), masked ? QString("******") : QString("alpha-c"));
        const auto mode = masked ? QLineEdit::Password : QLineEdit::Normal;
        F<QLineEdit>(page, "community")->setText("c");
        QCOMPARE(F<QLineEdit>(page, "community")->echoMode(), mode);
        QCOMPARE(F<QLineEdit>(page, "portmaster")->echoMode(), mode);

        // The SNMPv3 unit back in the fields: its passphrases are there, but shown masked
        // with or without the lock, and no line of the list holds them.
        QCOMPARE(units->topLevelItem(1)->text(4), QString("v3 authPriv"));
        // Both passphrases contain the word secret, so one search over all rows and columns covers
        // the two of them.
        for (int c = 0; c < units->columnCount(); ++c)
            for (int r = 0; r < units->topLevelItemCount(); ++r)
                QVERIFY(!units->topLevelItem(r)->text(c).contains("secret"));
        units->setCurrentItem(units->topLevelItem(1));
        page->OnRemove();
        for (const char* name : {"authPassphrase", "privPassphrase"}) {
            auto* field = F<QLineEdit>(page, name);
            // The common ending fits auth-secret-1 and priv-secret-1 alike. text() gives the real
            // content, while displayText() gives what is drawn on the screen, so the pair proves
            // that the value is present but not shown.
            QVERIFY(field->text().endsWith("-secret-1"));
            QCOMPARE(field->echoMode(), QLineEdit::Password);
            QVERIFY(!field->displayText().contains("secret"));
        }
    }

    // An SNMPv3 and an SNMPv2c unit typed in, written, read back field by field and asked by
    // the command line with what the file holds; a removed unit gives its settings back.
    void groupPageSnmpUnitsWrittenAndReadBack_data() {
        QTest::addColumn<bool>("scrambled");
        QTest::newRow("plain") << false;
        QTest::newRow("scrambled") << true;
    }
    void groupPageSnmpUnitsWrittenAndReadBack() {
        QFETCH(bool, scrambled);
        // Needed before the user and the endpoint of the agent are used below.
        needAgent();
        Store(Setting::ECFG, scrambled ? 1 : 0);
        const CSnmpCredentials v3 = m_agent.user("priv256");
        // Makes sure that the agent's user has both passphrases. With a lower level the later
        // checks on them would prove nothing.
        QCOMPARE(v3.level, CSnmpCredentials::Level::AuthPriv);
        CSnmpCredentials v2c;
        v2c.version = CSnmpCredentials::Version::V2c;
        // Not asked: a user with a context, in a group of its own.
        CSnmpCredentials withContext;
        withContext.version = CSnmpCredentials::Version::V3;
        withContext.securityName = "ops";
        withContext.level = CSnmpCredentials::Level::AuthNoPriv;
        withContext.auth = CSnmpCredentials::Auth::MD5;
        withContext.authPassphrase = "md5-pass-ops";
        withContext.context = "vrf-lab";
        {
            // This scope destroys the first frame and sheet before the second pair is built, so
            // what is read back can come only from what was stored and not from a live page.
            CMainFrame frame;
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CZivavUzoz>();
            page->ensureInitialised();
            // The SNMP box is filled before each addUnit(), because OnAdd() builds the unit from
            // the fields as they stand.
            typeSnmp(page, v3);
            // The community typed before choosing SNMPv3 is not kept.
            addUnit(page, "Lab", "v3", m_agent.endpoint(), "left-over");
            typeSnmp(page, v2c);
            addUnit(page, "Two", "v2", m_agent.endpoint(), m_agent.community());
            typeSnmp(page, withContext);
            addUnit(page, "Other", "ctx", "127.0.0.1:9", "");
            QCOMPARE(m_messages->messages, QStringList());
            QVERIFY(sheet.Confirm());
        }
        const QByteArray file = readFile(ConfigFilePath());
        // The expected run of lines fixes the order of the keys and the empty community. It stops
        // before the passphrases, whose form depends on the scrambled flag.
        QVERIFY(file.contains("Alias=v3\r\nHost=" + m_agent.endpoint().toUtf8() +
                              "\r\nCommunity=\r\nPortmaster=\r\nSnmpversion=3\r\n"
                              "Securityname=priv256\r\nSecuritylevel=authPriv\r\n"
                              "Authprotocol=SHA-256\r\n"));
        QVERIFY(file.contains("Snmpversion=2c\r\n"));
        QVERIFY(file.contains("Context=vrf-lab\r\n"));
        // The passphrases are kept as the communities are: in clear only without scrambling.
        for (const QString& secret : {v3.authPassphrase, v3.privPassphrase})
            QCOMPARE(file.contains(secret.toUtf8()), !scrambled);
        // The unit of SNMPv1 before them is written as it always was.
        QVERIFY(file.contains("Alias=a\r\nHost=127.0.0.1:1\r\n") &&
                !file.contains("Snmpversion=1"));

        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        // A reference to the page's live lists, not a copy: the checks after the removals and the
        // new addition below see the changed state through it.
        const CGroupLists& lists = page->lists();
        QCOMPARE(unitField(lists, &CGroupUnit::alias), QStringList({"a", "v3", "v2", "ctx"}));
        // A unit without SNMP lines must come back equal to default credentials.
        CompareSnmp(lists.m_units.at(0).snmp, CSnmpCredentials());
        CompareSnmp(lists.m_units.at(1).snmp, v3);
        CompareSnmp(lists.m_units.at(2).snmp, v2c);
        CompareSnmp(lists.m_units.at(3).snmp, withContext);
        // The text left-over, typed for the SNMPv3 unit, comes back as empty, while the SNMPv2c
        // unit keeps the agent's community, accel.
        QCOMPARE(unitField(lists, &CGroupUnit::community),
                 QStringList({"alpha-c", "", "accel", ""}));

        auto* units = F<QTreeWidget>(page, "units");
        // Calls the selection handler directly with the index of the group, as a choice made by
        // the user in the box would.
        const auto showGroup = [&](const QString& group) {
            page->OnSelendokGroup(F<QComboBox>(page, "group")->findText(group));
        };
        showGroup("Two");
        QCOMPARE(units->topLevelItemCount(), 1);
        // Column 4 sums up the version, followed by the level for SNMPv3, and column 2 is the
        // community, which stays empty for an SNMPv3 unit.
        QCOMPARE(units->topLevelItem(0)->text(4), QString("v2c"));
        QCOMPARE(units->topLevelItem(0)->text(2), QString("accel"));
        showGroup("Lab");
        QCOMPARE(units->topLevelItemCount(), 1);
        QCOMPARE(units->topLevelItem(0)->text(4), QString("v3 authPriv"));
        QCOMPARE(units->topLevelItem(0)->text(2), QString());

        // The SNMPv3 unit answers the command line with the user the file gives it.
        QCOMPARE(CSettingsStore::Flush(), QString());
        const CCliResult r = RunCli(cli({"group", "Lab", "--format", "csv"}));
        QCOMPARE(r.exitCode, 0);
        QStringList aliases;
        for (const QString& line : r.out.split('\n', Qt::SkipEmptyParts).mid(1))
            aliases << line.trimmed().section(',', -1);
        // Compared as a whole list: one session on the agent must give one row, from v3 and no
        // other unit.
        QVERIFY2(aliases == QStringList({"v3"}), qPrintable(r.out + r.err));

        // Removing the SNMPv3 unit puts all of it back into the fields; added again, it is
        // the same unit.
        units->setCurrentItem(units->topLevelItem(0));
        // Lab is the group on show, so row 0 is its only unit, v3.
        page->OnRemove();
        QCOMPARE(unitField(lists, &CGroupUnit::alias), QStringList({"a", "v2", "ctx"}));
        // The unit v2 moves up from position 2 to 1. Checking its credentials there shows that the
        // settings move along with the alias and do not stay behind at the old position.
        CompareSnmp(lists.m_units.at(1).snmp, v2c);
        CompareSnmp(F<CSnmpFields>(page, "snmp")->credentials(), v3);
        // The fields are back on SNMPv3, which has no use for a community.
        QVERIFY(!F<QLineEdit>(page, "community")->isEnabled());
        // The restored unit goes to the end of the flat list, giving a, v2, ctx, v3, which is why
        // last() finds it.
        page->OnAdd();
        QCOMPARE(lists.m_units.last().alias, QString("v3"));
        CompareSnmp(lists.m_units.last().snmp, v3);
        // Removing a group takes its units' settings with them.
        page->OnRemovegrp();
        QCOMPARE(unitField(lists, &CGroupUnit::alias), QStringList({"a", "v2", "ctx"}));
        CompareSnmp(lists.m_units.at(1).snmp, v2c);
        CompareSnmp(lists.m_units.at(2).snmp, withContext);
        QCOMPARE(m_messages->messages, QStringList());
    }

    // A unit whose SNMPv3 user cannot be asked is refused with the field's message.
    void groupPageRefusesIncompleteSnmpUnit_data() {
        // The community is empty in all rows, so the accepted ones also show that an SNMPv3 unit
        // does without it.
        QTest::addColumn<QString>("community");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("authPass");
        QTest::addColumn<QString>("privPass");
        QTest::addColumn<QString>("message"); // empty: added
        QTest::newRow("no security name") << ""
                                          << ""
                                          << "noAuthNoPriv"
                                          << ""
                                          << ""
                                          << "Security Name cannot be left blank for SNMPv3";
        // Two blanks count as no name. The passphrase given here is long enough, so the name is
        // the only thing wrong.
        QTest::newRow("blank security name") << ""
                                             << "  "
                                             << "authNoPriv"
                                             << "auth-pass-1"
                                             << ""
                                             << "Security Name cannot be left blank for SNMPv3";
        QTest::newRow("authNoPriv without passphrase")
            << ""
            << "ops"
            << "authNoPriv"
            << ""
            << ""
            << "Authentication Passphrase cannot be left blank for authNoPriv";
        QTest::newRow("authPriv without privacy passphrase")
            << ""
            << "ops"
            << "authPriv"
            << "auth-pass-1"
            << ""
            << "Privacy Passphrase cannot be left blank for authPriv";
        // The text short has five characters and the least is eight. The authentication passphrase
        // has eleven, so the message must name the privacy one.
        QTest::newRow("short passphrase")
            << ""
            << "ops"
            << "authPriv"
            << "auth-pass-1"
            << "short"
            << "Privacy Passphrase must be at least 8 characters long";
        QTest::newRow("noAuthNoPriv needs no community, nor passphrases") << ""
                                                                          << "ops"
                                                                          << "noAuthNoPriv"
                                                                          << ""
                                                                          << ""
                                                                          << "";
        QTest::newRow("passphrases of a lower level are not asked for") << ""
                                                                        << "ops"
                                                                        << "authNoPriv"
                                                                        << "auth-pass-1"
                                                                        << ""
                                                                        << "";
    }
    // Each row expects at most one message, and the unit must be in the list exactly when there is
    // none: a refused unit may not be stored.
    void groupPageRefusesIncompleteSnmpUnit() {
        QFETCH(QString, community);
        QFETCH(QString, name);
        QFETCH(QString, level);
        QFETCH(QString, authPass);
        QFETCH(QString, privPass);
        QFETCH(QString, message);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        F<QComboBox>(page, "snmpVersion")->setCurrentText("SNMPv3");
        F<QLineEdit>(page, "securityName")->setText(name);
        F<QComboBox>(page, "securityLevel")->setCurrentText(level);
        F<QLineEdit>(page, "authPassphrase")->setText(authPass);
        F<QLineEdit>(page, "privPassphrase")->setText(privPass);
        addUnit(page, "Alpha", "v3", "127.0.0.1:2", community);
        QCOMPARE(m_messages->messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(unitField(page->lists(), &CGroupUnit::alias).contains("v3"), message.isEmpty());
    }

    // Only the fields the version and level use can be typed into, and each has a name.
    void groupPageSnmpFieldsFollowVersionAndLevel_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("enabled");
        const QStringList v3 = {"securityName", "securityLevel", "context"};
        // This row and the next set the highest level on purpose: under SNMPv1 and SNMPv2c it must
        // not open any of the SNMPv3 fields.
        QTest::newRow("v1") << "SNMPv1"
                            << "authPriv" << QStringList{"community"};
        QTest::newRow("v2c") << "SNMPv2c"
                             << "authPriv" << QStringList{"community"};
        QTest::newRow("v3 noAuthNoPriv") << "SNMPv3"
                                         << "noAuthNoPriv" << v3;
        QTest::newRow("v3 authNoPriv")
            << "SNMPv3"
            << "authNoPriv" << (v3 + QStringList{"authProtocol", "authPassphrase"});
        QTest::newRow("v3 authPriv") << "SNMPv3"
                                     << "authPriv"
                                     << (v3 + QStringList{"authProtocol", "authPassphrase",
                                                          "privProtocol", "privPassphrase"});
    }
    void groupPageSnmpFieldsFollowVersionAndLevel() {
        QFETCH(QString, version);
        QFETCH(QString, level);
        QFETCH(QStringList, enabled);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CZivavUzoz>();
        page->ensureInitialised();
        // The level is chosen before the version, so the change of version has to take account of
        // a level that was set earlier.
        F<QComboBox>(page, "securityLevel")->setCurrentText(level);
        F<QComboBox>(page, "snmpVersion")->setCurrentText(version);
        for (const char* name : {"community", "securityName", "securityLevel", "authProtocol",
                                 "authPassphrase", "privProtocol", "privPassphrase", "context"})
            QVERIFY2(F<QWidget>(page, name)->isEnabled() == enabled.contains(name), name);
        QCOMPARE(UnnamedControls(page), QStringList());
    }

    // --- Hang-up Config

    void rulesPageWritesWhatThePassEnforces() {
        needTestbed();
        QFile cfg(ConfigFilePath());
        QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written directly rather than through the group page, so that this test depends only on
        // the rules page and on how the file is read.
        cfg.write(("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=pt\r\nHost=" +
                   m_tb.endpoint("patton") +
                   "\r\nCommunity=patton\r\nPortmaster=\r\nAlias=pm\r\nHost=" +
                   m_tb.endpoint("portmaster") +
                   "\r\nCommunity=portmaster\r\nPortmaster=\r\n"
                   "[EndZivavUzoz]\r\n")
                      .toUtf8());
        cfg.close();

        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CHangupConfigPage>();
        page->ensureInitialised();
        QVERIFY(!F<QLineEdit>(page, "allTime")->isEnabled());
        QCOMPARE(F<QLineEdit>(page, "allTime")->text(), QString("00:08:00"));
        // click() acts like a user and emits clicked() as well as toggled(), which setChecked()
        // would not do. The time field opens only through this box and shows 00:08:00 until then.
        F<QCheckBox>(page, "allTimeOn")->click();
        QVERIFY(F<QLineEdit>(page, "allTime")->isEnabled());
        F<QLineEdit>(page, "allTime")->setText("01:00:00");
        // dave may not be on at all; erin is entered, removed and not written.
        for (const char* name : {"dave", "erin"}) {
            F<QLineEdit>(page, "username")->setText(name);
            // The click toggles the box, so erin gets a limit only if adding dave has cleared the
            // box again.
            F<QCheckBox>(page, "userLimitOn")->click();
            F<QLineEdit>(page, "userLimit")->setText("0");
            F<QPushButton>(page, "add")->click();
        }
        QCOMPARE(F<QListWidget>(page, "users")->count(), 2);
        // Choosing a row loads that user back into the fields, and the remove button then acts on
        // it. Row 1 is erin, entered second.
        F<QListWidget>(page, "users")->setCurrentRow(1);
        QCOMPARE(F<QLineEdit>(page, "username")->text(), QString("erin"));
        F<QPushButton>(page, "remove")->click();
        QCOMPARE(F<QListWidget>(page, "users")->count(), 1);
        QCOMPARE(m_messages->messages, QStringList());
        QVERIFY(sheet.Confirm());
        // Each line is user;sessions;time, where a star stands for all users in the first field
        // and for no limit in the others. So all users get one hour with any number of sessions,
        // and dave gets no session at all but no time limit.
        QCOMPARE(readFile(CHangupConfig::FilePath()), QByteArray("*;*;01:00:00\r\ndave;0;*\r\n"));

        QCOMPARE(CSettingsStore::Flush(), QString());
        const CCliResult dry = RunCli(cli({"group", "G", "--auto-hangup", "--dry-run"}));
        QCOMPARE(dry.exitCode, 0);
        // With 0 sessions allowed, dave's session on pm already breaks his rule. The output quotes
        // the rule just as it stands in the file, which ties the decision to the line the page
        // wrote.
        QVERIFY2(dry.out.contains("pm\tdave\t") &&
                     dry.out.contains("session limit of rule \"dave;0;*\""),
                 qPrintable(dry.out + dry.err));
        QVERIFY2(dry.out.contains("*;*;01:00:00"), qPrintable(dry.out));

        // The page reads back what it wrote.
        COptionSheet again(&frame, 12);
        auto* reread = again.page<CHangupConfigPage>();
        reread->ensureInitialised();
        QVERIFY(F<QCheckBox>(reread, "allTimeOn")->isChecked());
        QCOMPARE(F<QLineEdit>(reread, "allTime")->text(), QString("01:00:00"));
        QCOMPARE(F<QListWidget>(reread, "users")->count(), 1);
    }

    void rulesPageTimeFormat_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        // Each part needs two digits, so 00:8:00 is refused although its meaning would be clear;
        // 00:08:00 is the accepted form of the same time.
        QTest::newRow("one-digit hour") << "00:8:00" << false;
        QTest::newRow("letter") << "00:0a:00" << false;
        QTest::newRow("eight hours") << "00:08:00" << true;
    }
    void rulesPageTimeFormat() {
        QFETCH(QString, time);
        QFETCH(bool, valid);
        // Removed first so that the file's existence at the end tells whether this Confirm() wrote
        // it.
        QFile::remove(CHangupConfig::FilePath());
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CHangupConfigPage>();
        page->ensureInitialised();
        F<QCheckBox>(page, "userTimeOn")->click();
        F<QLineEdit>(page, "userTime")->setText(time);
        // setText() does not move the focus, so the handlers are called by hand. Each returns
        // whether its time is valid and raises its own message, which makes two for a bad time.
        QCOMPARE(page->OnKillfocusTimelimit(), valid);
        F<QCheckBox>(page, "allTimeOn")->click();
        F<QLineEdit>(page, "allTime")->setText(time);
        QCOMPARE(page->OnKillfocusTimelimit2(), valid);
        const QStringList expected =
            valid ? QStringList() : QStringList({"Invalid Time Format.", "Invalid Time Format."});
        // Compared before Confirm(), which checks the all-users time again and could add to the
        // list.
        QCOMPARE(m_messages->messages, expected);
        // A bad all-users time keeps the sheet open and writes nothing.
        QCOMPARE(sheet.Confirm(), valid);
        QCOMPARE(QFile::exists(CHangupConfig::FilePath()), valid);
    }

    void rulesPageSessionLimitRange() {
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CHangupConfigPage>();
        page->ensureInitialised();
        F<QCheckBox>(page, "allLimitOn")->click();
        // The value lies one above the upper end of the range. No focus handler is called here, so
        // Confirm() itself has to find it.
        F<QLineEdit>(page, "allLimit")->setText("257");
        QVERIFY(!sheet.Confirm());
        QCOMPARE(m_messages->messages,
                 QStringList({"Limit Concurrent Sessions must be a whole number from 0 to 256."}));
        // The refused value stays in the field for the user to correct; it is neither cleared nor
        // cut down to 256.
        QCOMPARE(F<QLineEdit>(page, "allLimit")->text(), QString("257"));
    }

    // --- Mail Configuration

    void mailPageNeedsItsRequiredFields_data() {
        // Names the field that is emptied after all have been filled, so each row lacks exactly
        // one required entry. The null name empties none.
        QTest::addColumn<QString>("empty");
        QTest::newRow("domain") << "domain";
        QTest::newRow("smtp") << "smtp";
        QTest::newRow("admin") << "admin";
        QTest::newRow("none") << QString();
    }
    void mailPageNeedsItsRequiredFields() {
        QFETCH(QString, empty);
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CMailSettings>();
        page->ensureInitialised();
        // The default subject is shown although nothing has been stored yet.
        QCOMPARE(F<QLineEdit>(page, "subject")->text(), QString("Internet Account Notification"));
        F<QLineEdit>(page, "domain")->setText("isp.example");
        F<QLineEdit>(page, "smtp")->setText("mail.isp.example:2525");
        F<QLineEdit>(page, "admin")->setText("noc@isp.example");
        F<QLineEdit>(page, "subject")->setText("Your account");
        if (!empty.isEmpty())
            page->findChild<QLineEdit*>(empty)->clear();
        // Confirm() succeeds in all rows: a missing field does not hold the sheet open. The page
        // then stores nothing, so the settings are written all together or not at all.
        QVERIFY(sheet.Confirm());
        const bool stored = empty.isEmpty();
        // In the incomplete rows this is empty, not the default subject seen above, because
        // Stored() reports only what has been saved.
        QCOMPARE(Stored(Setting::MailSubject), stored ? QString("Your account") : QString());
        QCOMPARE(Stored(Setting::MailDomain), stored ? QString("isp.example") : QString());
        QCOMPARE(Stored(Setting::MailSMTP), stored ? QString("mail.isp.example:2525") : QString());
        // The optional reply-to takes the administrator's address.
        QCOMPARE(Stored(Setting::MailReplyTo), stored ? QString("noc@isp.example") : QString());
        QCOMPARE(Stored(Setting::MailAdmin), stored ? QString("noc@isp.example") : QString());
    }

    // --- Automatic Hang-up

    void autoHangupMailBoxesNeedMailSettings_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("configured");
        // Six rows: each of the three boxes is tried without and with complete settings, and
        // addRow() builds the row name from the name of the box.
        for (const char* box : {"emailUser", "emailMultiple", "emailAdmin"}) {
            QTest::addRow("%s, no mail settings", box) << box << false;
            QTest::addRow("%s, mail configured", box) << box << true;
        }
    }
    void autoHangupMailBoxesNeedMailSettings() {
        QFETCH(QString, box);
        QFETCH(bool, configured);
        storeMailSettings("127.0.0.1:25");
        // Only one of the four settings is emptied, so a partly filled configuration must count as
        // none.
        if (!configured)
            Store(Setting::MailReplyTo, QString()); // optional on the mail page, needed here
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CAutoHangup>();
        page->ensureInitialised();
        auto* check = page->findChild<QCheckBox*>(box);
        // The box starts unticked and the click ticks it. If a setting is missing, the page has to
        // take the tick back itself, which the next check sees.
        check->click();
        QCOMPARE(check->isChecked(), configured);
        QCOMPARE(m_messages->messages,
                 configured ? QStringList()
                            : QStringList({"You must configure the Quorvia mail settings before "
                                           "selecting an e-mail option.  Quorvia mail can be "
                                           "configured by clicking the E-mail Configuration "
                                           "button in the Auto-Hang-up configuration dialog."}));
    }

    void autoHangupConfirmAndCancel() {
        // Stands in for the file dialog, which would otherwise wait for a user. The browse button
        // gets this path straight away, and cleanup() removes the handler.
        CMainFrame::setFileNameHandler(
            [](QWidget*, const QString&, const QString&) { return QString("/tmp/warn.txt"); });
        // The cancelled round has to come first. It must leave the settings as they were, so the
        // confirmed round finds the same defaults; in the reverse order the first checks would
        // meet the stored values instead.
        for (const bool confirm : {false, true}) {
            CMainFrame frame;
            COptionSheet sheet(&frame, 12);
            auto* page = sheet.page<CAutoHangup>();
            page->ensureInitialised();
            QCOMPARE(F<QLineEdit>(page, "warnFile")->text(), QString("UserMail.cfg"));
            QCOMPARE(F<QLineEdit>(page, "warnMultiple")->text(), QString("UserMailML.cfg"));
            QCOMPARE(F<QLineEdit>(page, "adminLogFile")->text(), QString("AdminData.log"));
            QVERIFY(F<QCheckBox>(page, "graceDisable")->isChecked());
            // One click on each box changes both, in opposite directions: graceDisable starts
            // ticked and goes from 1 to 0, logDebug starts clear and goes from 0 to 1.
            F<QCheckBox>(page, "graceDisable")->click();
            F<QCheckBox>(page, "logDebug")->click();
            F<QToolButton>(page, "browseWarn")->click();
            QCOMPARE(F<QLineEdit>(page, "warnFile")->text(), QString("/tmp/warn.txt"));
            if (confirm)
                QVERIFY(sheet.Confirm());
            else
                sheet.reject();
            // Value() gives the default where nothing has been stored, which is what a cancelled
            // sheet must leave behind.
            QCOMPARE(Value(Setting::AutoHangupGraceDisable), confirm ? 0 : 1);
            QCOMPARE(Value(Setting::AutoHangupLogDebug), confirm ? 1 : 0);
            QCOMPARE(Value(Setting::AutoHangupWarnFile),
                     confirm ? QString("/tmp/warn.txt") : QString("UserMail.cfg"));
        }
    }

    void testMessageGoesWithoutBlockingTheWindow() {
        CMainFrame frame;
        COptionSheet sheet(&frame, 12);
        auto* page = sheet.page<CAutoHangup>();
        page->ensureInitialised();
        // The mail settings are still empty here, so this click must end in the message alone.
        F<QPushButton>(page, "testMail")->click();
        QCOMPARE(m_messages->messages,
                 QStringList({"You must configure the Quorvia mail settings before generating "
                              "E-mail within Quorvia."}));

        CMailServer server;
        QVERIFY(server.port() > 0);
        // Stored after the page was initialised, so the second click works only if the page looks
        // the settings up when it is pressed.
        storeMailSettings(server.address());
        // The name is the page's default for the warning text, without a directory, and is looked
        // up under the current home. Its text must turn up in the mail.
        QFile tpl(QDir(CurrentPath()).filePath("UserMail.cfg"));
        QVERIFY(tpl.open(QIODevice::WriteOnly));
        tpl.write("\r\nYou have been on line too long.\r\n");
        tpl.close();
        sheet.show();
        sheet.tabs()->setCurrentWidget(page);
        // Set up before the click, so that the signal cannot be missed however quickly the mail
        // goes out.
        QSignalSpy done(page, &CAutoHangup::testMailDone);
        int ticks = 0;
        QTimer ticker;
        // Counts timer events, which are delivered only while the event loop runs.
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(5);
        F<QPushButton>(page, "testMail")->click();
        // The click came back at once: the mail goes out while the window keeps running.
        QVERIFY(page->testMailRunning());
        // The button is disabled while a message is on its way, so a second one cannot be started
        // on top of it.
        QVERIFY(!F<QPushButton>(page, "testMail")->isEnabled());
        QVERIFY(!F<QProgressBar>(page, "testProgress")->isHidden());
        // Runs the event loop until the signal arrives; 60 seconds is only the upper limit.
        QVERIFY(done.wait(60000));
        QVERIFY(ticks > 0);
        QCOMPARE(done.first().first().toInt(), 1);
        QVERIFY(F<QPushButton>(page, "testMail")->isEnabled());
        QVERIFY(F<QProgressBar>(page, "testProgress")->isHidden());
        const QList<QByteArray> mails = server.messages(2);
        QCOMPARE(mails.size(), 2);
        // The two mails are joined so that the checks depend neither on the order of arrival nor
        // on which of them carries which text.
        const QByteArray all = mails.at(0) + mails.at(1);
        QVERIFY(all.contains("Quorvia Test Message"));
        QVERIFY(all.contains("You have been on line too long."));
    }
};

// Provides the application object that the widgets need. The include after it pulls in the moc
// output, which is necessary because a class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestOptionPages)
#include "tst_optionpages.moc"
