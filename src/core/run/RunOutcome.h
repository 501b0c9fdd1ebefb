#pragma once

#include "collect/UnitCollector.h"
#include "collect/UnitType.h"
#include "hangup/AutoHangUpPass.h"
#include "run/UnitPoll.h"

#include <QList>
#include <QMetaType>
#include <QString>

// What a run of the collection worker reads: one unit, a group of units from the groups file,
// or the system information of one unit.
enum class RunKind { Unit = 0, Group = 1, SystemInfo = 2 };

// How a run of the collection worker ended and what it did, as one value for the window and
// quorvia-cli to decide from (never from a status text).
struct CRunOutcome {
    enum class End {
        Completed,            // every unit asked for was taken in turn
        Stopped,              // the operator stopped the run: the units under way kept what
                              // they had read, the rest of a group was not polled and no
                              // hang-up pass ran
        Killed,               // given up: nothing more reached the document
        GroupsFileUnreadable, // a group run could not read the groups file
        NoHost,               // a system information run had no address to ask
        UnknownGroup,         // the groups file holds no group of the name asked for
    };
    // One unit of the run, in file order.
    struct Unit {
        QString alias; // empty in a single-unit run
        QString host;  // as the groups file or the host bar gives it
        QString address;
        bool hostFound = true; // false: the name did not resolve, the unit was not polled
        bool reached = false;  // it answered (its system objects and what its make needs)
        UnitMake make = MakeNone;
        int rows = 0;
        ReadState read = ReadState::Complete;
        QString readText;     // why the read was incomplete or failed
        int ports = 0;        // the ports the unit has, where it tells (0: not told)
        bool stopped = false; // under way when the operator stopped the run
        CSnmpCounters counters;
        qint64 durationMs = 0;

        // "ALIAS (HOST): no answer" and the like; empty for a unit whose sessions were read.
        QString problem() const { return UnitProblemText(alias, host, hostFound, reached, make); }
    };
    // The automatic hang-up pass after a group run.
    struct Pass {
        bool ran = false;
        bool failed = false; // the rules file gave no usable rules
        bool dryRun = false;
        // The sessions it found, in the order found, each marked when it was hung up.
        QList<CAutoHangUpPass::Finding> findings;
        int hungUp = 0;
    };

    // The system objects of the last unit that answered them (a system information read, or a
    // unit of a collection).
    struct SystemInfo {
        bool answered = false; // the last read of them was answered
        UnitMake make =
            MakeNone; // the make read; after a failed read, that of the last description read
        QString descr, upTime, contact, name, location;
    };

    RunKind kind = RunKind::Unit;
    End end = End::Completed;
    QList<Unit> units;
    // Why the statistics log could not be written ("FILE: reason"), or empty.
    QString statLogError;
    // A message for the user that the run did not put before him from its own thread (the
    // groups file's syntax error); the owner shows it.
    QString message;
    Pass pass;
    SystemInfo system;

    // The units that did not answer (or whose names did not resolve), in file order.
    int unreachableUnits() const {
        int n = 0;
        for (const Unit& u : units)
            n += u.reached ? 0 : 1;
        return n;
    }
    // Every unit whose sessions could not be read at all, named with the reason, in file order.
    QStringList problems() const {
        QStringList lines;
        for (const Unit& u : units) {
            const QString line = u.problem();
            if (!line.isEmpty())
                lines << line;
        }
        return lines;
    }
    int unitsRead(ReadState read) const {
        int n = 0;
        for (const Unit& u : units)
            n += u.read == read ? 1 : 0;
        return n;
    }
};

Q_DECLARE_METATYPE(CRunOutcome)
Q_DECLARE_METATYPE(CRunOutcome::End)
Q_DECLARE_METATYPE(CRunOutcome::Unit)
