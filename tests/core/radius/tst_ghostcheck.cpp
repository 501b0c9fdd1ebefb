// The ghost check: open accounting records compared with what each unit showed (by session id
// on accel-ppp, else by user and address, else by user and port), the grace time, units that
// are not checked, and the accounting source over a radacct table in a SQLite file and in a
// throwaway PostgreSQL cluster: open records of the NAS addresses asked only, values bound,
// a database that cannot be read named and never taken for "no ghosts".
#include "PgCluster.h"
#include "TestFiles.h"
#include "Testbed.h"

#include "radius/AccountingSource.h"
#include "radius/GhostCheck.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

Q_DECLARE_METATYPE(CUnitSnapshot)

namespace {

const QDateTime kPolled = QDateTime::fromSecsSinceEpoch(1'800'000'000);

// A unit as a run saw it; sessions as "user|ip|port|session".
CUnitSnapshot unit(const QString& alias, const QString& address, UnitMake make,
                   const QStringList& sessions, bool complete = true, bool reached = true) {
    CUnitSnapshot u;
    u.alias = alias;
    u.host = address;
    u.address = address;
    u.make = make;
    u.reached = reached;
    u.complete = complete;
    for (const QString& s : sessions) {
        const QStringList c = s.split('|');
        u.sessions.append({c.value(0), c.value(1), c.value(2), c.value(3), QString()});
    }
    return u;
}

// An open record: "id|user|nas|sessionid|framedip|port|minutes before the poll".
CAccountingRecord record(const QString& text) {
    const QStringList c = text.split('|');
    CAccountingRecord r;
    r.id = c.value(0).toLongLong();
    r.user = c.value(1);
    r.nasIp = c.value(2);
    r.sessionId = c.value(3);
    r.framedIp = c.value(4);
    r.nasPortId = c.value(5);
    r.start = kPolled.addSecs(-60 * c.value(6).toLongLong());
    return r;
}

// FreeRADIUS's radacct table (the columns of its schema the check reads, and the stop time, with
// the types of its SQLite or PostgreSQL schema), with records
// "id|user|nas|sessionid|framedip|port|start (Unix s)|stop (Unix s or empty)", the times stored
// as FreeRADIUS stores them (Unix seconds in SQLite, timestamps in PostgreSQL).
bool makeRadacct(const CAccountingConfig& c, const QStringList& rows, QString* error) {
    const QString name = "make-radacct";
    const bool pg = c.driver == "QPSQL";
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(c.driver, name);
        db.setDatabaseName(c.database);
        db.setHostName(c.host);
        db.setPort(c.port > 0 ? c.port : -1);
        db.setUserName(c.user);
        db.setPassword(c.password);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec(pg ? "CREATE TABLE radacct (radacctid bigserial PRIMARY KEY, "
                               "acctsessionid text NOT NULL, acctuniqueid text NOT NULL UNIQUE, "
                               "username text, nasipaddress inet NOT NULL, nasportid text, "
                               "acctstarttime timestamp with time zone, acctstoptime timestamp "
                               "with time zone, framedipaddress inet)"
                             : "CREATE TABLE radacct (radacctid INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, acctsessionid varchar(64) NOT NULL default '', "
                               "acctuniqueid varchar(32) NOT NULL default '', username "
                               "varchar(64) NOT NULL default '', nasipaddress varchar(15) NOT "
                               "NULL default '', nasportid varchar(32) default NULL, "
                               "acctstarttime datetime NULL default NULL, acctstoptime datetime "
                               "NULL default NULL, framedipaddress varchar(15) NOT NULL default "
                               "'')");
        const auto time = [&](const QString& seconds) {
            if (seconds.isEmpty())
                return QVariant();
            return pg ? QVariant(QDateTime::fromSecsSinceEpoch(seconds.toLongLong()))
                      : QVariant(seconds.toLongLong());
        };
        for (const QString& row : rows) {
            if (!ok)
                break;
            const QStringList f = row.split('|');
            ok = q.prepare("INSERT INTO radacct (radacctid, username, nasipaddress, acctsessionid, "
                           "acctuniqueid, framedipaddress, nasportid, acctstarttime, acctstoptime) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            q.addBindValue(f.value(0).toLongLong());
            q.addBindValue(f.value(1));
            q.addBindValue(f.value(2));
            q.addBindValue(f.value(3));
            q.addBindValue("u" + f.value(0));
            q.addBindValue(f.value(4));
            q.addBindValue(f.value(5));
            q.addBindValue(time(f.value(6)));
            q.addBindValue(time(f.value(7)));
            ok = ok && q.exec();
        }
        if (!ok && error)
            *error = q.lastError().text() + db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QStringList sessionIds(const QList<CGhost>& ghosts) {
    QStringList out;
    for (const CGhost& g : ghosts)
        out << g.unit + ':' + g.sessionId;
    return out;
}

QStringList users(const QList<CUnaccounted>& sessions) {
    QStringList out;
    for (const CUnaccounted& s : sessions)
        out << s.unit + ':' + s.user;
    return out;
}

QStringList names(const QList<CUncheckedUnit>& units) {
    QStringList out;
    for (const CUncheckedUnit& u : units)
        out << u.unit;
    return out;
}

} // namespace

class TestGhostCheck : public QObject {
    Q_OBJECT

    // PostgreSQL is started for the test that reads through it, and only then.
    CPgCluster m_pg;
    QTemporaryDir m_files;
    int m_databases = 0;

private Q_SLOTS:
    void matching_data() {
        QTest::addColumn<QList<CUnitSnapshot>>("units");
        QTest::addColumn<QStringList>("records");
        QTest::addColumn<QString>("nasIpOfBras"); // the groups file's NAS-IP of "bras"
        QTest::addColumn<QStringList>("ghosts");
        QTest::addColumn<QStringList>("unaccounted");
        QTest::addColumn<QStringList>("notChecked");

        const QString bras = "127.0.0.1:1161", cisco = "127.0.0.2:161";
        const QStringList twoLive = {"alice|10.0.0.5|ppp0|sid-a", "bob|10.0.0.6|ppp1|sid-b"};
        QTest::newRow("three records, the NAS shows two: one ghost")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|alice|127.0.0.1|sid-a|10.0.0.5||30",
                           "2|bob|127.0.0.1|sid-b|10.0.0.6||30",
                           "3|carol|127.0.0.1|sid-c|10.0.0.7||30"}
            << "" << QStringList{"bras:sid-c"} << QStringList{} << QStringList{};
        // accel-ppp gives the session id: the same user and address under another id is
        // a ghost (a reconnection whose old record was never closed).
        QTest::newRow("session id decides on accel-ppp")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, {"alice|10.0.0.5|ppp0|new"})}
            << QStringList{"1|alice|127.0.0.1|old|10.0.0.5||30",
                           "2|alice|127.0.0.1|new|10.0.0.5||5"}
            << "" << QStringList{"bras:old"} << QStringList{} << QStringList{};
        QTest::newRow("inside the grace time: not a ghost yet")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|alice|127.0.0.1|sid-a|10.0.0.5||30",
                           "2|bob|127.0.0.1|sid-b|10.0.0.6||30",
                           "3|carol|127.0.0.1|sid-c|10.0.0.7||1"}
            << "" << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("a live session without a record is unaccounted")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|alice|127.0.0.1|sid-a|10.0.0.5||30"} << "" << QStringList{}
            << QStringList{"bras:bob"} << QStringList{};
        // A unit whose table was not read whole could be missing any session: none of its
        // records is judged, and neither is a unit that did not answer.
        QTest::newRow("incomplete and unreachable units are not checked")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, {}, false),
                                    unit("cisco", cisco, MakeCisco, {}, false, false)}
            << QStringList{"1|alice|127.0.0.1|sid-a|10.0.0.5||30",
                           "2|lisa|127.0.0.2||10.40.0.21||30"}
            << "" << QStringList{} << QStringList{} << QStringList{"bras", "cisco"};
        // Units pad addresses with zeros; the record's address is plain.
        QTest::newRow("user and address, the unit's address padded")
            << QList<CUnitSnapshot>{unit(
                   "cisco", cisco, MakeCisco,
                   {"Lisa|010.040.000.021|[1:23]|31", "nina|010.040.000.023|[2:3]|33"})}
            << QStringList{"1|lisa|127.0.0.2|x1|10.40.0.21||30",
                           "2|nina|127.0.0.2|x2|10.40.0.99||30",
                           "3|oscar|127.0.0.2|x3|10.40.0.24||30"}
            << "" << QStringList{"cisco:x2", "cisco:x3"} << QStringList{"cisco:nina"}
            << QStringList{};
        QTest::newRow("user and port where the unit shows no address")
            << QList<CUnitSnapshot>{unit("cisco", cisco, MakeCisco,
                                         {"termuser|000.000.000.000|[1:7]|5"})}
            << QStringList{"1|termuser|127.0.0.2|x1||[1:7]|30"} << "" << QStringList{}
            << QStringList{} << QStringList{};
        // The same user and address twice: the newer record is the session now up.
        QTest::newRow("reconnected with the same address: the older record is the ghost")
            << QList<CUnitSnapshot>{unit("cisco", cisco, MakeCisco, {"Lisa|10.40.0.21|[1:23]|31"})}
            << QStringList{"7|lisa|127.0.0.2|new|10.40.0.21||10",
                           "4|lisa|127.0.0.2|old|10.40.0.21||300"}
            << "" << QStringList{"cisco:old"} << QStringList{} << QStringList{};
        // The groups file's NAS-IP is the one its records carry, not the address asked at.
        QTest::newRow("NAS-IP from the groups file; other NASes' records left alone")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|alice|10.9.9.9|sid-a|10.0.0.5||30",
                           "2|bob|10.9.9.9|sid-b|10.0.0.6||30",
                           "3|carol|127.0.0.1|sid-c|10.0.0.7||30",
                           "4|dan|10.9.9.9|sid-d|10.0.0.8||30"}
            << "10.9.9.9" << QStringList{"bras:sid-d"} << QStringList{} << QStringList{};
        // The groups file takes a NAS-IP with padded parts; its records carry it plainly.
        QTest::newRow("NAS-IP from the groups file written padded")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|alice|10.9.9.9|sid-a|10.0.0.5||30",
                           "2|bob|10.9.9.9|sid-b|10.0.0.6||30", "4|dan|10.9.9.9|sid-d|10.0.0.8||30"}
            << "010.009.009.009" << QStringList{"bras:sid-d"} << QStringList{} << QStringList{};
        QTest::newRow("a NAS-IP that is no address: not checked")
            << QList<CUnitSnapshot>{unit("bras", bras, MakeAccelPpp, twoLive)}
            << QStringList{"1|carol|127.0.0.1|sid-c|10.0.0.7||30"} << "nas.example" << QStringList{}
            << QStringList{} << QStringList{"bras"};
    }
    void matching() {
        QFETCH(QList<CUnitSnapshot>, units);
        QFETCH(QStringList, records);
        QFETCH(QString, nasIpOfBras);
        CPollSnapshot snap;
        snap.polledAt = kPolled;
        snap.units = units;
        QList<CAccountingRecord> open;
        for (const QString& r : records)
            open << record(r);
        QHash<QString, CRadiusUnit> radius;
        if (!nasIpOfBras.isEmpty())
            radius["bras"].nasIp = nasIpOfBras;
        const CGhostReport report = MatchAccounting(snap, radius, open, 120);
        QVERIFY(report.ok());
        QTEST(sessionIds(report.ghosts), "ghosts");
        QTEST(users(report.unaccounted), "unaccounted");
        QTEST(names(report.notChecked), "notChecked");
        // The list marks name exactly the unaccounted sessions.
        const CRowMarks marks = report.marks();
        QCOMPARE(marks.unaccounted.size(), report.unaccounted.size());
        for (const CUnaccounted& u : report.unaccounted)
            QVERIFY(marks.unaccounted.contains(CRowMarks::Key(u.alias, u.session, u.user)));
        int ghosts = 0;
        for (const CCheckedUnit& c : report.checked)
            ghosts += c.ghosts;
        QCOMPARE(ghosts, report.ghosts.size());
    }

    // The source reads open records of the NAS addresses asked, through bound values only,
    // with FreeRADIUS's start time and addresses as each database keeps them (SQLite: Unix
    // seconds and text; PostgreSQL: timestamps and inet); the check over it finds the ghost,
    // from a worker thread as well (each use opens a connection of its own).
    void source_data() {
        QTest::addColumn<QString>("driver");
        QTest::newRow("SQLite") << "QSQLITE";
        QTest::newRow("PostgreSQL") << "QPSQL";
    }
    void source() {
        QFETCH(QString, driver);
        CAccountingConfig config;
        config.driver = driver;
        if (driver == "QPSQL") {
            if (!m_pg.isRunning())
                VERIFY_STARTED(m_pg);
            const QString name = QStringLiteral("radius%1").arg(++m_databases);
            QString why;
            QVERIFY2(m_pg.createDatabase(name, &why), qPrintable(why));
            config.database = name;
            config.host = m_pg.host();
            config.port = m_pg.port();
            config.user = m_pg.user();
            config.password = m_pg.password();
        } else {
            config.database =
                m_files.filePath(QStringLiteral("radacct%1.sqlite").arg(++m_databases));
        }
        const qint64 t = kPolled.toSecsSinceEpoch();
        QString error;
        QVERIFY2(makeRadacct(
                     config,
                     {QString("1|alice|127.0.0.1|sid-a|10.0.0.5||%1|").arg(t - 3600),
                      QString("2|bob|127.0.0.1|sid-b|10.0.0.6||%1|").arg(t - 3600),
                      QString("3|carol|127.0.0.1|sid-c|10.0.0.7||%1|").arg(t - 3600),
                      QString("4|dave|127.0.0.1|sid-d|10.0.0.8||%1|%2").arg(t - 7200).arg(t - 3600),
                      QString("5|erin|127.0.0.9|sid-e|10.0.0.9||%1|").arg(t - 3600)},
                     &error),
                 qPrintable(error));
        const CAccountingSource source(config);
        QList<CAccountingRecord> records;
        QVERIFY2(source.openRecords({"127.0.0.1"}, &records, &error), qPrintable(error));
        QCOMPARE(records.size(), 3); // dave's is closed, erin's another NAS's
        QCOMPARE(records.at(2).sessionId, QString("sid-c"));
        QCOMPARE(records.at(2).user, QString("carol"));
        QCOMPARE(records.at(2).nasIp, QString("127.0.0.1"));
        QCOMPARE(records.at(2).framedIp, QString("10.0.0.7"));
        QCOMPARE(records.at(2).start, kPolled.addSecs(-3600));
        QCOMPARE(records.at(2).id, 3);
        // A NAS address is a value, never statement text: it matches nothing (PostgreSQL
        // refuses it as an address).
        source.openRecords({"127.0.0.1' OR '1'='1"}, &records, &error);
        QVERIFY(records.isEmpty());

        CPollSnapshot snap;
        snap.polledAt = kPolled;
        snap.units = {unit("bras", "127.0.0.1:1161", MakeAccelPpp,
                           {"alice|10.0.0.5|ppp0|sid-a", "bob|10.0.0.6|ppp1|sid-b"})};
        CGhostReport fromThread;
        std::thread worker([&] { fromThread = CheckAccounting(snap, {}, config); });
        const CGhostReport here = CheckAccounting(snap, {}, config);
        worker.join();
        for (const CGhostReport& report : {here, fromThread}) {
            QVERIFY2(report.ok(), qPrintable(report.error));
            QCOMPARE(sessionIds(report.ghosts), QStringList{"bras:sid-c"});
            QCOMPARE(report.ghosts.first().recordId, 3);
            QCOMPARE(report.ghosts.first().nasIp, QString("127.0.0.1"));
        }
        QDateTime stopped;
        QVERIFY(source.stopTime(4, &stopped, &error));
        QCOMPARE(stopped, kPolled.addSecs(-3600));
        QVERIFY(source.stopTime(3, &stopped, &error));
        QVERIFY(!stopped.isValid());

        // A server that refuses the login is named with its reason.
        if (driver == "QPSQL") {
            config.password = "wrong";
            const CGhostReport refused = CheckAccounting(snap, {}, config);
            QVERIFY(!refused.ok() && refused.ghosts.isEmpty());
            QVERIFY2(
                refused.error.startsWith("Cannot read the accounting database quorvia@127.0.0.1:"),
                qPrintable(refused.error));
        }
    }

    // A database that cannot be read is an error with its name and reason: never a crash,
    // never an empty result that would read as "no ghosts", and a missing file is not made.
    void unreadableDatabase_data() {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("content"); // of the file; "-": no file
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such file") << "QSQLITE"
                                      << "-"
                                      << "no such file";
        QTest::newRow("not a database") << "QSQLITE"
                                        << "just text, no database\n"
                                        << "file is not a database";
        QTest::newRow("no radacct table") << "QSQLITE"
                                          << ""
                                          << "no such table";
        QTest::newRow("no such driver") << "QNOSUCH"
                                        << ""
                                        << "not installed";
    }
    void unreadableDatabase() {
        QFETCH(QString, driver);
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString file = dir.filePath("radacct.sqlite");
        if (content != "-")
            QVERIFY(WriteFile(file, content.toUtf8()));
        CAccountingConfig config;
        config.driver = driver;
        config.database = file;
        CPollSnapshot snap;
        snap.polledAt = kPolled;
        snap.units = {unit("bras", "127.0.0.1:1161", MakeAccelPpp, {"alice|10.0.0.5|ppp0|sid-a"})};
        const CGhostReport report = CheckAccounting(snap, {}, config);
        QVERIFY(!report.ok());
        QVERIFY2(report.error.startsWith("Cannot read the accounting database ") &&
                     report.error.contains(file),
                 qPrintable(report.error));
        QFETCH(QString, reason);
        QVERIFY2(report.error.contains(reason), qPrintable(report.error));
        QVERIFY(report.ghosts.isEmpty() && report.unaccounted.isEmpty() &&
                report.checked.isEmpty());
        QCOMPARE(QFileInfo::exists(file), content != "-");
    }
};

QTEST_GUILESS_MAIN(TestGhostCheck)
#include "tst_ghostcheck.moc"
