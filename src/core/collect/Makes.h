#pragma once

#include "collect/UnitType.h"
#include "hangup/HangUp.h"
#include "snmp/SnmpCredentials.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class CCollectorSink;
class CSnmpSession;
struct CSnmpResult;
class CUnitCollector;
struct CUnitJob;

// What a hang-up is given: the texts of the session's row, its unit and how the unit is asked.
struct CHangUpRequest {
    QString user, session, modem, service;
    QString host;
    CSnmpCredentials snmp;
    // PortMaster: "password[:port]" of the unit's console.
    QString password;
    int timeoutMs = 3000, retries = 5;
    // Why a request was not sent, for the hang-up debug log (when given).
    std::function<void(const QString& text)> debugLog;
};

// How a hang-up ended; reason is the console's text when a PortMaster could not be reached or
// refused the login (nothing was asked of the unit then).
struct CHangUpResult {
    HangUpEnd end = HangUpEnd::SetFailed;
    QString reason;
    bool done() const { return end == HangUpEnd::Done; }
};

// One make of remote access server, described once: how it is recognised, which collector
// reads its sessions, how a session is hung up, which object re-reads a session's user, and
// its names.
struct CMakeDescription {
    UnitMake make = MakeNone;
    // Its name in code, and the name the program shows (PortMaster: "Livingston").
    const char* name = "None";
    const char* displayName = "None";
    // Words of a system description that name the make (letter case counts); empty for a make
    // that a description does not name.
    QStringList words;
    // Whether the hang-up command's rule knows the make by its words (3Com it does not).
    bool firstWordRule = true;
    // The object a unit whose description names no make answers when it runs this make.
    QString presenceOid;
    // Its collector; null when its sessions are not read.
    std::unique_ptr<CUnitCollector> (*collector)(const CUnitJob& job, CCollectorSink* sink,
                                                 const std::atomic<bool>* cancel) = nullptr;
    // Its hang-up of one session; null when it has none (fails at once, sends nothing).
    CHangUpResult (*hangUp)(const CHangUpRequest& request) = nullptr;
    // The column of its session table that names a session's user now (the session text, or
    // sessionIndex of it, is the index); empty when its rows name a modem or port rather than
    // a session.
    QString userColumn;
    QString (*sessionIndex)(const QString& session) = nullptr;
};

// Every make, in the order its words are tested (the table is in Makes.cpp: adding a make is
// one description there and one collector).
const QList<CMakeDescription>& MakeDescriptions();
// The description of a make; the one of MakeNone for a code that names none.
const CMakeDescription& MakeDescription(UnitMake make);

// The two rules that recognise a make from a unit's description.
enum class MakeRule {
    // The collector's: every make's words are tested in turn and the last match wins.
    LastWord,
    // The hang-up command's: the first match wins; a make outside this rule is not known.
    FirstWord
};
UnitMake RecogniseMake(const QString& sysDescr, MakeRule rule);

// The system objects read with a unit's description, in one request; those not given are not
// asked for. A failed read leaves every text as it was.
struct CSystemObjects {
    QString* descr = nullptr;
    QString* upTime = nullptr;
    QString* contact = nullptr;
    QString* name = nullptr;
    QString* location = nullptr;
};

// Reads a unit's make: its description (with the other system objects given), recognised by
// rule, and when it names no make, the presence object of each make that has one. Returns
// MakeNone when the unit did not answer (read, when given, says how the read of the system
// objects ended: ok when the unit answered, cancelled when nothing was asked). afterRead, when
// given, runs once the system objects are read or failed, before anything else is asked; false from
// it asks nothing more and gives the description's make. Nothing is asked once cancel is set. Over
// the given session, or over a session of its own for each request.
UnitMake ReadUnitMake(CSnmpSession& session, const CSystemObjects& objects, MakeRule rule,
                      const std::atomic<bool>* cancel = nullptr, CSnmpResult* read = nullptr,
                      const std::function<bool(bool answered)>& afterRead = {});
UnitMake ReadUnitMake(const QString& host, const CSnmpCredentials& snmp, int timeoutMs, int retries,
                      const CSystemObjects& objects, MakeRule rule,
                      const std::atomic<bool>* cancel = nullptr, CSnmpResult* read = nullptr,
                      const std::function<bool(bool answered)>& afterRead = {});
