// quorvia-cli hangup, group --auto-hangup [--dry-run] and mail-test against the simulated
// network, its PortMaster console and its mail server.
#include "CliRunner.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "snmp/Snmp.h"

#include <QDir>
#include <QFile>
#include <QtTest>

// Runs the command line tool against one simulated network and checks its exit codes, its output
// and what the units hold afterwards. The tests share that network and its settings, and Qt Test
// runs them in the order they are declared, so sessions hung up by one test are gone for the next.
// The automatic pass therefore has to spare Alice, whom the hang-up test later ends through the
// group file written at the start.
class TestCliHangup : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_tb);
        Store(Setting::MailSMTP, m_tb.endpoint("mailserver"));
        Store(Setting::MailAdmin, "noc@isp.example");
        Store(Setting::MailDomain, "isp.example");
        // Closed by its destructor when this function returns, so the whole group file is on disk
        // before the first test starts the tool.
        QFile cfg(ConfigFilePath());
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        cfg.write(
            ("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=pt\r\nHost=" +
             m_tb.endpoint("patton") + "\r\nCommunity=patton\r\nPortmaster=\r\nAlias=pm\r\nHost=" +
             m_tb.endpoint("portmaster") +
             "\r\nCommunity=portmaster\r\nPortmaster=" + m_tb.community("portmaster-console") +
             ":" + m_tb.endpoint("portmaster-console").section(':', 1) + "\r\n[EndZivavUzoz]\r\n")
                .toUtf8());
    }

    // Qt Test runs only slots without parameters, so this helper and the next are not taken for
    // tests.
    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", m_settings->path(), "--home", CurrentPath()} + args;
    }
    // Drops the header record and keeps the first cell of each other one, in output order, so
    // comparing two results checks order as well as names.
    static QStringList users(const QString& csv) {
        QStringList names;
        for (const QString& line : csv.split("\r\n", Qt::SkipEmptyParts).mid(1))
            names << line.section(',', 0, 0);
        return names;
    }

    void dryRunMatchesTheRealPass() {
        QFile rules(QDir(CurrentPath()).filePath("Hangup.cfg"));
        QVERIFY(rules.open(QIODevice::WriteOnly));
        // dave's session is 00:05:03:02, about five hours, so the one-day rule would leave him
        // alone and only his own rule, with its limit of 0 sessions, can list him.
        rules.write("*;*;01:00:00\r\ndave;0;*\r\n"); // a day at most; dave not at all
        rules.close();
        const CCliResult before = RunCli(cli({"group", "G", "--format", "csv"}));
        QCOMPARE(before.exitCode, 0);

        const CCliResult dry = RunCli(cli({"group", "G", "--auto-hangup", "--dry-run"}));
        QCOMPARE(dry.exitCode, 0);
        QStringList listed;
        for (const QString& line : dry.out.split('\n', Qt::SkipEmptyParts))
            listed << line.section('\t', 1, 1);
        QCOMPARE(listed, QStringList({"FRANK", "bob", "CarolW", "dave"}));
        QVERIFY(dry.out.contains("pm\tdave\t00:05:03:02\tsession limit of rule \"dave;0;*\""));
        // Nothing was touched.
        QCOMPARE(users(RunCli(cli({"group", "G", "--format", "csv"})).out), users(before.out));

        const CCliResult real = RunCli(cli({"group", "G", "--auto-hangup", "--format", "csv"}));
        QCOMPARE(real.exitCode, 0);
        // Built from the list taken before the pass: taking out the names the dry run gave must
        // leave exactly what the real pass prints.
        QStringList expected = users(before.out);
        for (const QString& u : listed)
            expected.removeAll(u);
        QCOMPARE(users(real.out), expected);
        // And the units no longer carry them. (The Patton's call total stays 3, so the call
        // that the walk left out before now comes into view.)
        const QStringList after = users(RunCli(cli({"group", "G", "--format", "csv"})).out);
        // Checked name by name, since the call that comes into view would break an exact
        // comparison with the expected list.
        for (const QString& u : listed)
            QVERIFY2(!after.contains(u), qPrintable(u));
        QVERIFY(after.contains("Alice"));
    }

    void hangupCommand() {
        // EVE finds the session of Eve: case is ignored in the match, and the output shows the
        // unit's own spelling.
        CCliResult r = RunCli(cli({"hangup", m_tb.endpoint("patton"), "patton", "EVE"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("Eve\t101\tIF-1:LNK-3:DSP-7\tHung up\n"));
        QString state;
        // Asks the unit itself instead of believing the output; the last part of the OID, 101, is
        // the call id printed above.
        oid_var item[] = {{".1.3.6.1.4.1.1768.5.100.1.3.101", &state}};
        QVERIFY(SnmpGet(item, 1, m_tb.endpoint("patton"), "patton", 1000, 1).ok());
        QCOMPARE(state, QString("10"));

        // A read-only community cannot hang up; a name with no session is an error too.
        r = RunCli(cli({"hangup", m_tb.endpoint("cisco"), "cisco-ro", "Lisa"}));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.endsWith("Hang-up Error\n"));
        r = RunCli(cli({"hangup", m_tb.endpoint("cisco"), "cisco", "nobody"}));
        QCOMPARE(r.exitCode, 1);

        // Over a group, through the PortMaster console.
        r = RunCli(cli({"hangup", "--group", "G", "Alice"}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QString("pm\tAlice\t1024001\tS0\tHung up\n"));
        QCOMPARE(RunCli(cli({"hangup", "--group"})).exitCode, 2);
    }

    void mailTest() {
        const QDir mail(m_tb.community("mailserver"));
        // Only the increase counts, so messages already in the folder do not matter.
        const int before = int(mail.entryList({"*.eml"}).size());
        const CCliResult r = RunCli(cli({"mail-test"}));
        QCOMPARE(r.exitCode, 0);
        // Waits, because the message files may appear after the command has ended.
        QTRY_COMPARE_WITH_TIMEOUT(int(mail.entryList({"*.eml"}).size()), before + 2, 60000);
        Store(Setting::MailSMTP, "127.0.0.1:9");
        QCOMPARE(RunCli(cli({"mail-test"})).exitCode, 1);
        Store(Setting::MailSMTP, m_tb.endpoint("mailserver"));
    }
};

QTEST_GUILESS_MAIN(TestCliHangup)
#include "tst_cli_hangup.moc"
