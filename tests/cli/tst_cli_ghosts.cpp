// quorvia-cli ghosts against real peers: the testbed's accel-ppp agent (matched by accounting
// session id) and its simulated Cisco (matched by user and address) as the NASes, FreeRADIUS
// with its SQLite accounting table as the accounting server. One ghost is found among open
// records, a record inside the grace time is not one, live sessions without a record are
// unaccounted; --close ends the ghost's record through the server and a second check finds
// none; a unit that did not answer is not checked and nothing of it is closed; no accounting
// database, or one that cannot be read, is an error.
#include "CliRunner.h"
#include "RadiusServer.h"
#include "TestFiles.h"
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

QString unitLines(const QString& alias, const QString& host, const QString& community,
                  const QStringList& more = {}) {
    QString text = "Alias=" + alias + "\r\nHost=" + host + "\r\nCommunity=" + community +
                   "\r\nPortmaster=\r\n";
    for (const QString& line : more)
        text += line + "\r\n";
    return text;
}

// Lines of standard output that start with the kind given ("Ghost", "Unaccounted"), each
// without its start time (a ghost's fifth cell) so they compare whole.
QStringList linesOf(const QString& out, const QString& kind) {
    QStringList found;
    for (const QString& line : out.split('\n')) {
        QStringList cells = line.split('\t');
        if (cells.first() != kind)
            continue;
        if (kind == "Ghost" && cells.size() > 4)
            cells.removeAt(4);
        found << cells.mid(1).join('|');
    }
    return found;
}

} // namespace

class TestCliGhosts : public QObject {
    Q_OBJECT

    CTestbed m_tb;
    CSnmpdAgent m_agent;
    CRadiusServer m_radius;
    std::unique_ptr<CTestSettings> m_settings;
    QString m_downUnit; // a loopback port where nothing answers

    QStringList cli(const QStringList& args, const QString& settings = QString()) const {
        return QStringList{"--settings", settings.isEmpty() ? m_settings->path() : settings,
                           "--home", QFileInfo(m_settings->path()).path()} +
               args;
    }

    // Each test's sessions have ids of their own: FreeRADIUS takes a Start for a session it has
    // a record of as an update of that record, stop time and all.
    int m_round = 0;
    QString sid(const QString& user) const {
        return QStringLiteral("sid-%1-%2").arg(user).arg(m_round);
    }

    // A fresh round: every open record ended, then on bras (NAS-IP 10.1.0.1) alice and bob,
    // whom it shows, carol, gone an hour ago without a Stop, and dave, gone but only started
    // 30 s ago; on the Cisco (the address it is asked at) Lisa; on the unit that does not
    // answer (10.1.0.9), erin. The agent shows alice and bob, and frank without a record.
    bool seed(QString* error) {
        const QList<CAcctRecord> open = m_radius.openRecords(error);
        if (!open.isEmpty() && !m_radius.accountStop(open, "User-Request", error))
            return false;
        ++m_round;
        const QDateTime now = QDateTime::currentDateTime();
        const QDateTime hourAgo = now.addSecs(-3600);
        const auto session = [&](const QString& user, const QString& ip, const QString& port) {
            return QStringList{sid(user), port, user, ip,  "pppoe", "active", "3725",
                               "",        "",   "1",  "1", "1",     "1"};
        };
        if (!m_agent.writeSessions({session("alice", "10.0.0.5", "ppp0"),
                                    session("bob", "10.0.0.6", "ppp1"),
                                    session("frank", "10.0.0.10", "ppp2")})) {
            *error = "cannot write the agent's sessions";
            return false;
        }
        return m_radius.account(
            {{"alice", sid("alice"), "10.1.0.1", "10.0.0.5", "", hourAgo, {}, 0},
             {"bob", sid("bob"), "10.1.0.1", "10.0.0.6", "", hourAgo, {}, 0},
             {"carol", sid("carol"), "10.1.0.1", "10.0.0.7", "", hourAgo, {}, 0},
             {"dave", sid("dave"), "10.1.0.1", "10.0.0.8", "", now.addSecs(-30), {}, 0},
             {"Lisa", sid("lisa"), "127.0.0.1", "10.40.0.21", "", hourAgo, {}, 0},
             {"erin", sid("erin"), "10.1.0.9", "10.0.0.9", "", hourAgo, {}, 0}},
            error);
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_tb);
        VERIFY_STARTED(m_agent);
        VERIFY_STARTED(m_radius);
        // The next port after the network's last is nobody's.
        const QString last = m_tb.endpoint("unknown");
        m_downUnit = "127.0.0.1:" + QString::number(last.section(':', 1).toInt() + 50);
        const QString groups =
            "[ZivavUzoz]\r\n[Group]\r\nGroupname=Pop\r\n" +
            unitLines("bras", m_agent.endpoint(), "accel", {"Snmpversion=2c", "Nasip=10.1.0.1"}) +
            unitLines("cisco", m_tb.endpoint("cisco"), "cisco") + "[Group]\r\nGroupname=Down\r\n" +
            unitLines("down", m_downUnit, "public", {"Nasip=10.1.0.9"}) + "[EndZivavUzoz]\r\n";
        QVERIFY(WriteFile(ConfigFilePath(), groups.toUtf8()));
        QVERIFY(Store(Setting::AcctDatabase, m_radius.databasePath()));
        QVERIFY(Store(Setting::AcctServer, m_radius.accountingServer()));
        QVERIFY(Store(Setting::AcctSecret, CryptPass(m_radius.secret())));
        QVERIFY(Store(Setting::AcctTimeout, 1000));
        QVERIFY(Store(Setting::AutoHangupAdminLogFile,
                      QFileInfo(m_settings->path()).path() + "/AdminData.log"));
    }
    void init() {
        QString error;
        QVERIFY2(seed(&error), qPrintable(error));
    }
    void cleanupTestCase() {
        m_radius.stop();
        m_agent.stop();
        m_tb.stop();
    }

    // A group and a single unit (its NAS-IP given) find the same ghost; Lisa is matched by
    // user and address on the Cisco, whose other sessions have no record.
    void findsTheGhost_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("unaccounted"); // frank's session id left out
        QTest::newRow("group") << QStringList{"ghosts", "--group", "Pop"}
                               << QStringList{"bras|frank||010.000.000.010|ppp2",
                                              "cisco|MIKE|N/A|010.040.000.022|[0:0] + [0:1:5]",
                                              "cisco|nina|33|010.040.000.023|[2:3] + [0:2:7]",
                                              "cisco|Oscar|34|010.040.000.024|[1:24] + [1:0:9]"};
        QTest::newRow("single unit")
            << QStringList{"ghosts", m_agent.endpoint(), "accel",   "--snmp-version",
                           "2c",     "--nas-ip",         "10.1.0.1"}
            << QStringList{m_agent.endpoint() + "|frank||010.000.000.010|ppp2"};
    }
    void findsTheGhost() {
        QFETCH(QStringList, args);
        const CCliResult r = RunCli(cli(args));
        QVERIFY2(r.exitCode == 10, qPrintable(r.err));
        const QString unit = args.contains("--group") ? "bras" : m_agent.endpoint();
        QCOMPARE(linesOf(r.out, "Ghost"),
                 QStringList{unit + "|carol|" + sid("carol") + "|10.0.0.7"});
        QStringList unaccounted = linesOf(r.out, "Unaccounted");
        QVERIFY(!unaccounted.isEmpty());
        unaccounted.first().replace(sid("frank"), "");
        QTEST(unaccounted, "unaccounted");
        QVERIFY(r.err.contains("1 ghost sessions"));
        // Only found: the record is still open.
        QVERIFY(!m_radius.stopTime(sid("carol")).isValid());
    }

    // --close sends the ghost's Stop: the server ends the record, the administrator log says
    // so, and a second check finds no ghost. The record inside the grace time stays open.
    void closeEndsTheRecord() {
        const CCliResult r =
            RunCli(cli({"ghosts", "--group", "Pop", "--close", "--format", "json"}));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err + r.out));
        const QJsonArray ghosts =
            QJsonDocument::fromJson(r.out.toUtf8()).object().value("ghosts").toArray();
        QCOMPARE(ghosts.size(), 1);
        const QJsonObject ghost = ghosts.first().toObject();
        QCOMPARE(ghost.value("sessionId").toString(), sid("carol"));
        QCOMPARE(ghost.value("nasIp").toString(), QString("10.1.0.1"));
        QVERIFY(ghost.value("closed").toBool());
        QVERIFY(m_radius.stopTime(sid("carol")).isValid());
        QVERIFY(!m_radius.stopTime(sid("dave")).isValid());
        QVERIFY(!m_radius.stopTime(sid("alice")).isValid());
        const QByteArray log = ReadFile(QFileInfo(m_settings->path()).path() + "/AdminData.log");
        QVERIFY2(
            log.contains("Ghost session closed: [bras:carol] session " + sid("carol").toUtf8()),
            log.constData());

        const CCliResult again = RunCli(cli({"ghosts", "--group", "Pop", "--format", "csv"}));
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        const QStringList records = again.out.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(records.value(0),
                 QString("Kind,Unit,User,Session,Start,IP Address,NAS-IP,Port,Record,Result"));
        QCOMPARE(records.size(), 5); // the unaccounted sessions only
        QCOMPARE(records.value(1),
                 QString("unaccounted,bras,frank,%1,,010.000.000.010,,ppp2,,").arg(sid("frank")));
    }

    // A Stop the server does not answer (signed with another secret) closes nothing: the
    // failure is in the administrator log with its reason, and the command fails.
    void closeFailureIsLogged() {
        const QString settings = QFileInfo(m_settings->path()).path() + "/wrong-secret.ini";
        QFile::remove(settings);
        QVERIFY(QFile::copy(m_settings->path(), settings));
        {
            QSettings s(settings, QSettings::IniFormat);
            s.setValue("Accounting/Secret", CryptPass("not-the-secret"));
            s.setValue("Accounting/Retries", 0);
        }
        const CCliResult r = RunCli(cli({"ghosts", "--group", "Pop", "--close"}, settings));
        QVERIFY2(r.exitCode == 1, qPrintable(r.err));
        const QStringList ghosts = linesOf(r.out, "Ghost");
        QCOMPARE(ghosts.size(), 1);
        QVERIFY2(ghosts.first().contains("No reply from"), qPrintable(ghosts.first()));
        QVERIFY(!m_radius.stopTime(sid("carol")).isValid());
        const QByteArray log = ReadFile(QFileInfo(m_settings->path()).path() + "/AdminData.log");
        QVERIFY2(log.contains("Ghost session close error: [bras:carol] session " +
                              sid("carol").toUtf8() + ", record "),
                 log.constData());
    }

    // A unit that did not answer is named as not checked; its old record is no ghost and
    // nothing is sent for it.
    void unreachableUnitClosesNothing() {
        const int before = m_radius.received("Accounting-Request").size();
        const CCliResult r = RunCli(cli({"ghosts", "--group", "Down", "--close"}));
        QCOMPARE(r.exitCode, 3);
        QVERIFY2(r.err.contains("down (" + m_downUnit + "): not checked: it did not answer"),
                 qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(m_radius.received("Accounting-Request").size(), before);
        QVERIFY(!m_radius.stopTime(sid("erin")).isValid());
    }

    // The watcher checks every run when an accounting database is set: its metrics count
    // each checked unit's ghosts and unaccounted sessions, and its text export marks the
    // sessions without a record. A database that cannot be read counts nothing and says so.
    void watchCountsGhosts_data() {
        QTest::addColumn<bool>("readable");
        QTest::newRow("database read") << true;
        QTest::newRow("database unreadable") << false;
    }
    void watchCountsGhosts() {
        QFETCH(bool, readable);
        const QString dir = QFileInfo(m_settings->path()).path();
        const QString settings = dir + "/watch.ini", metrics = dir + "/watch.prom",
                      text = dir + "/watch.txt";
        QFile::remove(settings);
        QFile::remove(text);
        QVERIFY(QFile::copy(m_settings->path(), settings));
        {
            QSettings s(settings, QSettings::IniFormat);
            s.setValue("Refresh/CKText", 1);
            s.setValue("Refresh/TextFileName", text);
            if (!readable)
                s.setValue("Accounting/Database", dir + "/no-such.sqlite");
        }
        const CCliResult r = RunCli(
            cli({"watch", "--group", "Pop", "--count", "1", "--metrics", metrics}, settings));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QByteArray m = ReadFile(metrics);
        const QByteArray bras = "{group=\"Pop\",unit=\"bras\",host=\"" +
                                m_agent.endpoint().toUtf8() + "\"}",
                         cisco = "{group=\"Pop\",unit=\"cisco\",host=\"" +
                                 m_tb.endpoint("cisco").toUtf8() + "\"}";
        const QByteArray exported = ReadFile(text);
        if (readable) {
            QVERIFY(m.contains("quorvia_accounting_check_success{group=\"Pop\"} 1\n"));
            QVERIFY2(m.contains("quorvia_ghost_sessions" + bras + " 1\n"), m.constData());
            QVERIFY(m.contains("quorvia_ghost_sessions" + cisco + " 0\n"));
            QVERIFY(m.contains("quorvia_unaccounted_sessions" + bras + " 1\n"));
            QVERIFY(m.contains("quorvia_unaccounted_sessions" + cisco + " 3\n"));
            QVERIFY2(exported.contains(";Marks;\r\n") && exported.contains("frank;") &&
                         exported.count(";unaccounted;\r\n") == 4,
                     exported.constData());
        } else {
            QVERIFY(m.contains("quorvia_accounting_check_success{group=\"Pop\"} 0\n"));
            QVERIFY(!m.contains("quorvia_ghost_sessions{"));
            QVERIFY(r.err.contains("Cannot read the accounting database"));
            QVERIFY(!exported.contains("Marks"));
        }
    }

    // A single unit's NAS-IP that is no IPv4 address is a usage error: the unit would go
    // unchecked and the command end as if it had found no ghosts.
    void nasIpThatIsNoAddress() {
        const CCliResult r = RunCli(cli(
            {"ghosts", m_agent.endpoint(), "accel", "--snmp-version", "2c", "--nas-ip", "bras1"}));
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.err, QString("quorvia-cli ghosts: --nas-ip bras1 is no IPv4 address\n"));
        QVERIFY(r.out.isEmpty());
    }

    // Without an accounting database, or with one that cannot be read, the command says so
    // and fails; it never reports "no ghosts".
    void noAccountingDatabase_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("said");
        QTest::newRow("none set") << ""
                                  << "no accounting database is set";
        QTest::newRow("missing file")
            << "/nonexistent/radacct.sqlite"
            << "Cannot read the accounting database /nonexistent/radacct.sqlite: no such file";
    }
    void noAccountingDatabase() {
        QFETCH(QString, database);
        QFETCH(QString, said);
        const QString settings = QFileInfo(m_settings->path()).path() + "/other.ini";
        QFile::remove(settings);
        QVERIFY(QFile::copy(m_settings->path(), settings));
        {
            QSettings s(settings, QSettings::IniFormat);
            s.setValue("Accounting/Database", database);
        }
        const CCliResult r = RunCli(cli({"ghosts", "--group", "Pop"}, settings));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliGhosts)
#include "tst_cli_ghosts.moc"
