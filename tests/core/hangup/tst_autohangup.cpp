// The automatic hang-up pass: which sessions its rules find on a table built here, and a whole
// pass after a group run against the simulated units, the console and the mail server.
#include "RunWaiter.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "hangup/AutoHangUpPass.h"
#include "run/GetInfoThread.h"
#include "snmp/Snmp.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <mutex>

class TestAutoHangUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The old object is destroyed first on purpose: a plain assignment would build the new
    // CTestSettings while the previous one still existed, and the old destructor would then run
    // after the new constructor.
    void init() {
        m_settings.reset();
        m_settings = std::make_unique<CTestSettings>();
    }

    void rules_data() {
        // Rows are "user|elapsed" in table order; the result lists the rows found.
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("graceDisable");
        QTest::addColumn<QList<quint32>>("found");
        // Going over a session limit condemns all of the user's sessions, not just the surplus:
        // bob's 2 > 1 lists rows 0 and 2, while alice's single session stays.
        QTest::newRow("all users, one session each")
            << QByteArray("# limits\r\n\r\n*;1;*\r\n")
            << QStringList{"bob|00:01:00:00", "alice|00:02:00:00", "bob|00:00:30:00"} << 1
            << QList<quint32>{0, 2};
        // Elapsed texts are days:hours:minutes:seconds, so row 0 is two minutes old. It is spared
        // but still counts: without it bob would have one session, within the limit, and row 1
        // would not be found.
        QTest::newRow("grace spares the young session")
            << QByteArray("*;1;*\r\n") << QStringList{"bob|00:00:02:00", "bob|00:05:00:00"} << 0
            << QList<quint32>{1};
        // A rule's time is days:hours:minutes, here 8 hours. Row 0 shows that reaching the limit
        // is enough, row 1 that case and the realm are ignored, row 2 that a longer name does not
        // match, and row 3 is one second short.
        QTest::newRow("time limit reached, case and realm")
            << QByteArray("john;*;00:08:00\r\n")
            << QStringList{"John|00:08:00:00", "JOHN@isp.example|00:09:00:00", "johnny|00:09:00:00",
                           " john |00:07:59:59"}
            << 1 << QList<quint32>{0, 1};
        // Row 0 breaks both limits and must still appear once. Row 1, at ten minutes, is there for
        // the session count alone.
        QTest::newRow("time and sessions listed once")
            << QByteArray("bob;1;00:01:00\r\n") << QStringList{"bob|00:02:00:00", "bob|00:00:10:00"}
            << 1 << QList<quint32>{0, 1};
        QTest::newRow("empty names are nobody")
            << QByteArray("*;0;*\r\n")
            << QStringList{"|05:00:00:00", "  |05:00:00:00", "bob|00:00:01:00"} << 1
            << QList<quint32>{2};
        QTest::newRow("sessions with and without a realm are one user")
            << QByteArray("*;1;*\r\n") << QStringList{"amy@isp|00:01:00:00", "Amy|00:01:00:00"} << 1
            << QList<quint32>{0, 1};
        QTest::newRow("empty session limit means 0")
            << QByteArray("sue;;*\r\n") << QStringList{"sue|00:00:01:00", "tom|00:00:01:00"} << 1
            << QList<quint32>{0};
        // The all-users line stands first in the file, yet bob's own limit of 2 decides for him
        // and his two sessions stay. al has no rule of his own, so 2 > 1 lists both of his.
        QTest::newRow("a named rule comes before the all-users rule")
            << QByteArray("*;1;*\r\nbob;2;*\r\n")
            << QStringList{"bob|00:01:00:00", "bob|00:01:00:00", "al|00:01:00:00", "al|00:01:00:00"}
            << 1 << QList<quint32>{2, 3};
    }
    void rules() {
        QFETCH(QByteArray, rules);
        QFETCH(QStringList, rows);
        QFETCH(int, graceDisable);
        QFETCH(QList<quint32>, found);
        QVERIFY(WriteFile(QDir(CurrentPath()).filePath("Hangup.cfg"), rules));
        // Stored before Settings::Read() below, which builds the settings the pass is given.
        Store(Setting::AutoHangupGraceDisable, graceDisable);
        Store(Setting::AutoHangupLogDebug, 1);
        CSessionTable table;
        for (const QString& r : rows) {
            // The columns are parallel lists, so each row appends one text to each column used
            // here. An empty user still adds an entry, which keeps later row numbers in step.
            table.m_csaUsername << r.section('|', 0, 0);
            table.m_csaElapsed << r.section('|', 1);
            table.m_csaAlias << "pop";
        }
        CAutoHangUpPass pass(table, CAutoHangUpPass::Settings::Read(300, 1));
        pass.dryRun = true;
        QCOMPARE(pass.DoAutoHangUp(), 0);
        QCOMPARE(pass.m_cuaHangUp, found);
        QCOMPARE(pass.m_csaHangUpReason.size(), found.size());
        QCOMPARE(table.rowCount(), rows.size()); // a dry run changes nothing
        // What was found, as the run's outcome and the dry-run report give it.
        const QList<CAutoHangUpPass::Finding> findings = pass.findings();
        QCOMPARE(findings.size(), found.size());
        for (int i = 0; i < findings.size(); ++i) {
            const CAutoHangUpPass::Finding& f = findings.at(i);
            QCOMPARE(f.row, int(found.at(i)));
            // The finding keeps the table's own text: realm, case and blanks are ignored for
            // matching but not stripped from what is reported.
            QCOMPARE(f.user + '|' + f.elapsed, rows.at(f.row));
            QCOMPARE(f.alias, QString("pop"));
            QVERIFY(f.reason.contains("limit of rule"));
            QVERIFY(!f.hungUp);
        }
        QCOMPARE(pass.hungUpCount(), 0);
        const QByteArray debug = ReadFile(QDir(CurrentPath()).filePath("AHErr.log"));
        QVERIFY(debug.contains("*** Hangup.cfg ***"));
        if (!graceDisable)
            QVERIFY(debug.contains("Grace Period Enabled: pop:bob - 2 > 1"));
    }

    // A result of 1 means there were no rules to apply, whether the file is absent or holds just
    // comments and blank lines. The first call needs a current path without the Hangup.cfg that
    // rules() writes.
    void unusableRules() {
        CSessionTable table;
        table.m_csaUsername << "bob";
        CAutoHangUpPass pass(table, CAutoHangUpPass::Settings::Read(300, 1));
        QCOMPARE(pass.DoAutoHangUp(), 1); // no file
        QVERIFY(WriteFile(QDir(CurrentPath()).filePath("Hangup.cfg"), "# nothing\r\n\r\n"));
        QCOMPARE(pass.DoAutoHangUp(), 1);
        QCOMPARE(table.rowCount(), 1);
    }

    void sessionLimitHoldsThePassBack() {
        // "Start at Session #" above the table's rows: no pass, no log line.
        CTestbed tb;
        VERIFY_STARTED(tb);
        QVERIFY(WriteFile(ConfigFilePath(),
                          ("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=pt\r\nHost=" +
                           tb.endpoint("patton") + "\r\nCommunity=patton\r\n[EndZivavUzoz]\r\n")
                              .toUtf8()));
        QVERIFY(WriteFile(QDir(CurrentPath()).filePath("Hangup.cfg"), "*;0;*\r\n"));
        Store(Setting::AutoHangupLogDebug, 1);
        CHostParams hp;
        hp.set({"", "", "", "G", "300", "1"});
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_bAutoHangup = 1;
        doc.m_nSesLimit = 4; // the Patton has three sessions
        auto* w = new CGetInfoThread(&hp, &doc);
        // Created before start() so that the end of a quick run cannot be missed. It counts runs
        // over the worker's life, which is why the second run below waits for 2.
        CRunWaiter ended(w);
        QVERIFY(w->start(RunKind::Group));
        QVERIFY(ended.waitFor(1));
        QCOMPARE(doc.rowCount(), 3);
        // The debug log is switched on and the rule would hang up everybody, so a missing log file
        // shows that the pass never began.
        QVERIFY(!QFile::exists(QDir(CurrentPath()).filePath("AHErr.log")));
        // At the limit the pass runs, and "0" hangs every session up.
        doc.m_nSesLimit = 3;
        doc.m_bUseStored = 1;
        QVERIFY(w->start(RunKind::Group));
        QVERIFY(ended.waitFor(2));
        QCOMPARE(doc.rowCount(), 0);
        w->Kill();
        CThreadWrapper::dispose(w);
    }

    void passAfterGroupRun() {
        CTestbed tb;
        VERIFY_STARTED(tb);
        const QString home = CurrentPath();
        const QString console = tb.endpoint("portmaster-console");
        // The PortMaster's own entry joins the console's community text and its port with a colon.
        // The Patton's is left empty.
        QVERIFY(WriteFile(
            ConfigFilePath(),
            ("[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=pt\r\nHost=" + tb.endpoint("patton") +
             "\r\nCommunity=patton\r\nPortmaster=\r\nAlias=pm\r\nHost=" +
             tb.endpoint("portmaster") +
             "\r\nCommunity=portmaster\r\nPortmaster=" + tb.community("portmaster-console") + ":" +
             console.section(':', 1) + "\r\n[EndZivavUzoz]\r\n")
                .toUtf8()));
        // Nobody stays on line a day or more.
        QVERIFY(WriteFile(QDir(home).filePath("Hangup.cfg"), "*;*;01:00:00\r\n"));
        const QString admin = QDir(home).filePath("admin.log");
        Store(Setting::AutoHangupLogSummary, 1);
        Store(Setting::AutoHangupAdminLogFile, admin);
        Store(Setting::AutoHangupEmailAdmin, 1);
        Store(Setting::MailSMTP, tb.endpoint("mailserver"));
        Store(Setting::MailAdmin, "noc@isp.example");
        Store(Setting::MailDomain, "isp.example");

        CHostParams hp;
        hp.set({"", "", "", "G", "300", "1"});
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_bAutoHangup = 1;
        doc.m_strTitle = "G";
        auto* w = new CGetInfoThread(&hp, &doc);
        std::mutex seen;
        QList<bool> completions;
        // The direct connection runs the lambda in the emitting thread, hence the lock. A queued
        // one would wait for this thread's event loop and could be lost once the worker is
        // disposed.
        QObject::connect(
            w, &CGetInfoThread::completion, &doc,
            [&](bool ending) {
                std::lock_guard lock(seen);
                completions << ending;
            },
            Qt::DirectConnection);
        CRunWaiter ended(w);
        QSignalSpy status(w, &CGetInfoThread::status);
        QVERIFY(w->start(RunKind::Group));
        QVERIFY(ended.waitFor(1, 60000));
        // The run's outcome tells what the pass did.
        CRunOutcome outcome;
        QVERIFY(w->stop());
        QVERIFY(w->finishedOutcome(1, &outcome));
        // Copied out so that the checks below can follow the worker's disposal, after which
        // nothing else touches the document or the completions list.
        const CRunOutcome::Pass pass = outcome.pass;
        w->Kill();
        CThreadWrapper::dispose(w);
        QVERIFY(pass.ran && !pass.failed && !pass.dryRun);
        QCOMPARE(pass.hungUp, 3);
        QStringList hungUp;
        for (const CAutoHangUpPass::Finding& f : pass.findings)
            if (f.hungUp)
                hungUp << f.alias + ':' + f.user;
        // Sorting makes the check independent of the order of hang-ups. Upper case sorts before
        // lower case, so CarolW precedes bob.
        hungUp.sort();
        QCOMPARE(hungUp, QStringList({"pm:CarolW", "pm:bob", "pt:FRANK"}));

        // Two units, the pass's own completion, then the ending one.
        QCOMPARE(completions, QList<bool>({false, false, false, true}));
        QVERIFY(!doc.m_csaUsername.contains("FRANK"));
        QVERIFY(!doc.m_csaUsername.contains("bob"));
        QVERIFY(!doc.m_csaUsername.contains("CarolW"));
        // Seven sessions were collected and three hung up. The loop below checks that the rows
        // left every text column, since one column left longer would shift the texts of later
        // rows.
        QCOMPARE(doc.rowCount(), 4);
        for (int c = 0; c < CSessionTable::kTextColumns; ++c)
            QCOMPARE(doc.textColumn(c).size(), 4);
        QStringList texts;
        for (const auto& s : status)
            texts << s.at(0).toString();
        QVERIFY(texts.contains("Hang-up: [pt:FRANK]"));
        QVERIFY(texts.contains("Hang-up: [pm:CarolW]"));
        QVERIFY(texts.contains("Automatic Hang-up Completed!"));
        QVERIFY(texts.contains("Hang-Up E-mail Summary Delivered"));

        // The units really let go: the Patton call is set to 10, the console cleared the port.
        QString state, user = "x";
        oid_var patton[] = {{".1.3.6.1.4.1.1768.5.100.1.3.103", &state}};
        QVERIFY(SnmpGet(patton, 1, tb.endpoint("patton"), "patton", 1000, 1).ok());
        QCOMPARE(state, QString("10"));
        // Index 5 is port S4, CarolW's. The variable starts as "x", so an empty result must come
        // from the unit's answer.
        oid_var port[] = {{".1.3.6.1.4.1.307.3.2.1.1.1.4.5", &user}};
        QVERIFY(SnmpGet(port, 1, tb.endpoint("portmaster"), "portmaster", 1000, 1).ok());
        QCOMPARE(user.trimmed(), QString());

        const QByteArray log = ReadFile(admin);
        QVERIFY(log.contains(": ## Start Automatic Hang-up ##\r\n"));
        QVERIFY(log.contains(": pt:FRANK 12:01:00:00 010.050.000.023\r\n"));
        QVERIFY(log.contains(": pm:bob 02:00:00:01 000.000.000.000\r\n"));
        QVERIFY(log.contains(": ## End Automatic Hang-up ##\r\n"));
        QVERIFY(log.contains(": Hang-Up E-mail Summary Delivered\r\n"));

        // The administrator's summary reached the mail server.
        QDir mail(tb.community("mailserver"));
        // Delivery reaches the server's folder in its own time, so the listing is repeated until
        // one message is there, for up to a minute.
        QTRY_COMPARE_WITH_TIMEOUT(mail.entryList({"*.eml"}).size(), 1, 60000);
        const QByteArray message = ReadFile(mail.filePath(mail.entryList({"*.eml"}).first()));
        QVERIFY(message.contains("RCPT TO:<noc@isp.example>"));
        QVERIFY(message.contains("pt:FRANK 12:01:00:00 010.050.000.023"));
        QVERIFY(message.contains("pm:CarolW 12:05:03:02 010.030.000.014"));
    }

private:
    // Held between test functions so that the settings last until the next init() or the end of
    // the test object.
    std::unique_ptr<CTestSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestAutoHangUp)
#include "tst_autohangup.moc"
