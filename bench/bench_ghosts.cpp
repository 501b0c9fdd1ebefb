// Times the accounting check and the list marks on a large group: the session list rebuilt
// from a 20,000-row table with no marks and with marks (1% of the sessions unaccounted, 0.5% of
// the users flapping), the comparison of 20,000 live sessions with their open records (plus
// 1% ghosts), half on accel-ppp units matched by session id and half on units matched by user
// and address, and the whole check reading those records from a SQLite radacct file.
//
//   bench_ghosts [--rows N] [--repetitions N]
//
// Prints the median and the worst of the repetitions in milliseconds; the cases with and
// without marks are run in turn so that a shared machine's load falls on both alike.
#include "app/AppPaths.h"
#include "document/QuorviaDoc.h"
#include "radius/GhostCheck.h"
#include "view/SessionView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// The sessions are split into this many equal, contiguous blocks by i * kUnits / rows. The
// document, the snapshot, the records and the marks use the same formula, and must go on doing so
// for session i to land on the same unit in all of them.
constexpr int kUnits = 8;

struct Figures {
    QList<double> ms;
    void add(double v) { ms.append(v); }
    double median() const {
        // Sorts a copy, so the timings stay in the order they were taken. An even count yields the
        // upper of the two middle values: 1, 2, 3, 4 gives 3.
        QList<double> s = ms;
        std::sort(s.begin(), s.end());
        return s.isEmpty() ? 0 : s.at(s.size() / 2);
    }
    double worst() const { return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

double timed(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

QString user(int i) {
    return QStringLiteral("user%1").arg(i);
}
// Spreads the number over the last three octets: 70000 becomes 10.1.17.112. Addresses stay
// distinct below 16,777,216.
QString address(int i) {
    return QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256);
}
// Sixteen hex digits with leading zeros: session 10 becomes 000000005a00000a.
QString sessionId(int i) {
    return QStringLiteral("%1").arg(0x5a000000u + quint32(i), 16, 16, QLatin1Char('0'));
}
// Units 0 to 3 of the 8 are the ones matched by session id.
bool accelUnit(int unit) {
    return unit < kUnits / 2;
}

void fill(CQuorviaDoc& doc, int rows) {
    // The arrays below are parallel, with row i at index i in each, so they are emptied together
    // and each gets exactly one entry per row.
    doc.ClearDataArrays();
    doc.m_bMulti = 1;
    for (int i = 0; i < rows; ++i) {
        // With 20,000 rows, rows 0 to 2499 fall on unit 0 and row 2500 is the first on unit 1.
        const int unit = i * kUnits / rows;
        doc.m_csaUsername << user(i);
        doc.m_csaElapsed << QStringLiteral("0:01:00");
        doc.m_csaXmit << QStringLiteral("28800");
        doc.m_csaRecv << QStringLiteral("28800");
        doc.m_csaIpAddress << address(i);
        doc.m_csaModem << QStringLiteral("[1:%1]").arg(i % 96);
        doc.m_csaSession << (accelUnit(unit) ? sessionId(i) : QString::number(i));
        doc.m_csaAlias << QStringLiteral("unit%1").arg(unit);
        doc.m_cuaElapsedHours << 0;
    }
}

CPollSnapshot snapshotOf(int rows) {
    CPollSnapshot snap;
    snap.polledAt = QDateTime::currentDateTime();
    for (int u = 0; u < kUnits; ++u) {
        CUnitSnapshot unit;
        unit.alias = QStringLiteral("unit%1").arg(u);
        // The part before the port has to equal the nasIp that recordsOf() gives the same unit, or
        // the records would belong to no polled unit.
        unit.host = unit.address = QStringLiteral("127.0.0.%1:161").arg(u + 1);
        unit.make = accelUnit(u) ? MakeAccelPpp : MakeCisco;
        unit.reached = unit.complete = true;
        snap.units.append(unit);
    }
    for (int i = 0; i < rows; ++i) {
        const int u = i * kUnits / rows;
        // On the second half of the units the session is the plain number i, which never equals
        // the hex id in its record. Those sessions can only be paired by user and address.
        snap.units[u].sessions.append({user(i), address(i), QStringLiteral("[1:%1]").arg(i % 96),
                                       accelUnit(u) ? sessionId(i) : QString::number(i),
                                       QString()});
    }
    return snap;
}

// Every live session's record, then 1% more that no unit shows.
QList<CAccountingRecord> recordsOf(int rows) {
    QList<CAccountingRecord> out;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3600);
    // Integer division: 20,000 rows give 200 ghosts, and fewer than 100 rows give none.
    const int ghosts = rows / 100;
    for (int i = 0; i < rows + ghosts; ++i) {
        // The remainder wraps the ghosts back to the first rows, so with 20,000 rows all 200 fall
        // on unit 0. Their users, ids and addresses still come from i itself, beyond the live
        // range, so no live session matches them.
        const int u = (i % rows) * kUnits / rows;
        CAccountingRecord r;
        r.id = i + 1;
        r.user = user(i);
        r.sessionId = sessionId(i);
        r.nasIp = QStringLiteral("127.0.0.%1").arg(u + 1);
        r.framedIp = address(i);
        r.start = start;
        out.append(r);
    }
    return out;
}

bool writeRadacct(const QString& file, const QList<CAccountingRecord>& records) {
    bool ok = true;
    {
        // The handle and the query live in this inner block because Qt wants them gone before
        // removeDatabase() drops the connection by name.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bench-radacct");
        db.setDatabaseName(file);
        ok = db.open();
        QSqlQuery q(db);
        ok = ok && q.exec("CREATE TABLE radacct (radacctid INTEGER PRIMARY KEY, acctsessionid "
                          "varchar(64), acctuniqueid varchar(32), username varchar(64), "
                          "nasipaddress varchar(15), nasportid varchar(32), acctstarttime "
                          "datetime, acctstoptime datetime, framedipaddress varchar(15))");
        ok = ok && q.exec("CREATE INDEX radacct_active ON radacct (acctstoptime, nasipaddress)");
        // One transaction covers all the inserts; otherwise SQLite would commit each row
        // separately, which is far slower.
        ok = ok && db.transaction();
        // The two NULLs are nasportid and acctstoptime. Without a stop time each record counts as
        // still open.
        ok = ok && q.prepare("INSERT INTO radacct VALUES (?, ?, ?, ?, ?, NULL, ?, NULL, ?)");
        for (const CAccountingRecord& r : records) {
            if (!ok)
                break;
            q.addBindValue(r.id);
            q.addBindValue(r.sessionId);
            // The session id is bound a second time, for acctuniqueid.
            q.addBindValue(r.sessionId);
            q.addBindValue(r.user);
            q.addBindValue(r.nasIp);
            // Stored as whole seconds since the epoch; SQLite accepts an integer in a column
            // declared datetime.
            q.addBindValue(r.start.toSecsSinceEpoch());
            q.addBindValue(r.framedIp);
            ok = q.exec();
        }
        ok = ok && db.commit();
    }
    QSqlDatabase::removeDatabase("bench-radacct");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rows = 20000, repetitions = 15;
    const QStringList args = app.arguments();
    // Stops one short of the end, so an option without a value is ignored. Text that is not a
    // number reads as 0 and is raised to the minimum: 8 rows, or 1 repetition.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rows"))
            rows = std::max(kUnits, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--repetitions"))
            repetitions = std::max(1, args.at(i + 1).toInt());
    }
    QTemporaryDir home;
    // Settings and home are pointed into the temporary directory before the document is created,
    // so the run does not depend on the user's own configuration.
    CAppPaths::setSettingsFile(home.filePath("settings.ini"));
    CAppPaths::setHome(home.path());

    CQuorviaDoc doc;
    fill(doc, rows);
    CListSettings settings;
    CRowMarks marks;
    for (int i = 0; i < rows; i += 100) {
        const int u = i * kUnits / rows;
        // The key must be built from the same alias, session and user that fill() gave row i, or
        // the mark would match no row.
        marks.unaccounted.insert(CRowMarks::Key(QStringLiteral("unit%1").arg(u),
                                                accelUnit(u) ? sessionId(i) : QString::number(i),
                                                user(i)));
    }
    // Each of these rows is also a multiple of 100, so the flapping users' rows are already among
    // the unaccounted ones: 100 of the 200 at 20,000 rows carry both reasons.
    for (int i = 0; i < rows; i += 200)
        marks.flappingUsers.insert(user(i));

    Figures plain, marked;
    int markedRows = 0;
    for (int r = 0; r < repetitions; ++r) {
        // New views for each repetition, so that each rebuild fills an empty list.
        CSessionView without, with;
        without.list.InitColumns();
        with.list.InitColumns();
        with.marks = marks;
        doc.m_nInitColumns = 1;
        plain.add(timed([&] { without.Rebuild(doc, settings); }));
        // Set again so that the second rebuild starts from the same document state as the first,
        // whatever the first one did to the flag.
        doc.m_nInitColumns = 1;
        marked.add(timed([&] { with.Rebuild(doc, settings); }));
        // Reset each time, so the printed figure is the count from the last repetition and not a
        // sum.
        markedRows = 0;
        for (const CListRow& row : with.list.rows)
            markedRows += row.marks ? 1 : 0;
    }
    // Present on Linux; where the file cannot be opened the line is simply left out. Its text
    // brings its own newline.
    QFile load("/proc/loadavg");
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average: %s", load.readAll().constData());
    std::printf("%-40s %8s %8s\n", "case (ms)", "median", "worst");
    std::printf("%-40s %8.1f %8.1f\n",
                qPrintable(QStringLiteral("rebuild %1 rows, no marks").arg(rows)), plain.median(),
                plain.worst());
    std::printf("%-40s %8.1f %8.1f   (%d rows marked)\n",
                qPrintable(QStringLiteral("rebuild %1 rows, with marks").arg(rows)),
                marked.median(), marked.worst(), markedRows);

    // Built once, outside the timing, so the figures below cover the matching alone.
    const CPollSnapshot snap = snapshotOf(rows);
    const QList<CAccountingRecord> records = recordsOf(rows);
    Figures match;
    CGhostReport report;
    for (int r = 0; r < repetitions; ++r)
        match.add(timed([&] { report = MatchAccounting(snap, {}, records, 120); }));
    std::printf("%-40s %8.1f %8.1f   (%d ghosts, %d unaccounted)\n", "match sessions with records",
                match.median(), match.worst(), int(report.ghosts.size()),
                int(report.unaccounted.size()));

    const QString file = home.filePath("radacct.sqlite");
    // The file is written once and untimed; the repetitions below then read the same records that
    // were matched from memory above, so the difference shows what the reading costs.
    if (!writeRadacct(file, records)) {
        std::printf("cannot write %s\n", qPrintable(file));
        return 1;
    }
    CAccountingConfig config;
    config.database = file;
    Figures check;
    for (int r = 0; r < repetitions; ++r)
        check.add(timed([&] { report = CheckAccounting(snap, {}, config); }));
    // An error from the last check is printed beside the ghost count. The temporary string behind
    // qPrintable() lives until the printf call ends.
    std::printf("%-40s %8.1f %8.1f   (%d ghosts%s)\n", "read SQLite records and match",
                check.median(), check.worst(), int(report.ghosts.size()),
                report.ok() ? "" : qPrintable(", " + report.error));
    return 0;
}
