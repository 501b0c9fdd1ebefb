#pragma once

#include "groups/GroupLists.h"
#include "radius/AccountingSource.h"
#include "radius/RadiusUnit.h"
#include "run/PollSnapshot.h"
#include "view/RowMarks.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

// An open accounting record whose session its NAS no longer has: a ghost.
struct CGhost {
    QString unit;  // the unit's name for people (alias, else host)
    QString alias; // the unit's alias (empty in a single-unit run)
    QString user, sessionId, uniqueId, ip, nasIp, port;
    QDateTime start;
    qint64 recordId = 0; // radacctid
};

// A live session with no open accounting record.
struct CUnaccounted {
    QString unit, alias;
    QString user, session, ip, port;
};

// A unit whose sessions were not compared with the accounting records, and why.
struct CUncheckedUnit {
    QString unit, alias, host;
    QString reason;
};

// A unit that was checked, with what was found on it (the watcher's figures).
struct CCheckedUnit {
    QString unit, alias, host, nasIp;
    int sessions = 0, records = 0, ghosts = 0, unaccounted = 0;
};

// What one check found. When error is set (the accounting database could not be read),
// nothing else is: no ghost is ever reported from a database that was not read.
struct CGhostReport {
    QDateTime polledAt;
    QList<CGhost> ghosts;
    QList<CUnaccounted> unaccounted;
    QList<CUncheckedUnit> notChecked;
    QList<CCheckedUnit> checked;
    QString error;

    bool ok() const { return error.isEmpty(); }
    // The unaccounted sessions as list marks (flapping users are not this check's).
    CRowMarks marks() const;
};

// How an open record is matched to a live session: by the accounting session id where the
// make shows it (accel-ppp's Session column), else by user name and IP address, else by
// user name and port.
// The NAS-IP-Address a unit's records carry: its own (groups file), else the host part of
// the address it was asked at.
QString UnitNasIp(const CUnitSnapshot& unit, const CRadiusUnit& radius);

// The comparison itself, over records already read: every unit of the snapshot whose table
// was read whole is checked against the records of its NAS-IP; a record not matched and
// started more than graceSeconds before the poll is a ghost.
CGhostReport MatchAccounting(const CPollSnapshot& snapshot,
                             const QHash<QString, CRadiusUnit>& unitsByAlias,
                             const QList<CAccountingRecord>& openRecords, int graceSeconds);

// The RADIUS side of a group's units by alias, as the checks below take it (the groups file
// as a document read it for its last group run).
QHash<QString, CRadiusUnit> RadiusUnitsOf(const CGroupLists& lists, const QString& group);

// Reads the open records of the checked units' NAS addresses and compares them. May run on
// any thread (the database connection is its own). unitsByAlias: the groups file's RADIUS
// settings by unit alias ("" for a single unit).
CGhostReport CheckAccounting(const CPollSnapshot& snapshot,
                             const QHash<QString, CRadiusUnit>& unitsByAlias,
                             const CAccountingConfig& config);

// The result of closing one ghost.
struct CGhostClose {
    CGhost ghost;
    bool closed = false;
    QString text; // "Closed", or why not
};

// Sends a Stop for one ghost; true when the accounting server acknowledged it, else false
// with the reason in *text.
using GhostStopSender = std::function<bool(const CGhost& ghost, QString* text)>;

// Sends one ghost's Stop to the accounting server of config ("AcctServer", "AcctSecret",
// with its time-out and retries); true when an Accounting-Response that checks out came back.
bool SendGhostStop(const CGhost& ghost, const CAccountingConfig& config,
                   const std::atomic<bool>* cancel, QString* text);

// Closes ghosts by sending their accounting server an Accounting-Request Stop each
// (terminate cause Lost-Service): the table itself is never edited. Each result goes to the
// administrator log with time, unit, user, session id and result. Runs on the calling thread
// (blocking for each reply); cancel ends it before the next ghost. The sender defaults to the
// accounting server and secret of config.
QList<CGhostClose> CloseGhosts(const QList<CGhost>& ghosts, const CAccountingConfig& config,
                               const std::atomic<bool>* cancel = nullptr,
                               const GhostStopSender& sender = {});
