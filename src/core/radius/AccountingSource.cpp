/*
 * Reads accounting records from the radacct table over a database connection made for each call.
 * Both queries take the same path: check that a database is set, open a CConnection, prepare,
 * bind, execute, and turn a failure into one message through cannotRead. In each method the
 * connection is declared before the query, so the query is destroyed first and the connection can
 * then be removed. The configuration comes from the stored settings, and times are brought to one
 * type whichever database gave them.
 */
#include "radius/AccountingSource.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "groups/GroupsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>

namespace {

// The SQLite file as given, relative names in the program directory.
QString sqliteFile(const CAccountingConfig& c) {
    const QString file = c.database.trimmed();
    return QDir::isRelativePath(file) ? QDir(CurrentPath()).filePath(file) : file;
}

// Compares the name untrimmed; Read() has already trimmed the one it stores.
bool isSqlite(const CAccountingConfig& c) {
    return c.driver.compare(QLatin1String("QSQLITE"), Qt::CaseInsensitive) == 0;
}

// A connection of one use: opened on the calling thread and removed when it goes.
class CConnection {
public:
    explicit CConnection(const CAccountingConfig& c) {
        // The counter is shared by all threads, and being atomic it gives connections open at the
        // same time different names. addDatabase would replace an existing connection of the same
        // name.
        static std::atomic<int> next{0};
        m_name = QStringLiteral("quorvia-accounting-%1").arg(next.fetch_add(1));
        const QString driver = c.driver.trimmed().toUpper();
        if (!QSqlDatabase::isDriverAvailable(driver)) {
            m_error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(driver);
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (isSqlite(c)) {
            const QString file = sqliteFile(c);
            // Opened read-only: a file that is not there is an error, never a new empty one.
            if (!QFileInfo(file).isFile()) {
                m_error = QStringLiteral("no such file");
                return;
            }
            db.setDatabaseName(file);
            // The busy timeout is in milliseconds and at least a second: a timeoutMs of 100 still
            // waits 1000 for a locked file.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(qMax(c.timeoutMs, 1000)));
        } else {
            db.setDatabaseName(c.database.trimmed());
            db.setHostName(c.host.trimmed());
            if (c.port > 0)
                db.setPort(c.port);
            db.setUserName(c.user);
            db.setPassword(c.password);
            // The options below take whole seconds, so the wait is rounded up: 3000 ms gives 3,
            // 3001 gives 4, and 100 gives 1.
            const int seconds = qMax(1, (c.timeoutMs + 999) / 1000);
            if (driver == QLatin1String("QPSQL"))
                db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(seconds));
            else if (driver == QLatin1String("QMYSQL"))
                db.setConnectOptions(
                    QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1")
                        .arg(seconds));
        }
        if (!db.open())
            m_error = reason(db.lastError());
        else
            m_open = true;
    }
    ~CConnection() {
        {
            // This handle has a block of its own because removeDatabase expects no QSqlDatabase
            // object for the name to be left; otherwise Qt warns that the connection is still in
            // use. The false keeps the lookup from opening a connection that failed to open.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        // Does nothing when the driver was not available, as no connection was added under the
        // name then.
        QSqlDatabase::removeDatabase(m_name);
    }
    CConnection(const CConnection&) = delete;
    CConnection& operator=(const CConnection&) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    // Gives a new handle to the named connection. The handle and any query made from it must be
    // gone before this object is destroyed.
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Prefers the database's own message, then the driver's, then a fixed text, so that a reported
    // failure does not end in an empty reason.
    static QString reason(const QSqlError& e) {
        QString text = e.databaseText().trimmed();
        if (text.isEmpty())
            text = e.driverText().trimmed();
        return text.isEmpty() ? QStringLiteral("unknown error") : text;
    }

private:
    QString m_name, m_error;
    bool m_open = false;
};

// An address as the databases give it: PostgreSQL's inet may carry its mask.
QString address(const QVariant& v) {
    QString text = v.toString().trimmed();
    if (text.endsWith(QLatin1String("/32")))
        text.chop(3);
    return text;
}

// The read failed: why, named with the database, into *error (when asked for); false.
bool cannotRead(const CAccountingConfig& config, const QString& why, QString* error) {
    if (error)
        *error = QStringLiteral("Cannot read the accounting database %1: %2")
                     .arg(config.describe(), why);
    // The constant false lets callers report and leave in one statement, "return fail(...)".
    return false;
}

} // namespace

CAccountingConfig CAccountingConfig::Read() {
    CAccountingConfig c;
    c.driver = Value(Setting::AcctDriver).trimmed();
    if (c.driver.isEmpty())
        c.driver = QStringLiteral("QSQLITE");
    c.database = Value(Setting::AcctDatabase);
    c.host = Value(Setting::AcctHost);
    c.port = Value(Setting::AcctPort);
    c.user = Value(Setting::AcctUser);
    // An empty password or secret bypasses CryptPass, so one that is not set stays empty.
    const QString password = Value(Setting::AcctPassword);
    c.password = password.isEmpty() ? QString() : CryptPass(password);
    c.server = Value(Setting::AcctServer).trimmed();
    const QString secret = Value(Setting::AcctSecret);
    c.secret = secret.isEmpty() ? QString() : CryptPass(secret);
    // Sets lower bounds for the stored numbers: a grace of -5 becomes 0, a timeout of 20 becomes
    // 100 ms, and negative retries become 0.
    c.graceSeconds = qMax(0, Value(Setting::AcctGraceSeconds));
    c.timeoutMs = qMax(100, Value(Setting::AcctTimeout));
    c.retries = qMax(0, Value(Setting::AcctRetries));
    return c;
}

QString CAccountingConfig::describe() const {
    if (isSqlite(*this))
        return sqliteFile(*this);
    // User "acct", no host, port 5432 and database "radius" give "acct@localhost:5432/radius";
    // with port 0 the ":5432" is left out.
    QString where = host.trimmed().isEmpty() ? QStringLiteral("localhost") : host.trimmed();
    if (port > 0)
        where += QLatin1Char(':') + QString::number(port);
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + where + QLatin1Char('/') +
           database.trimmed();
}

QDateTime CAccountingSource::TimeValue(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // Numbers are tried before text, so digits in a text column are read as Unix seconds too,
    // while "2024-05-01 10:00:00" does not convert and goes on to the parsers below. Zero or less
    // means no time.
    bool number = false;
    const qint64 seconds = value.toLongLong(&number);
    if (number)
        return seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Text without an offset is taken as local time. If neither pattern fits, the result is
    // invalid, which callers treat as no time.
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

bool CAccountingSource::openRecords(const QStringList& nasIps, QList<CAccountingRecord>* out,
                                    QString* error) const {
    // Cleared before any check, so an early failure does not leave the records of a previous call
    // behind.
    out->clear();
    const auto fail = [&](const QString& why) { return cannotRead(m_config, why, error); };
    if (!m_config.isSet())
        return fail(QStringLiteral("no accounting database is set"));
    CConnection connection(m_config);
    if (!connection.isOpen())
        return fail(connection.error());
    // No addresses would give "IN ()", which PostgreSQL and MySQL reject. The test comes after
    // opening, so a database that cannot be opened is reported even when there is nothing to ask
    // for.
    if (nasIps.isEmpty())
        return true;
    // The addresses are bound, one placeholder each: nothing read from a unit or a setting
    // becomes part of the statement's text.
    QStringList marks;
    for (qsizetype i = 0; i < nasIps.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery q(connection.db());
    // The rows are read once from front to back, which lets the driver avoid caching the whole
    // result.
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT radacctid, acctsessionid, acctuniqueid, username, "
                                  "nasipaddress, nasportid, framedipaddress, acctstarttime "
                                  "FROM radacct WHERE acctstoptime IS NULL AND nasipaddress IN "
                                  "(%1) ORDER BY acctstarttime, radacctid")
                       .arg(marks.join(QStringLiteral(", ")))))
        return fail(CConnection::reason(q.lastError()));
    for (const QString& ip : nasIps)
        q.addBindValue(ip);
    if (!q.exec())
        return fail(CConnection::reason(q.lastError()));
    while (q.next()) {
        CAccountingRecord r;
        // Values are fetched by position: indexes 0 to 7 must follow the order of the SELECT list.
        r.id = q.value(0).toLongLong();
        r.sessionId = q.value(1).toString();
        r.uniqueId = q.value(2).toString();
        r.user = q.value(3).toString();
        r.nasIp = address(q.value(4));
        r.nasPortId = q.value(5).toString();
        r.framedIp = address(q.value(6));
        r.start = TimeValue(q.value(7));
        out->append(r);
    }
    // next() also returns false when fetching breaks off, and without this test a partial list
    // would pass for a whole one. On this failure *out still holds the rows read so far, so
    // callers must go by the return value.
    if (q.lastError().isValid())
        return fail(CConnection::reason(q.lastError()));
    return true;
}

// Looks one record up by its radacctid. SendGhostStop calls it after the server has answered, to
// see whether the record was in fact closed.
bool CAccountingSource::stopTime(qint64 recordId, QDateTime* out, QString* error) const {
    *out = QDateTime();
    const auto fail = [&](const QString& why) { return cannotRead(m_config, why, error); };
    if (!m_config.isSet())
        return fail(QStringLiteral("no accounting database is set"));
    CConnection connection(m_config);
    if (!connection.isOpen())
        return fail(connection.error());
    QSqlQuery q(connection.db());
    if (!q.prepare(QStringLiteral("SELECT acctstoptime FROM radacct WHERE radacctid = ?")))
        return fail(CConnection::reason(q.lastError()));
    q.addBindValue(recordId);
    if (!q.exec())
        return fail(CConnection::reason(q.lastError()));
    if (q.next())
        *out = TimeValue(q.value(0));
    return true;
}
