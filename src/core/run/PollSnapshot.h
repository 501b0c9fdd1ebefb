#pragma once

#include "collect/UnitType.h"

#include <QDateTime>
#include <QList>
#include <QString>

class CQuorviaDoc;
struct CRunOutcome;

// One session as a run saw it: what the accounting check and the session history key on.
struct CSeenSession {
    QString user;
    QString ip;      // the IP Address column
    QString port;    // the Port column
    QString session; // the session number; the accounting session id where the make gives it
    QString service;
};

// One unit of a run as seen at its end: where it is, whether its table was read whole, and
// the sessions read from it in table order.
struct CUnitSnapshot {
    QString alias; // empty in a single-unit run
    QString host;
    QString address; // the address it was asked at (host and port as asked), or empty
    UnitMake make = MakeNone;
    bool reached = false;
    // Its session table was read whole: it answered, its make is read, nothing was left out
    // and the run was not stopped while it was read. Only such a unit may end sessions in
    // what is kept from earlier runs.
    bool complete = false;
    // The ports the unit says it has; 0 when it does not say.
    int ports = 0;
    QList<CSeenSession> sessions;

    // The unit's name for people: its alias, else its host.
    QString name() const { return alias.isEmpty() ? host : alias; }
};

// What one run saw, unit by unit, taken from the document and the run's outcome right after
// the run (under the document's table lock).
struct CPollSnapshot {
    QDateTime polledAt; // when the run ended
    QString group;      // the group run, or empty for a single unit
    QList<CUnitSnapshot> units;

    static CPollSnapshot Take(const CQuorviaDoc& doc, const CRunOutcome& outcome,
                              const QDateTime& polledAt = QDateTime::currentDateTime());
};
