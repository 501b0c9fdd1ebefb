// The session history over runs of a real unit (the testbed's snmpd serving accel-ppp's session
// table): who had an address at a time, certain or uncertain, one record per session, a poll
// that did not read the unit closing nothing, pruning, and users reconnecting again and again
// as the writer reports them; each against SQLite and a throwaway PostgreSQL cluster.
#include "PgCluster.h"
#include "Testbed.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "run/PollSnapshot.h"
#include "run/RunController.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {

// The first poll of the history; the runs follow a minute apart.
const QDateTime T0(QDate(2026, 11, 2), QTime(8, 0), Qt::UTC);

QDateTime minute(double m) {
    return T0.addMSecs(qint64(m * 60000));
}

// Minutes after T0, as the table's texts give times.
QString minutesOf(const QDateTime& t) {
    return QString::number(double(T0.msecsTo(t)) / 60000.0);
}

// A session of the agent's table: sid, interface, user, address.
QStringList accel(const QString& sid, const QString& ifname, const QString& user,
                  const QString& ip) {
    return {sid, ifname, user, ip, "pppoe", "active", "60", "", "", "0", "0", "0", "0"};
}

// One unit "nas" in group "G", asked at `host`.
void writeGroup(const QString& host) {
    const QByteArray text =
        "[ZivavUzoz]\r\n[Group]\r\nGroupname=G\r\nAlias=nas\r\nHost=" + host.toUtf8() +
        "\r\nCommunity=accel\r\nPortmaster=\r\nSnmpversion=2c\r\n"
        "[EndZivavUzoz]\r\n";
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// "user@minutes" of each session a sighting lists, or "-@minutes" for a poll that did not list
// the address, or "none" when there is no such poll.
QString describe(const CHistorySighting& s) {
    if (!s.isPoll())
        return QStringLiteral("none");
    QStringList users;
    for (const CHistorySession& session : s.sessions)
        users << session.user;
    return (users.isEmpty() ? QStringLiteral("-") : users.join('+')) + '@' + minutesOf(s.polledAt);
}

// "certain alice 0-3" or "uncertain alice@3 bob@4", unit by unit.
QStringList describe(const QList<CWhoAnswer>& answers) {
    QStringList lines;
    for (const CWhoAnswer& a : answers) {
        if (a.certain)
            lines << QStringLiteral("certain %1 %2-%3")
                         .arg(a.session.user, minutesOf(a.session.firstSeen),
                              minutesOf(a.session.lastSeen));
        else
            lines << QStringLiteral("uncertain %1 %2").arg(describe(a.before), describe(a.after));
    }
    return lines;
}

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT

    std::unique_ptr<CTestSettings> m_settings;
    CSnmpdAgent m_agent;
    CPgCluster m_pg;
    QTemporaryDir m_files;
    // What each run saw, a minute apart (the third run could not reach the unit).
    QList<CPollSnapshot> m_runs;
    int m_databases = 0;

    // A store of its own on the driver: a new SQLite file, or a new PostgreSQL database.
    CHistoryConfig freshConfig(const QString& driver) {
        CHistoryConfig c;
        c.driver = driver;
        const QString name = QStringLiteral("history%1").arg(++m_databases);
        if (driver == QLatin1String("QSQLITE")) {
            c.database = m_files.filePath(name + ".db");
        } else {
            QString why;
            if (!m_pg.createDatabase(name, &why))
                qWarning("%s", qPrintable(why));
            c.database = name;
            c.host = m_pg.host();
            c.port = m_pg.port();
            c.user = m_pg.user();
            c.password = m_pg.password();
        }
        c.flapSessions = 3;
        c.flapMinutes = 60;
        return c;
    }

    // A store holding every run of the suite.
    bool replay(CHistoryStore& store, const QList<CPollSnapshot>& runs) {
        QString why;
        if (!store.open(&why)) {
            qWarning("%s", qPrintable(why));
            return false;
        }
        for (const CPollSnapshot& run : runs) {
            if (!store.record(run, &why)) {
                qWarning("%s", qPrintable(why));
                return false;
            }
        }
        return true;
    }

    static void drivers() {
        QTest::addColumn<QString>("driver");
        QTest::newRow("sqlite") << "QSQLITE";
        QTest::newRow("postgresql") << "QPSQL";
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>(300, 1);
        VERIFY_STARTED(m_agent);
        VERIFY_STARTED(m_pg);
        QVERIFY(m_files.isValid());

        // The unit's table run by run. alice keeps 10.0.0.5 until the address passes to bob
        // from one run to the next; carol leaves while the unit cannot be reached; dave comes
        // last; erin reconnects with a new session at every run the unit answers.
        const QList<QList<QStringList>> tables = {
            {accel("A1", "ppp0", "alice", "10.0.0.5"), accel("C1", "ppp1", "carol", "10.0.0.9"),
             accel("E1", "ppp2", "erin", "10.0.1.1")},
            {accel("A1", "ppp0", "alice", "10.0.0.5"), accel("C1", "ppp1", "carol", "10.0.0.9"),
             accel("E2", "ppp2", "erin", "10.0.1.2")},
            {}, // not reached
            {accel("A1", "ppp0", "alice", "10.0.0.5"), accel("E3", "ppp2", "erin", "10.0.1.3")},
            {accel("B1", "ppp3", "bob", "10.0.0.5"), accel("E4", "ppp2", "erin", "10.0.1.4")},
            {accel("B1", "ppp3", "bob", "10.0.0.5"), accel("E4", "ppp2", "erin", "10.0.1.4")},
            {accel("B1", "ppp3", "bob", "10.0.0.5"), accel("D1", "ppp4", "dave", "10.0.0.7"),
             accel("E4", "ppp2", "erin", "10.0.1.4")},
        };
        CHostParams hp;
        hp.set({"", "", "", "G", "300", "1"});
        for (int i = 0; i < tables.size(); ++i) {
            const bool reachable = i != 2;
            writeGroup(reachable ? m_agent.endpoint() : QStringLiteral("127.0.0.1:9"));
            if (reachable)
                QVERIFY(m_agent.writeSessions(tables[i]));
            CQuorviaDoc doc;
            doc.m_bMulti = 1;
            doc.m_strGroupName = "G";
            CRunController run(&hp, &doc);
            QSignalSpy finished(&run, &CRunController::finished);
            QVERIFY(run.start(RunKind::Group));
            QVERIFY(finished.wait(30000));
            const CRunOutcome outcome = finished.at(0).at(0).value<CRunOutcome>();
            const CPollSnapshot snap = CPollSnapshot::Take(doc, outcome, minute(i));
            QCOMPARE(snap.units.size(), 1);
            QCOMPARE(snap.units[0].complete, reachable);
            QCOMPARE(snap.units[0].sessions.size(), tables[i].size());
            m_runs << snap;
        }
    }
    void cleanupTestCase() {
        m_agent.stop();
        m_pg.stop();
    }

    void who_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<double>("at"); // minutes after the first run
        QTest::addColumn<QStringList>("answers");
        for (const QString& driver : QStringList{"QSQLITE", "QPSQL"}) {
            const QString d = driver == "QSQLITE" ? "sqlite" : "postgresql";
            auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(d + ": " + name)) << driver;
            };
            row("inside a session") << "10.0.0.5" << 0.5 << QStringList{"certain alice 0-3"};
            row("at a poll that saw it") << "10.0.0.5" << 3.0 << QStringList{"certain alice 0-3"};
            // The unit could not be reached at minute 2: alice's session went on through it.
            row("across a poll that did not reach the unit")
                << "10.0.0.5" << 2.5 << QStringList{"certain alice 0-3"};
            row("between polls that disagree")
                << "10.0.0.5" << 3.5 << QStringList{"uncertain alice@3 bob@4"};
            row("after the address passed to another user")
                << "10.0.0.5" << 4.5 << QStringList{"certain bob 4-6"};
            // carol was last seen at minute 1; only the complete poll at 3 missed her.
            row("gone while the unit was not reached")
                << "10.0.0.9" << 2.5 << QStringList{"uncertain carol@1 -@3"};
            row("after a complete poll missed it") << "10.0.0.9" << 3.5 << QStringList{};
            row("before its first sighting")
                << "10.0.0.7" << 5.5 << QStringList{"uncertain -@5 dave@6"};
            row("before the first poll")
                << "10.0.0.5" << -1.0 << QStringList{"uncertain none alice@0"};
            row("after the last poll") << "10.0.0.7" << 7.0 << QStringList{"uncertain dave@6 none"};
            row("an address never seen") << "10.9.9.9" << 1.0 << QStringList{};
        }
    }
    void who() {
        QFETCH(QString, driver);
        QFETCH(QString, ip);
        QFETCH(double, at);
        QFETCH(QStringList, answers);
        CHistoryStore store(freshConfig(driver));
        QVERIFY(replay(store, m_runs));
        QString why;
        const QList<CWhoAnswer> found = store.who(ip, minute(at), &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        for (const CWhoAnswer& a : found)
            QCOMPARE(a.unit, QStringLiteral("nas"));
        QCOMPARE(describe(found), answers);
    }

    // One record per session from its first to its last sighting, open until a complete poll
    // misses it; a poll record per run with what the unit listed. Also with two writers taking
    // turns on the same database (two windows on one group), each finding what the other wrote.
    void records_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<int>("writers");
        QTest::newRow("sqlite") << "QSQLITE" << 1;
        QTest::newRow("postgresql") << "QPSQL" << 1;
        QTest::newRow("sqlite, two writers") << "QSQLITE" << 2;
        QTest::newRow("postgresql, two writers") << "QPSQL" << 2;
    }
    void records() {
        QFETCH(QString, driver);
        QFETCH(int, writers);
        const CHistoryConfig config = freshConfig(driver);
        CHistoryStore store(config), other(config);
        QVERIFY(store.open() && other.open());
        for (int i = 0; i < m_runs.size(); ++i) {
            QString why;
            CHistoryStore& writer = writers == 2 && i % 2 ? other : store;
            QVERIFY2(writer.record(m_runs[i], &why), qPrintable(why));
        }
        auto sessionsOf = [&](const QString& user) {
            QStringList lines;
            for (const CHistorySession& s : store.history(user, minute(-10)))
                lines << QStringLiteral("%1 %2 %3 %4-%5 %6")
                             .arg(s.session, s.port, s.ip, minutesOf(s.firstSeen),
                                  minutesOf(s.lastSeen), s.open ? "open" : "closed");
            return lines;
        };
        QCOMPARE(sessionsOf("alice"), QStringList{"A1 ppp0 10.0.0.5 0-3 closed"});
        QCOMPARE(sessionsOf("carol"), QStringList{"C1 ppp1 10.0.0.9 0-1 closed"});
        QCOMPARE(sessionsOf("bob"), QStringList{"B1 ppp3 10.0.0.5 4-6 open"});
        QCOMPARE(sessionsOf("erin"),
                 (QStringList{"E1 ppp2 10.0.1.1 0-0 closed", "E2 ppp2 10.0.1.2 1-1 closed",
                              "E3 ppp2 10.0.1.3 3-3 closed", "E4 ppp2 10.0.1.4 4-6 open"}));
        // Sessions that ended before `since` are left out.
        QCOMPARE(store.history("erin", minute(3.5)).size(), 1);

        const auto counts = store.sessionCounts({}, minute(0), minute(6));
        QCOMPARE(counts.keys(), QStringList{"nas"});
        QStringList points;
        for (const CHistoryPoint& p : counts["nas"])
            points << QStringLiteral("%1:%2%3")
                          .arg(minutesOf(p.polledAt))
                          .arg(p.sessions)
                          .arg(p.complete ? "" : "?");
        QCOMPARE(points, (QStringList{"0:3", "1:3", "2:0?", "3:2", "4:2", "5:2", "6:3"}));
        QCOMPARE(store.sessionCounts({"nas", "other"}, minute(4), minute(5))["nas"].size(), 2);
    }

    // A group's line: the units' counts and ports added per poll time, complete only when every
    // unit's poll was.
    void groupSums() {
        auto point = [](double at, int sessions, bool complete, int ports) {
            CHistoryPoint p;
            p.polledAt = minute(at);
            p.sessions = sessions;
            p.complete = complete;
            p.ports = ports;
            return p;
        };
        const QList<CHistoryPoint> sum =
            CHistoryStore::SumPerPoll({{"a", {point(0, 3, true, 8), point(1, 2, true, 8)}},
                                       {"b", {point(0, 4, false, 16), point(2, 1, true, 16)}}});
        QStringList points;
        for (const CHistoryPoint& p : sum)
            points << QStringLiteral("%1:%2/%3%4")
                          .arg(minutesOf(p.polledAt))
                          .arg(p.sessions)
                          .arg(p.ports)
                          .arg(p.complete ? "" : "?");
        QCOMPARE(points, (QStringList{"0:7/24?", "1:2/8", "2:1/16"}));
    }

    // Records and polls older than the retention go; a session still seen stays.
    void pruning_data() { drivers(); }
    void pruning() {
        QFETCH(QString, driver);
        CHistoryConfig config = freshConfig(driver);
        config.retentionDays = 1;
        CHistoryStore store(config);
        QVERIFY(replay(store, m_runs));
        CPollSnapshot later = m_runs.last();
        later.polledAt = minute(6).addDays(1).addSecs(300);
        QVERIFY(store.record(later));
        QVERIFY(store.history("alice", minute(-10)).isEmpty());
        QCOMPARE(store.history("bob", minute(-10)).size(), 1);
        QCOMPARE(store.history("bob", minute(-10))[0].firstSeen, minute(4));
        // Only the last poll is younger than a day.
        QCOMPARE(store.sessionCounts({"nas"}, minute(0), later.polledAt)["nas"].size(), 1);
    }

    // The writer reports erin once her fourth session in the hour starts, not before and not
    // again; and writes what is queued when it goes.
    void flapping_data() { drivers(); }
    void flapping() {
        QFETCH(QString, driver);
        const CHistoryConfig config = freshConfig(driver);
        {
            CHistoryWriter writer(config);
            QSignalSpy recorded(&writer, &CHistoryWriter::recorded);
            QSignalSpy failed(&writer, &CHistoryWriter::failed);
            for (const CPollSnapshot& run : std::as_const(m_runs))
                writer.submit(run);
            QVERIFY(QTest::qWaitFor([&] { return recorded.size() == m_runs.size(); }, 30000));
            QCOMPARE(failed.size(), 0);
            QStringList perRun;
            for (const QList<QVariant>& args : std::as_const(recorded))
                perRun << args.at(0).toStringList().join(',');
            QCOMPARE(perRun, (QStringList{"", "", "", "", "erin", "", ""}));
            // Queued and not yet written when the writer goes: written all the same.
            for (int i = 1; i <= 20; ++i) {
                CPollSnapshot run = m_runs.last();
                run.polledAt = minute(6 + i);
                writer.submit(run);
            }
        }
        CHistoryStore store(config);
        QCOMPARE(store.sessionCounts({"nas"}, {}, {})["nas"].size(), m_runs.size() + 20);
        QCOMPARE(store.flapping(minute(4), 3, 60), QStringList{"erin"});
        QCOMPARE(store.flapping(minute(3), 3, 60), QStringList{});
        QCOMPARE(store.flapping(minute(4), 3, 2), QStringList{}); // starts at 3 and 4 only
    }

    // A make that numbers a session by its table row gives the number again to a user who
    // calls back at once; with another address that is another session, kept apart.
    void sessionNumberComesBack_data() { drivers(); }
    void sessionNumberComesBack() {
        QFETCH(QString, driver);
        const auto run = [](double at, const QString& ip) {
            CPollSnapshot snap;
            snap.polledAt = minute(at);
            CUnitSnapshot unit;
            unit.alias = "vn";
            unit.host = "127.0.0.1";
            unit.reached = unit.complete = true;
            unit.sessions.append({"frank", ip, "[1:2]", "3", "PPP"});
            snap.units.append(unit);
            return snap;
        };
        CHistoryStore store(freshConfig(driver));
        QVERIFY(replay(store, {run(0, "10.0.3.1"), run(1, "10.0.3.2"), run(2, "10.0.3.2")}));
        QCOMPARE(describe(store.who("10.0.3.2", minute(1.5))), QStringList{"certain frank 1-2"});
        QCOMPARE(describe(store.who("10.0.3.1", minute(1.5))), QStringList{});
        QCOMPARE(store.history("frank", minute(-10)).size(), 2);
    }

    // A database the writer cannot open is reported, run by run.
    void writerFails() {
        CHistoryConfig config;
        config.database = "/dev/null/History.db";
        CHistoryWriter writer(config);
        QSignalSpy failed(&writer, &CHistoryWriter::failed);
        writer.submit(m_runs.first());
        QVERIFY(failed.wait(10000));
        QVERIFY2(failed.at(0).at(0).toString().contains("/dev/null/History.db"),
                 qPrintable(failed.at(0).at(0).toString()));
    }

    // The settings give the store its database (a relative file in the program directory,
    // the password unscrambled); a database of a later schema is refused.
    void settingsAndSchema() {
        QVERIFY(Store(Setting::HistDatabase, QStringLiteral("hist/Sessions.db")));
        QVERIFY(Store(Setting::HistPassword, CryptPass("s3cret")));
        QVERIFY(Store(Setting::HistFlapSessions, 7));
        const CHistoryConfig c = CHistoryStore::FromSettings();
        QCOMPARE(c.driver, QStringLiteral("QSQLITE"));
        QCOMPARE(c.password, QStringLiteral("s3cret"));
        QCOMPARE(c.flapSessions, 7);
        QCOMPARE(c.flapMinutes, 60);
        CHistoryStore store(c);
        QCOMPARE(store.location(), QDir(CurrentPath()).filePath("hist/Sessions.db"));
        QVERIFY(store.open());
        QVERIFY(QFile::exists(store.location()));
        store.close();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "later");
            db.setDatabaseName(store.location());
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("UPDATE meta SET value = '99' WHERE name = 'schema'"));
        }
        QSqlDatabase::removeDatabase("later");
        QString why;
        QVERIFY(!store.open(&why));
        QVERIFY2(why.contains("later version"), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "tst_historystore.moc"
