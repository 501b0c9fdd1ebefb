// The hang-up rules file: how the automatic pass and the option page read it, the page's
// editing rules and messages, and what the page writes.
#include "MessageRecorder.h"
#include "TestFiles.h"
#include "Testbed.h"
#include "app/MessageBox.h"
#include "hangup/HangupConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks CHangupConfig on two paths over one file format: the pass's static readers, which turn
// lines into rules, and a page object whose fields stand for the dialog's controls. Data tables
// drive the pure functions. The page tests set fields and call the handlers in the order a user
// would trigger them, then look at the entry lists, the messages shown or the bytes written. The
// tests share a temporary directory, so one that needs a file writes or removes it first.
class TestHangupConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so a directory that could
    // not be created fails there and not as a puzzling file error later.
    void init() { QVERIFY(m_dir.isValid()); }

    void splitRule_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("semicolons") << "john;2;00:08:00" << QStringList{"john", "2", "00:08:00"};
        // The first two separators split the line and the rest is left alone, so the colons in
        // 01:02:03 stay in the time field. Each separator may be either character, as the mixed
        // row shows.
        QTest::newRow("colons keep the time whole")
            << "john:2:01:02:03" << QStringList{"john", "2", "01:02:03"};
        QTest::newRow("mixed") << "*:*;*" << QStringList{"*", "*", "*"};
        QTest::newRow("empty limit") << "ann;;00:01:00" << QStringList{"ann", "", "00:01:00"};
        QTest::newRow("name only") << "john" << QStringList{"john", "", ""};
        QTest::newRow("no time") << "john;5" << QStringList{"john", "5", ""};
    }
    void splitRule() {
        QFETCH(QString, line);
        QString user, sessions, time;
        CHangupConfig::SplitRule(line, &user, &sessions, &time);
        QTEST((QStringList{user, sessions, time}), "fields");
    }

    // A rule line as the pass keeps it: its fields, the name a session's user is compared
    // with and the session limit in figures, whatever the line holds.
    void ruleRecord_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("matchUser");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("limits"); // all users, sessions, time: 1 or 0 each
        // The digits read 011 because john is not "*", while both his session and time fields hold
        // something other than "*".
        QTest::newRow("user rule")
            << "John;2;00:08:00" << QStringList{"John", "2", "00:08:00"} << "john" << 2 << "011";
        QTest::newRow("all users, colons")
            << "*:*:01:02:03" << QStringList{"*", "*", "01:02:03"} << "*" << 0 << "101";
        // The stored fields keep their blanks, but the match name is trimmed and lower-cased: "
        // Ann " becomes "ann". The limit is read from the leading digits, so " 3x" gives 3.
        QTest::newRow("blanks inside the fields")
            << " Ann ; 3x;*" << QStringList{" Ann ", " 3x", "*"} << "ann" << 3 << "010";
        // "*" is what turns a limit off. An empty field still counts as a limit, so both flags are
        // 1 and the session limit reads as 0.
        QTest::newRow("empty limit, no time")
            << "bob;" << QStringList{"bob", "", ""} << "bob" << 0 << "011";
        QTest::newRow("name only") << "carl" << QStringList{"carl", "", ""} << "carl" << 0 << "011";
        QTest::newRow("negative limit")
            << "d;-4;*" << QStringList{"d", "-4", "*"} << "d" << -4 << "010";
        // A number too large for an int is held at INT_MAX and does not wrap round. The time "x"
        // still counts as a limit, since this record does not check the time's form.
        QTest::newRow("past the int range")
            << "e;99999999999;x" << QStringList{"e", "99999999999", "x"} << "e" << INT_MAX << "011";
        // The all-users test looks at the raw field, so " * " is a user's name even though its
        // trimmed match name is "*". Trimming before that test would change the first digit from 0
        // to 1.
        QTest::newRow("star with blanks is a name")
            << " * ;1;*" << QStringList{" * ", "1", "*"} << "*" << 1 << "010";
    }
    void ruleRecord() {
        QFETCH(QString, line);
        const CHangupRule rule = CHangupRule::parse(line);
        QCOMPARE(rule.text, line);
        QTEST((QStringList{rule.user, rule.sessions, rule.time}), "fields");
        QTEST(rule.matchUser, "matchUser");
        QTEST(rule.sessionLimit, "limit");
        const QString limits = QString::number(int(rule.forAllUsers())) +
                               QString::number(int(rule.limitsSessions())) +
                               QString::number(int(rule.limitsTime()));
        QTEST(limits, "limits");
        // The record's fields are the line's split.
        QString user, sessions, time;
        CHangupConfig::SplitRule(line, &user, &sessions, &time);
        QCOMPARE((QStringList{user, sessions, time}),
                 (QStringList{rule.user, rule.sessions, rule.time}));
    }

    // The automatic pass's reading: trimmed rule lines in file order, the last "*" rule as
    // the all-users rule, and its debug lines.
    void parseForPass_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<int>("allUsers");
        QTest::addColumn<QStringList>("debug");
        const QString aborted = "Hang-up Aborted! No Hang-up Config Parameters Specified.";
        // A null byte array means that no file is written for this row. The result is 1, and the
        // opening failure replaces the heading line in the debug output.
        QTest::newRow("missing") << QByteArray() << 1 << QStringList{} << -1
                                 << QStringList{"Error Opening Hangup.cfg"};
        QTest::newRow("comments and blanks only")
            << QByteArray("# limits\r\n\r\n   \r\n  # indented comment\r\n") << 1 << QStringList{}
            << -1 << QStringList{"*** Hangup.cfg ***", aborted};
        // Rules 0 and 2 are both for all users, and the later one wins, so the index is 2. The
        // earlier one stays in the list, and CR LF and bare LF endings may be mixed.
        QTest::newRow("rules")
            << QByteArray("  *;1;*  \r\n# x\r\njohn;2;00:08:00\r\n\r\n*:3:00:01:00\nann;;*") << 0
            << QStringList{"*;1;*", "john;2;00:08:00", "*:3:00:01:00", "ann;;*"} << 2
            << QStringList{"*** Hangup.cfg ***", "*;1;*", "john;2;00:08:00", "*:3:00:01:00",
                           "ann;;*"};
        QTest::newRow("no all-users rule")
            << QByteArray("john;2;*\r\n") << 0 << QStringList{"john;2;*"} << -1
            << QStringList{"*** Hangup.cfg ***", "john;2;*"};
    }
    void parseForPass() {
        QFETCH(QByteArray, file);
        const QString path = m_dir.filePath("Hangup.cfg");
        // The directory outlives each row, so a file left by an earlier row would otherwise be
        // read in the missing-file case.
        QFile::remove(path);
        if (!file.isNull())
            QVERIFY(WriteFile(path, file));
        // The list and the index start with leftover values to prove that the reader replaces them
        // even when it fails: the missing-file row expects an empty list and -1.
        QStringList rules{"stale"}, debug;
        int allUsers = 7;
        QTEST(CHangupConfig::ParseHangupCfg(path, &rules, &allUsers,
                                            [&](const QString& l) { debug << l; }),
              "result");
        QTEST(rules, "rules");
        QTEST(allUsers, "allUsers");
        QTEST(debug, "debug");
        // The records read the same rules, each split as its line is.
        QList<CHangupRule> records{CHangupRule::parse(u"stale")};
        allUsers = 7;
        // The overload that fills records is called without a debug callback, so that argument is
        // optional. Its result and index must agree with the text overload for the same file.
        QTEST(CHangupConfig::ParseHangupCfg(path, &records, &allUsers), "result");
        QTEST(allUsers, "allUsers");
        QCOMPARE(records.size(), rules.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            QCOMPARE(records.at(i).text, rules.at(i));
    }

    // A valid time has eight characters, with colons at the third and sixth places and no letters
    // elsewhere.
    void checkTimeFormat_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("valid");
        QTest::newRow("eight hours") << "00:08:00" << 1;
        QTest::newRow("days") << "12:23:59" << 1;
        QTest::newRow("one-digit hour") << "00:8:00" << 0;
        QTest::newRow("letter") << "00:0a:00" << 0;
        QTest::newRow("letter at the end") << "00:08:0Z" << 0;
        QTest::newRow("dashes") << "00-08-00" << 0;
        QTest::newRow("too long") << "00:08:00 " << 0;
        QTest::newRow("empty") << "" << 0;
        // Digits are not required: "-1:+0:  " has eight characters, both colons in place and no
        // letter, so it passes. Code that uses an accepted time can't assume that its parts are
        // numbers.
        QTest::newRow("other non-letters pass") << "-1:+0:  " << 1;
    }
    void checkTimeFormat() {
        QFETCH(QString, text);
        QTEST(CHangupConfig::CheckTimeFormat(text), "valid");
    }

    // The page's reading: all-users lines fill the all-users controls, other rules become
    // entries in file order and names in the sorted list.
    void pageReads() {
        const QString path = m_dir.filePath("Hangup.cfg");
        QVERIFY(WriteFile(path, "# c\r\n*;*;00:02:00\r\nzed;3;*\r\nAnn;*;01:00:00\nbob:;\r\n"));
        CHangupConfig page;
        page.ReadFile(path);
        // A "*" in the file clears the box and leaves the number at its default of 1, so the box,
        // not the number, tells whether a limit applies.
        QCOMPARE(page.m_bAllLimitOn, 0);
        QCOMPARE(page.m_nAllLimit, 1);
        QCOMPARE(page.m_bAllTimeOn, 1);
        QCOMPARE(page.m_strAllTime, QString("00:02:00"));
        // Names, limits and times are parallel lists: one index means the same user in all three.
        // The sorted user list has its own order, so its indexes must not be used on them.
        QCOMPARE(page.m_csaNames, (QStringList{"zed", "Ann", "bob"}));
        QCOMPARE(page.m_csaLimits, (QStringList{"3", "*", ""}));
        QCOMPARE(page.m_csaTimes, (QStringList{"*", "01:00:00", ""}));
        QCOMPARE(page.m_csaUsers, (QStringList{"Ann", "bob", "zed"}));

        // Selecting shows the entry; "*" limits show their defaults with the box cleared.
        page.OnSelchangeUsers("Ann");
        QCOMPARE(page.m_strUsername, QString("Ann"));
        QCOMPARE(page.m_bUserLimitOn, 0);
        QCOMPARE(page.m_nUserLimit, 1);
        QCOMPARE(page.m_bUserTimeOn, 1);
        QCOMPARE(page.m_strUserTime, QString("01:00:00"));
        // Names are case-sensitive on the page: "ann" is a new user, the controls reset.
        page.m_strUsername = "ann";
        page.OnUpdateUsername();
        QCOMPARE(page.m_bUserTimeOn, 0);
        QCOMPARE(page.m_strUserTime, QString("00:08:00"));

        // An unreadable file leaves the page empty.
        CHangupConfig empty;
        // The file does not exist, so reading leaves the list empty and the all-users time at the
        // default the page starts with.
        empty.ReadFile(m_dir.filePath("none.cfg"));
        QVERIFY(empty.m_csaNames.isEmpty());
        QCOMPARE(empty.m_strAllTime, QString("00:08:00"));
    }

    // Add, remove and add again within one page session: the user keeps its limits and is
    // written once; a removed user is held but not written.
    void addRemoveAdd() {
        CHangupConfig page;
        CMessageRecorder shown(CMessageBox::IdOk);
        // The name is still empty, so the entry is refused with the first of the two messages
        // checked below.
        QCOMPARE(page.OnAdd(), 0);
        page.m_strUsername = "john";
        page.m_bUserLimitOn = 1;
        page.m_nUserLimit = 2;
        QCOMPARE(page.OnAdd(), 1);
        page.m_strUsername = "John"; // another user: case counts on the page
        page.m_bUserLimitOn = 0;
        page.m_bUserTimeOn = 1;
        page.m_strUserTime = "00:00:30";
        QCOMPARE(page.OnAdd(), 1);
        page.m_strUsername = "john";
        QCOMPARE(page.OnAdd(), 0);
        QCOMPARE(shown.messages, (QStringList{"You must input a username.",
                                              "This user already has an entry in the hangup.cfg "
                                              "file."}));

        // Removal takes the name out of the visible list but leaves its entry among the names,
        // limits and times. The file text leaves out entries whose name is no longer visible.
        page.OnRemove("john");
        QCOMPARE(page.m_csaUsers, QStringList{"John"});
        QCOMPARE(page.m_csaNames, (QStringList{"john", "John"}));
        QCOMPARE(page.FileText(), QByteArray("John;*;00:00:30\r\n"));

        // These values are set to be overruled: adding john again brings back the held entry, so 9
        // turns into 2 and the time box is cleared.
        page.m_nUserLimit = 9;
        page.m_bUserTimeOn = 1;
        QCOMPARE(page.OnAdd(), 1);
        QCOMPARE(page.m_nUserLimit, 2); // shown with the values it had
        QCOMPARE(page.m_bUserLimitOn, 1);
        QCOMPARE(page.m_bUserTimeOn, 0);
        QCOMPARE(page.m_csaUsers, (QStringList{"John", "john"}));
        // Lines follow the order in which entries were first added, not the sorted list, so john
        // comes back ahead of John.
        QCOMPARE(page.FileText(), QByteArray("john;2;*\r\nJohn;*;00:00:30\r\n"));
        QCOMPARE(shown.messages.size(), 2);
    }

    // The user's controls carry through to the named user's entry; a bad time is refused
    // with the stop icon and changes nothing.
    void controlsUpdateEntry() {
        CHangupConfig page;
        page.m_strUsername = "kim";
        QVERIFY(page.OnAdd());
        // With both boxes off a new entry gets "*", whatever number or time the controls hold.
        QCOMPARE(page.m_csaLimits, QStringList{"*"});
        page.m_bUserLimitOn = 1;
        page.m_nUserLimit = 4;
        page.OnEnablelimit();
        QCOMPARE(page.m_csaLimits, QStringList{"4"});
        // Zero is a real limit and is stored as "0", distinct from the "*" of a cleared box.
        page.m_nUserLimit = 0;
        page.OnKillfocusLoginlimit();
        QCOMPARE(page.m_csaLimits, QStringList{"0"});
        page.m_bUserTimeOn = 1;
        page.m_strUserTime = "01:02:03";
        page.OnEnabletime();
        QCOMPARE(page.m_csaTimes, QStringList{"01:02:03"});

        CMessageRecorder shown(CMessageBox::IdOk);
        // Seven characters fail the format check, so the entry keeps 01:02:03 until a valid time
        // is entered.
        page.m_strUserTime = "1:02:03";
        QCOMPARE(page.OnKillfocusTimelimit(), 0);
        QCOMPARE(page.m_csaTimes, QStringList{"01:02:03"});
        page.m_strUserTime = "00:10:00";
        QCOMPARE(page.OnKillfocusTimelimit(), 1);
        QCOMPARE(page.m_csaTimes, QStringList{"00:10:00"});
        // The fifth character is the letter O, not a zero. This handler checks the all-users time,
        // which has its own control.
        page.m_strAllTime = "00:1O:00";
        QCOMPARE(page.OnKillfocusTimelimit2(), 0);
        QCOMPARE(shown.messages, (QStringList{"Invalid Time Format.", "Invalid Time Format."}));
        QCOMPARE(shown.icons, (QList<int>{CMessageBox::Stop, CMessageBox::Stop}));

        page.m_bUserTimeOn = 0;
        page.OnEnabletime();
        QCOMPARE(page.m_csaTimes, QStringList{"*"});
    }

    // What the page writes, and that both readers take it back as it was.
    void writeAndReadBack_data() {
        QTest::addColumn<int>("limitOn");
        QTest::addColumn<int>("timeOn");
        QTest::addColumn<QByteArray>("text");
        // With both limits off the all-users line would read "*;*;*" and limit nothing, so it is
        // left out.
        QTest::newRow("both off: no all-users line") << 0 << 0 << QByteArray("amy;1;*\r\n");
        QTest::newRow("limit only") << 1 << 0 << QByteArray("*;0;*\r\namy;1;*\r\n");
        QTest::newRow("time only") << 0 << 1 << QByteArray("*;*;02:00:00\r\namy;1;*\r\n");
        QTest::newRow("both") << 1 << 1 << QByteArray("*;0;02:00:00\r\namy;1;*\r\n");
    }
    void writeAndReadBack() {
        QFETCH(int, limitOn);
        QFETCH(int, timeOn);
        const QString path = m_dir.filePath("Hangup.cfg");
        CHangupConfig page;
        page.m_bAllLimitOn = limitOn;
        // Zero differs from the default of 1, so reading it back proves that the number came from
        // the file.
        page.m_nAllLimit = 0;
        page.m_bAllTimeOn = timeOn;
        page.m_strAllTime = "02:00:00";
        page.m_strUsername = "amy";
        page.m_bUserLimitOn = 1;
        QVERIFY(page.OnAdd());
        QCOMPARE(page.WriteFile(path), 1);
        QTEST(ReadFile(path), "text");

        CHangupConfig again;
        again.ReadFile(path);
        QCOMPARE(again.m_bAllLimitOn, limitOn);
        QCOMPARE(again.m_bAllTimeOn, timeOn);
        // A limit that was off is written as "*" or not at all, so its number is not kept and a
        // fresh page shows the default.
        if (limitOn)
            QCOMPARE(again.m_nAllLimit, 0);
        if (timeOn)
            QCOMPARE(again.m_strAllTime, QString("02:00:00"));
        QCOMPARE(again.FileText(), ReadFile(path));

        QStringList rules;
        int allUsers = 0;
        QCOMPARE(CHangupConfig::ParseHangupCfg(path, &rules, &allUsers), 0);
        // The all-users line is written ahead of the users, so its index is 0 when it exists.
        // Without it the pass reports -1.
        QCOMPARE(allUsers, (limitOn || timeOn) ? 0 : -1);
        QCOMPARE(rules.last(), QString("amy;1;*"));
    }

    // Confirming the page retries the write until it works or the operator gives up.
    void okRetriesOrDiscards() {
        // The folder is deliberately not created, so opening the file for writing fails with a
        // predictable system reason.
        const QString folder = m_dir.filePath("later");
        const QString path = folder + "/Hangup.cfg";
        CHangupConfig page;
        page.m_bAllLimitOn = 1;
        {
            CMessageRecorder shown(CMessageBox::IdOk);
            // Answers are used in order: "No" makes the page try again and fail again, then "Yes"
            // discards the changes. That gives two messages and a result of 0.
            shown.answers = {CMessageBox::IdNo, CMessageBox::IdYes};
            QCOMPARE(page.OnOK(path), 0);
            QCOMPARE(shown.messages.size(), 2);
            // The file and the system's reason stand between the fixed sentences.
            QCOMPARE(shown.messages.first(),
                     QString("Unable to open the Hangup.cfg file.  The file may be in use.\n\n" +
                             path +
                             ": No such file or directory\n\n"
                             "Would you like to discard the changes and continue?\n\n"
                             "If you select no, Quorvia will attempt to write the file again."));
            QVERIFY(!QFile::exists(path));
        }
        {
            // The folder appears while the question is up: "No" writes the file.
            CMessageRecorder shown(CMessageBox::IdOk);
            shown.answers = {CMessageBox::IdNo};
            // The folder is made while the message is being shown, before the answer is acted on,
            // so the retry after "No" succeeds and one message is enough.
            shown.onShow = [&] { QDir().mkpath(folder); };
            QCOMPARE(page.OnOK(path), 1);
            QCOMPARE(shown.messages.size(), 1);
            QCOMPARE(ReadFile(path), QByteArray("*;1;*\r\n"));
        }
    }

    void filePathIsInProgramDirectory() {
        CTestSettings settings;
        QCOMPARE(QFileInfo(CHangupConfig::FilePath()).fileName(), QString("Hangup.cfg"));
        // The rules file is expected in the same directory as the settings file, so the two paths
        // are compared by folder.
        QCOMPARE(QFileInfo(CHangupConfig::FilePath()).absolutePath(),
                 QFileInfo(settings.path()).absolutePath());
    }

private:
    // Shared by all the tests and deleted with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Runs with a core application and no GUI, so the page logic tested here has to work without
// widgets.
QTEST_GUILESS_MAIN(TestHangupConfig)
#include "tst_hangupconfig.moc"
