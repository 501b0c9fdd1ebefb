#pragma once

#include "collect/UnitType.h"
#include "snmp/SnmpCredentials.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What the last poll of one unit gave, kept per unit in file order for the units pane and the
// watcher's metrics.
struct CUnitPoll {
    enum class State { Answering, Slow, Incomplete, Unreachable, NotRead };

    QString alias;         // empty in a single-unit run
    QString host;          // as the groups file or the host bar gives it
    bool hostFound = true; // false: the name did not resolve, the unit was not asked
    // How the unit was asked: its SNMP version and, for SNMPv3, the security level.
    CSnmpCredentials::Version version = CSnmpCredentials::Version::V1;
    CSnmpCredentials::Level level = CSnmpCredentials::Level::NoAuthNoPriv;
    UnitMake make = MakeNone; // make code (UnitType.h); 0 when none was recognised
    int sessions = 0;
    qint64 durationMs = 0;
    // SNMP requests sent, requests that got no answer after every retry, and retries sent.
    int requests = 0, timeouts = 0, retries = 0;
    // When a poll of this unit last answered (carried over from earlier runs); invalid if never.
    QDateTime lastAnswered;
    State state = State::NotRead;
    // What was said about a unit that did not answer or whose tables were not read whole.
    QString text;
};

// A line that names a unit whose sessions could not be read at all, and why: "ALIAS (HOST):
// no answer", "ALIAS (HOST): make not read (3Com)", "ALIAS (HOST): make not recognised"; a
// unit of a single-unit run (no alias) is named by its host, and a silent one gets the likely
// causes. Empty for a unit whose make's sessions were read.
QString UnitProblemText(const QString& alias, const QString& host, bool hostFound, bool answered,
                        UnitMake make);
QString UnitProblemText(const CUnitPoll& poll);

// "answering", "slow", "incomplete", "unreachable", "not read"
QString UnitPollStateText(CUnitPoll::State state);
// The state of a poll from what it gave: a unit that answered is slow when it needed a retry
// or took at least slowMs.
CUnitPoll::State UnitPollState(bool answered, bool recognised, bool incomplete, int retries,
                               int timeouts, qint64 durationMs, int slowMs);
