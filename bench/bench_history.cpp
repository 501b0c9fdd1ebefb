// The session history's cost on a large network: 500 units of 40 sessions each, polled once
// a minute.
//
// 1. Writing one run into the store (CHistoryStore::record): the first run into an empty store
//    (every session new) and then the median of steady runs, in which 1 session in 100 is
//    replaced by a new one; on SQLite and on a throwaway PostgreSQL cluster (fsync off).
// 2. who on 30 days of that network. The 30 days are not written run by run (43,200 runs):
//    the same tables are filled directly, in bulk, as the runs would have left them. Each of
//    the 20,000 lines of the network carries one session after another, each lasting 2 to 9
//    hours and ending at a poll, the next one (another user) starting at the poll after with
//    the line's address; every unit has a complete poll record every minute. Then who is
//    asked for random addresses at random times (inside sessions and in the minute between
//    two of them, which is the uncertain answer), and one more run is written on top.
// Prints the times, the store's size and its size per day of the network.
//
//   bench_history [--units N] [--sessions N] [--days N] [--queries N] [--no-pg] [--pg-days]
//
// --pg-days builds the 30-day store on PostgreSQL too (slow: a few minutes); --days 0 times
// the writes alone.
#include "PgCluster.h"
#include "history/HistoryStore.h"
#include "run/PollSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

int g_units = 500;
int g_sessions = 40;

QString unitName(int u) {
    return QStringLiteral("nas%1").arg(u, 3, 10, QLatin1Char('0'));
}
QString lineAddress(int u, int s) {
    const int n = u * g_sessions + s;
    return QStringLiteral("10.%1.%2.%3").arg(n >> 16).arg((n >> 8) & 255).arg(n & 255);
}

// One run of the network: line s of unit u carries generation gen[u][s] of its session.
CPollSnapshot makeRun(const QDateTime& at, const std::vector<int>& generation) {
    CPollSnapshot snap;
    snap.polledAt = at;
    snap.group = "bench";
    for (int u = 0; u < g_units; ++u) {
        CUnitSnapshot unit;
        unit.alias = unitName(u);
        unit.host = QStringLiteral("127.0.0.1:%1").arg(10000 + u);
        unit.make = MakeAccelPpp;
        unit.reached = unit.complete = true;
        unit.ports = g_sessions + 8;
        for (int s = 0; s < g_sessions; ++s) {
            const int gen = generation[size_t(u * g_sessions + s)];
            CSeenSession seen;
            seen.user = QStringLiteral("user%1-%2").arg(u * g_sessions + s).arg(gen);
            seen.ip = lineAddress(u, s);
            seen.port = QStringLiteral("ppp%1").arg(s);
            seen.session = QStringLiteral("%1%2")
                               .arg(u * g_sessions + s, 8, 16, QLatin1Char('0'))
                               .arg(gen, 8, 16, QLatin1Char('0'));
            seen.service = "PPPoE";
            unit.sessions.append(seen);
        }
        snap.units.append(unit);
    }
    return snap;
}

// CPU time of this process in ms: what SQLite costs, whatever else the machine runs.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

// Writes a first run and `steady` more into an empty store; prints first and median times.
bool benchWrite(CHistoryConfig config, const char* label, int steady) {
    CHistoryStore store(config);
    QString why;
    if (!store.open(&why)) {
        std::printf("%s: %s\n", label, qPrintable(why));
        return false;
    }
    std::vector<int> generation(size_t(g_units * g_sessions), 0);
    QRandomGenerator rng(42);
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    const CPollSnapshot firstRun = makeRun(t0, generation);
    QElapsedTimer timer;
    timer.start();
    double cpu = cpuMs();
    if (!store.record(firstRun, &why)) {
        std::printf("%s: %s\n", label, qPrintable(why));
        return false;
    }
    const double first = double(timer.nsecsElapsed()) / 1e6, firstCpu = cpuMs() - cpu;
    std::vector<double> times, cpus;
    for (int r = 1; r <= steady; ++r) {
        for (int k = 0; k < g_units * g_sessions / 100; ++k)
            ++generation[rng.bounded(quint32(generation.size()))];
        const CPollSnapshot snap = makeRun(t0.addSecs(60 * r), generation);
        timer.restart();
        cpu = cpuMs();
        if (!store.record(snap, &why)) {
            std::printf("%s: %s\n", label, qPrintable(why));
            return false;
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(cpuMs() - cpu);
    }
    std::printf("%-10s record one run of %d x %d: first (all new) %.1f ms (%.1f ms CPU here), "
                "steady median %.1f ms (%.1f ms CPU here; max %.1f ms over %d runs)\n",
                label, g_units, g_sessions, first, firstCpu, median(times), median(cpus),
                *std::max_element(times.begin(), times.end()), steady);
    return true;
}

// Fills the tables with `days` of the network as the runs would have left them.
bool buildDays(QSqlDatabase& db, int days, const QDateTime& start, QString* why) {
    const qint64 t0 = start.toMSecsSinceEpoch();
    const int minutes = days * 24 * 60;
    QSqlQuery q(db);
    auto exec = [&](const QString& sql) {
        if (q.exec(sql))
            return true;
        *why = sql + ": " + q.lastError().text();
        return false;
    };
    // Loaded without the indexes, which are made once at the end.
    for (const char* index : {"sessions_ip", "sessions_open", "sessions_user", "sessions_first",
                              "polls_unit", "polls_time"})
        if (!exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(index)))
            return false;

    // Polls: every unit, every minute, complete, generated by the database from two small
    // tables.
    if (!exec("CREATE TABLE bench_minutes (i INTEGER NOT NULL)") ||
        !exec("CREATE TABLE bench_units (name TEXT NOT NULL)"))
        return false;
    db.transaction();
    QVariantList list;
    for (int i = 0; i < minutes; ++i)
        list << i;
    q.prepare("INSERT INTO bench_minutes (i) VALUES (?)");
    q.addBindValue(list);
    if (!q.execBatch()) {
        *why = q.lastError().text();
        return false;
    }
    list.clear();
    for (int u = 0; u < g_units; ++u)
        list << unitName(u);
    q.prepare("INSERT INTO bench_units (name) VALUES (?)");
    q.addBindValue(list);
    if (!q.execBatch()) {
        *why = q.lastError().text();
        return false;
    }
    q.prepare("INSERT INTO polls (unit, polled_at, complete, sessions, ports) SELECT u.name, "
              "? + m.i * CAST(60000 AS BIGINT), 1, ?, ? FROM bench_minutes m, bench_units u "
              "ORDER BY m.i");
    q.addBindValue(t0);
    q.addBindValue(g_sessions);
    q.addBindValue(g_sessions + 8);
    if (!q.exec()) {
        *why = q.lastError().text();
        return false;
    }
    if (!db.commit() || !exec("DROP TABLE bench_minutes") || !exec("DROP TABLE bench_units"))
        return false;

    // Sessions: per line, one after another, 2 to 9 hours each, the last one still open.
    QRandomGenerator rng(7);
    QVariantList unit, user, ip, port, session, service, first, last, open;
    // Many rows a statement: a round trip for each row would make PostgreSQL's load take
    // most of an hour.
    QSqlQuery rowsQuery(db);
    int preparedRows = -1;
    auto flush = [&]() {
        const QList<QVariantList*> columns = {&unit,    &user,  &ip,   &port, &session,
                                              &service, &first, &last, &open};
        for (qsizetype from = 0; from < unit.size(); from += 100) {
            const int rows = int(std::min<qsizetype>(100, unit.size() - from));
            if (rows != preparedRows) {
                QString sql = "INSERT INTO sessions (unit, username, ip, port, session, service, "
                              "first_seen, last_seen, open) VALUES ";
                for (int i = 0; i < rows; ++i)
                    sql += i ? ", (?, ?, ?, ?, ?, ?, ?, ?, ?)" : "(?, ?, ?, ?, ?, ?, ?, ?, ?)";
                rowsQuery.prepare(sql);
                preparedRows = rows;
            }
            for (qsizetype r = from; r < from + rows; ++r)
                for (QVariantList* c : columns)
                    rowsQuery.addBindValue(c->at(r));
            if (!rowsQuery.exec()) {
                *why = rowsQuery.lastError().text();
                return false;
            }
        }
        for (QVariantList* c : columns)
            c->clear();
        return true;
    };
    db.transaction();
    for (int u = 0; u < g_units; ++u) {
        for (int s = 0; s < g_sessions; ++s) {
            const int line = u * g_sessions + s;
            int m = 0, gen = 0;
            while (m < minutes) {
                const int length = 120 + int(rng.bounded(8 * 60));
                const int end = std::min(m + length, minutes - 1);
                unit << unitName(u);
                user << QStringLiteral("user%1-%2").arg(line).arg(gen);
                ip << lineAddress(u, s);
                port << QStringLiteral("ppp%1").arg(s);
                session << QStringLiteral("%1%2")
                               .arg(line, 8, 16, QLatin1Char('0'))
                               .arg(gen, 8, 16, QLatin1Char('0'));
                service << QStringLiteral("PPPoE");
                first << t0 + qint64(m) * 60000;
                last << t0 + qint64(end) * 60000;
                open << (end == minutes - 1 ? 1 : 0);
                m = end + 1;
                ++gen;
            }
        }
        if (unit.size() > 20000 && !flush())
            return false;
    }
    if (!unit.isEmpty() && !flush())
        return false;
    return db.commit();
}

// Builds `days` of the network in the store, asks who, and writes one more run on top.
bool benchWho(CHistoryConfig config, const char* label, int days, int queries,
              const QString& sqliteFile) {
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-days);
    const int minutes = days * 24 * 60;
    {
        CHistoryStore store(config); // makes the tables
        QString why;
        if (!store.open(&why)) {
            std::printf("%s: %s\n", label, qPrintable(why));
            return false;
        }
    }
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(config.driver, "bench-bulk");
        if (config.driver == "QSQLITE") {
            db.setDatabaseName(sqliteFile);
        } else {
            db.setDatabaseName(config.database);
            db.setHostName(config.host);
            db.setPort(config.port);
            db.setUserName(config.user);
            db.setPassword(config.password);
        }
        QString why;
        if (!db.open() || !buildDays(db, days, start, &why)) {
            std::printf("%s: building the store failed: %s %s\n", label, qPrintable(why),
                        qPrintable(db.lastError().text()));
            return false;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-bulk");
    const double loadS = double(timer.elapsed()) / 1000.0;
    timer.restart();
    CHistoryStore store(config);
    QString why;
    // Opening again makes the indexes dropped for the load.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(config.driver, "bench-index");
        db.setDatabaseName(config.driver == "QSQLITE" ? sqliteFile : config.database);
        db.setHostName(config.host);
        if (config.port > 0)
            db.setPort(config.port);
        db.setUserName(config.user);
        db.setPassword(config.password);
        db.open();
        QSqlQuery(db).exec("DELETE FROM meta"); // so that open makes the schema again
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-index");
    if (!store.open(&why)) {
        std::printf("%s: %s\n", label, qPrintable(why));
        return false;
    }
    const double indexS = double(timer.elapsed()) / 1000.0;
    qint64 sessions = 0, polls = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(config.driver, "bench-count");
        db.setDatabaseName(config.driver == "QSQLITE" ? sqliteFile : config.database);
        db.setHostName(config.host);
        if (config.port > 0)
            db.setPort(config.port);
        db.setUserName(config.user);
        db.setPassword(config.password);
        db.open();
        QSqlQuery q(db);
        // As autovacuum would have done by then; SQLite's store is used without statistics.
        if (config.driver == "QPSQL")
            q.exec("VACUUM ANALYZE");
        if (q.exec("SELECT COUNT(*) FROM sessions") && q.next())
            sessions = q.value(0).toLongLong();
        if (q.exec("SELECT COUNT(*) FROM polls") && q.next())
            polls = q.value(0).toLongLong();
        qint64 bytes = 0;
        if (config.driver == "QSQLITE") {
            q.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            bytes = QFileInfo(sqliteFile).size();
        } else if (q.exec("SELECT pg_database_size(current_database())") && q.next()) {
            bytes = q.value(0).toLongLong();
        }
        std::printf("%-10s %d days: %lld session records, %lld poll records; loaded in %.0f s, "
                    "indexed in %.0f s; %.0f MB, %.1f MB a day\n",
                    label, days, sessions, polls, loadS, indexS, double(bytes) / 1e6,
                    double(bytes) / 1e6 / days);
        db.close();
    }
    QSqlDatabase::removeDatabase("bench-count");

    // who: random lines at random minutes, and the minute just after a session of the line
    // ended (between two polls that disagree: the uncertain answer).
    QRandomGenerator rng(99);
    std::vector<double> times, between, cpus;
    int certain = 0, uncertain = 0;
    for (int i = 0; i < queries; ++i) {
        const int u = int(rng.bounded(g_units)), s = int(rng.bounded(g_sessions));
        const int m = int(rng.bounded(minutes - 1));
        const QString ip = lineAddress(u, s);
        timer.restart();
        double cpu = cpuMs();
        const QList<CWhoAnswer> a = store.who(ip, start.addMSecs(qint64(m) * 60000 + 1000), &why);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpus.push_back(cpuMs() - cpu);
        // At the second after a poll: inside a session, or between the last poll of one
        // session and the first of the next.
        for (const CWhoAnswer& answer : a)
            (answer.certain ? certain : uncertain) += 1;
        if (!why.isEmpty()) {
            std::printf("%s: who failed: %s\n", label, qPrintable(why));
            return false;
        }
        // The same line half a minute after its first session ended: between a poll that saw
        // one user and the next, which saw another.
        const QList<CHistorySession> h =
            store.history(QStringLiteral("user%1-0").arg(u * g_sessions + s), start, &why);
        if (!h.isEmpty() && h.first().lastSeen < start.addDays(days - 1)) {
            timer.restart();
            cpu = cpuMs();
            const QList<CWhoAnswer> b = store.who(ip, h.first().lastSeen.addSecs(30), &why);
            between.push_back(double(timer.nsecsElapsed()) / 1e6);
            cpus.push_back(cpuMs() - cpu);
            for (const CWhoAnswer& answer : b)
                (answer.certain ? certain : uncertain) += 1;
        }
    }
    std::printf("%-10s who over %d days: median %.2f ms, 99th percentile %.2f ms, max %.2f ms "
                "(%zu queries); between two sessions: median %.2f ms, max %.2f ms (%zu); "
                "%d certain and %d uncertain answers; CPU here: 99th percentile %.2f ms, max "
                "%.2f ms\n",
                label, days, median(times), percentile(times, 0.99),
                *std::max_element(times.begin(), times.end()), times.size(), median(between),
                between.empty() ? 0.0 : *std::max_element(between.begin(), between.end()),
                between.size(), certain, uncertain, percentile(cpus, 0.99),
                *std::max_element(cpus.begin(), cpus.end()));

    // One more run on top of the 30 days.
    std::vector<int> generation(size_t(g_units * g_sessions), 1000);
    const QDateTime next = start.addSecs(qint64(minutes) * 60);
    std::vector<double> writes;
    for (int r = 0; r < 5; ++r) {
        if (r > 0)
            for (int k = 0; k < g_units * g_sessions / 100; ++k)
                ++generation[rng.bounded(quint32(generation.size()))];
        const CPollSnapshot snap = makeRun(next.addSecs(60 * r), generation);
        timer.restart();
        if (!store.record(snap, &why)) {
            std::printf("%s: %s\n", label, qPrintable(why));
            return false;
        }
        writes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("%-10s record one run on top of %d days: first (all new) %.1f ms, then median "
                "%.1f ms\n",
                label, days, writes.front(),
                median(std::vector<double>(writes.begin() + 1, writes.end())));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int days = 30, queries = 1000;
    bool pg = true, pgDays = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--units" && hasValue)
            g_units = args[++i].toInt();
        else if (a == "--sessions" && hasValue)
            g_sessions = args[++i].toInt();
        else if (a == "--days" && hasValue)
            days = args[++i].toInt();
        else if (a == "--queries" && hasValue)
            queries = args[++i].toInt();
        else if (a == "--no-pg")
            pg = false;
        else if (a == "--pg-days")
            pgDays = true;
        else {
            std::fprintf(stderr, "usage: bench_history [--units N] [--sessions N] [--days N] "
                                 "[--queries N] [--no-pg] [--pg-days]\n");
            return 2;
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    bool ok = true;

    CHistoryConfig sqlite;
    sqlite.database = dir.filePath("write.db");
    ok = benchWrite(sqlite, "SQLite", 10) && ok;

    CPgCluster cluster;
    CHistoryConfig postgres;
    if (pg) {
        QString why;
        if (!cluster.start(&why) || !cluster.createDatabase("write", &why) ||
            !cluster.createDatabase("days", &why)) {
            std::printf("PostgreSQL: %s\n", qPrintable(why));
            ok = false;
        } else {
            postgres.driver = "QPSQL";
            postgres.host = cluster.host();
            postgres.port = cluster.port();
            postgres.user = cluster.user();
            postgres.password = cluster.password();
            postgres.database = "write";
            ok = benchWrite(postgres, "PostgreSQL", 10) && ok;
        }
    }

    if (days <= 0) // the writes alone
        return ok ? 0 : 1;
    sqlite.database = dir.filePath("days.db");
    ok = benchWho(sqlite, "SQLite", days, queries, sqlite.database) && ok;
    if (pg && pgDays && cluster.isRunning()) {
        postgres.database = "days";
        ok = benchWho(postgres, "PostgreSQL", days, queries, QString()) && ok;
    }
    return ok ? 0 : 1;
}
