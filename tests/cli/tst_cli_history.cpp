// quorvia-cli who and history over a session history that real group --history and view
// --history runs wrote (the testbed's accel-ppp agent, its sessions changed between runs), and
// users who reconnect again and again: named after the run that makes them so and not before,
// counted in the watcher's metrics, mailed to the administrator once a day.
#include "CliRunner.h"
#include "MailServer.h"
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList session(const QString& sid, const QString& user, const QString& ip) {
    return {sid, "ppp0", user, ip, "pppoe", "active", "60", "", "", "1000", "1", "42", "1"};
}

// The time a look-up asks for: halfway between two moments, to the millisecond.
QString between(const QDateTime& a, const QDateTime& b) {
    return a.addMSecs(a.msecsTo(b) / 2).toString(Qt::ISODateWithMs);
}

} // namespace

class TestCliHistory : public QObject {
    Q_OBJECT

    CSnmpdAgent m_agent;
    std::unique_ptr<CTestSettings> m_settings;
    // Around each of the three group runs: just before it started and just after it ended.
    QDateTime m_before[3], m_after[3];

    QStringList cli(const QStringList& args) const {
        return QStringList{"--settings", CAppPaths::settingsFile(), "--home", CurrentPath()} + args;
    }

    // The accel unit as the one unit of the group "Accel".
    void writeGroup() {
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("[ZivavUzoz]\r\n[Group]\r\nGroupname=Accel\r\nAlias=accel\r\nHost=" +
                 m_agent.endpoint() + "\r\nCommunity=accel\r\nPortmaster=\r\nSnmpversion=2c\r\n" +
                 "[EndZivavUzoz]\r\n")
                    .toUtf8());
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_agent);
        writeGroup();
        // alice has 10.0.0.5 for two runs, then bob has it.
        const QList<QList<QStringList>> runs = {{session("a000000000000001", "alice", "10.0.0.5")},
                                                {session("a000000000000001", "alice", "10.0.0.5")},
                                                {session("b000000000000002", "bob", "10.0.0.5")}};
        for (int i = 0; i < 3; ++i) {
            QVERIFY(m_agent.writeSessions(runs.at(i)));
            m_before[i] = QDateTime::currentDateTime();
            const CCliResult r = RunCli(cli({"group", "Accel", "--history"}));
            m_after[i] = QDateTime::currentDateTime();
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY2(r.out.contains(runs.at(i).first().at(2)), qPrintable(r.out));
        }
    }
    void cleanupTestCase() { m_agent.stop(); }

    void who_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QStringList>("out");    // each in standard output
        QTest::addColumn<QStringList>("notOut"); // none in standard output
        QTest::addColumn<QString>("err");        // in standard error
        // Between two polls that both saw alice with the address: certainly alice.
        QTest::newRow("found") << QStringList{"who", "10.0.0.5", "--at",
                                              between(m_after[0], m_before[1])}
                               << 0
                               << QStringList{"accel\talice\t10.0.0.5\tppp0\ta000000000000001",
                                              "\tcertain"}
                               << QStringList{"bob", "uncertain"} << "";
        // Between the poll that saw alice and the one that saw bob: no guess, both listed.
        QTest::newRow("uncertain")
            << QStringList{"who", "10.0.0.5", "--at", between(m_after[1], m_before[2])} << 0
            << QStringList{"uncertain: between polls at ", "\talice\t", "\tbob\t"}
            << QStringList{"\tcertain"} << "";
        // After the last poll that saw bob: bob until further notice is not claimed either.
        QTest::newRow("now, bob") << QStringList{"who", "10.0.0.5", "--at",
                                                 m_after[2].toString(Qt::ISODateWithMs)}
                                  << 0 << QStringList{"\tbob\t"} << QStringList{"\talice\t"} << "";
        QTest::newRow("csv uncertain")
            << QStringList{"who", "10.0.0.5", "--format",
                           "csv", "--at",     between(m_after[1], m_before[2])}
            << 0
            << QStringList{"unit,user,ip,port,session,first_seen,last_seen,answer\n", ",alice,",
                           ",bob,", ",uncertain: seen at "}
            << QStringList{} << "uncertain: between polls at ";
        QTest::newRow("nobody had it") << QStringList{"who", "10.0.0.99"} << 11 << QStringList{}
                                       << QStringList{"alice", "bob"} << "Nobody had 10.0.0.99";
        // As lists show it: parts padded with zeros are decimal, 8 and 9 included.
        QTest::newRow("padded address")
            << QStringList{"who", "010.000.000.099"} << 11 << QStringList{}
            << QStringList{"alice", "bob"} << "Nobody had 010.000.000.099";
        // Only ISO 8601 is taken; anything else is a usage error, before the history is read.
        for (const QString& bad : {"yesterday", "16.12.2026 14:05", "2026-13-01T10:00",
                                   "2026-12-16T25:00", "2026-12-16T14:05+1"})
            QTest::newRow(qPrintable("bad time " + bad))
                << QStringList{"who", "10.0.0.5", "--at", bad} << 2 << QStringList{}
                << QStringList{"alice"} << "--at takes a time as 2026-12-16T14:05";
        QTest::newRow("not an address") << QStringList{"who", "alice"} << 2 << QStringList{}
                                        << QStringList{} << "'alice' is not an IP address";
        QTest::newRow("history") << QStringList{"history", "alice", "--since", "2000-01-01"} << 0
                                 << QStringList{"Unit\tUser\tIP Address\tPort\tSession\tFirst "
                                                "Seen\tLast Seen\n",
                                                "accel\talice\t10.0.0.5\tppp0\ta000000000000001"}
                                 << QStringList{"bob"} << "";
        QTest::newRow("history since later")
            << QStringList{"history", "alice", "--since",
                           m_after[2].addSecs(3600).toString(Qt::ISODate)}
            << 11 << QStringList{} << QStringList{"alice"} << "No session of alice";
        QTest::newRow("history of nobody") << QStringList{"history", "carol"} << 11 << QStringList{}
                                           << QStringList{} << "No session";
        QTest::newRow("history bad time") << QStringList{"history", "alice", "--since", "now"} << 2
                                          << QStringList{} << QStringList{} << "--since";
    }
    void who() {
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        const CCliResult r = RunCli(cli(args));
        QVERIFY2(r.exitCode == exit, qPrintable(r.out + r.err));
        QFETCH(QStringList, out);
        QFETCH(QStringList, notOut);
        QFETCH(QString, err);
        for (const QString& text : out)
            QVERIFY2(r.out.contains(text), qPrintable(text + " not in:\n" + r.out));
        for (const QString& text : notOut)
            QVERIFY2(!r.out.contains(text), qPrintable(text + " in:\n" + r.out));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
    }

    void whoJson() {
        // Both polls of the uncertain answer, each with what it saw.
        const CCliResult r = RunCli(
            cli({"who", "10.0.0.5", "--format", "json", "--at", between(m_after[1], m_before[2])}));
        QCOMPARE(r.exitCode, 0);
        const QJsonArray answers = QJsonDocument::fromJson(r.out.toUtf8())["answers"].toArray();
        QCOMPARE(answers.size(), 1);
        const QJsonObject a = answers.at(0).toObject();
        QCOMPARE(a["unit"].toString(), QString("accel"));
        QCOMPARE(a["certain"].toBool(), false);
        QCOMPARE(a["before"]["sessions"][0]["user"].toString(), QString("alice"));
        QCOMPARE(a["after"]["sessions"][0]["user"].toString(), QString("bob"));
        QVERIFY(a["before"]["polled_at"].toString() <= a["after"]["polled_at"].toString());
    }

    void flappingUser() {
        // A history of its own: alice reconnects (a new session id) at every run; more than two
        // sessions within the hour make her a user who reconnects again and again.
        CTestSettings settings;
        CMailServer mail;
        QVERIFY(mail.port() > 0);
        Store(Setting::MailSMTP, mail.address());
        Store(Setting::MailDomain, QStringLiteral("example.net"));
        Store(Setting::MailAdmin, QStringLiteral("noc@example.net"));
        Store(Setting::MailReplyTo, QStringLiteral("noc@example.net"));
        Store(Setting::HistFlapSessions, 2);
        Store(Setting::HistFlapMinutes, 60);
        const QString said = "Reconnects again and again: alice (more than 2 sessions within 60 "
                             "minutes)";
        for (int run = 1; run <= 4; ++run) {
            QVERIFY(m_agent.writeSessions(
                {session(QStringLiteral("c00000000000000%1").arg(run), "alice", "10.0.0.7")}));
            const CCliResult r = RunCli(
                cli({"view", m_agent.endpoint(), "accel", "--snmp-version", "2c", "--history"}));
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QCOMPARE(r.err.contains(said), run >= 3);
            if (run == 3)
                QCOMPARE(mail.messages(1).size(), 1);
        }
        // The fourth run named her again (a new process), but she was mailed about today.
        const QList<QByteArray> messages = mail.messages(1);
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().contains("\r\nSubject:Quorvia: alice reconnects again and again"));
        QVERIFY(messages.first().contains("\r\nTo: <noc@example.net>"));
        QVERIFY(messages.first().contains("alice started more than 2 sessions within 60 minutes"));

        // The watcher counts her in its metrics.
        QTemporaryDir dir;
        const QString metrics = dir.filePath("quorvia.prom");
        const CCliResult w = RunCli(cli({"watch", m_agent.endpoint(), "accel", "--snmp-version",
                                         "2c", "--count", "1", "--metrics", metrics}));
        QVERIFY2(w.exitCode == 0, qPrintable(w.err));
        QFile f(metrics);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(f.readAll().contains("\nquorvia_flapping_users{group=\"\"} 1\n"),
                 qPrintable(metrics));
        QCOMPARE(mail.messages(1).size(), 1);
    }

    void historyCannotBeWritten() {
        // A history that cannot be opened fails the run that asked for it (1) and is told once
        // per kind of failure, not once per run.
        CTestSettings settings;
        Store(Setting::HistDatabase, settings.path() + "/no such folder/History.db");
        QVERIFY(m_agent.writeSessions({session("e000000000000001", "carol", "10.0.0.8")}));
        const QStringList unit = {m_agent.endpoint(), "accel", "--snmp-version", "2c"};
        const CCliResult view = RunCli(cli(QStringList{"view"} + unit + QStringList{"--history"}));
        QCOMPARE(view.exitCode, 1);
        QVERIFY2(view.out.contains("carol"), qPrintable(view.out));
        QCOMPARE(view.err.count("cannot record the session history: "), 1);
        const CCliResult watch =
            RunCli(cli(QStringList{"watch"} + unit + QStringList{"--count", "2", "--every", "1"}));
        QCOMPARE(watch.err.count(" run "), 2);
        QCOMPARE(watch.err.count("cannot record the session history: "), 1);
    }
};

QTEST_GUILESS_MAIN(TestCliHistory)
#include "tst_cli_history.moc"
