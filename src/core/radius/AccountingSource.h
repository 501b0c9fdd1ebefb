#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Where the RADIUS accounting records are (FreeRADIUS's radacct table), read through Qt SQL,
// and where a ghost's Stop goes. Passwords and the secret are plain text here.
struct CAccountingConfig {
    QString driver = QStringLiteral("QSQLITE"); // QSQLITE, QPSQL or QMYSQL
    QString database; // SQLite: the file; else the database name. Empty: no accounting check
    QString host;
    int port = 0; // 0: the driver's own
    QString user, password;
    QString server; // the accounting server, host[:port] (1813 unless given)
    QString secret;
    int graceSeconds = 120; // an open record younger than this at the poll is not a ghost yet
    int timeoutMs = 3000;
    int retries = 2;

    bool isSet() const { return !database.trimmed().isEmpty(); }
    // The "Accounting" settings as they stand, the password and secret unscrambled.
    static CAccountingConfig Read();
    // The database for people: the file, or user@host:port/database (never the password).
    QString describe() const;
};

// One open accounting record (a Start without its Stop).
struct CAccountingRecord {
    qint64 id = 0; // radacctid
    QString sessionId, uniqueId, user, nasIp, nasPortId, framedIp;
    QDateTime start; // invalid when the record has none
};

// Reads open accounting records. Every call opens a connection of its own (a connection
// belongs to the thread that made it) and removes it after, so it may be used from any
// thread; nothing is ever written to the table.
class CAccountingSource {
public:
    explicit CAccountingSource(CAccountingConfig config) : m_config(std::move(config)) {}

    // The open records (no stop time) of the given NAS addresses, oldest first. False, with
    // "Cannot read the accounting database FILE: reason" in *error, when the database cannot
    // be opened or read.
    bool openRecords(const QStringList& nasIps, QList<CAccountingRecord>* out,
                     QString* error) const;
    // The stop time of the record, invalid while it is open or when there is no such record;
    // false with *error as above.
    bool stopTime(qint64 recordId, QDateTime* out, QString* error) const;

    // A time column's value as FreeRADIUS stores it: Unix seconds (SQLite), a timestamp
    // (PostgreSQL, MySQL), or its text.
    static QDateTime TimeValue(const QVariant& value);

private:
    CAccountingConfig m_config;
};
