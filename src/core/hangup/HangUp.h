#pragma once

#include "collect/UnitType.h"
#include "snmp/SnmpCredentials.h"

#include <QString>

#include <functional>

// The requests that end one session on a unit, one function per make. They are written once
// for both callers: the worker's automatic pass hands in the texts of a table row, the
// desktop hang-up command the texts of a list row. Each returns 1 when the unit accepted the
// hang-up, else 0; none retries, and every SNMP request opens and closes its own session.
// SNMP failures are not reported here: the caller decides what to tell the user. Each unit is
// asked with its own SNMP version and credentials (for SNMPv1 and SNMPv2c, its community).

// Where a hang-up ended: the unit accepted it; a read it needs first failed (nothing was
// set); its request failed or was not sent; a PortMaster console could not be reached or
// refused the login (nothing was asked of the unit).
enum class HangUpEnd { Done, ReadFailed, SetFailed, NoLogin };

// Ascend MAX/DUD: reads the session's index in the status table, then sets its entry to 1.
// Nothing is set when the read fails. Done, ReadFailed or SetFailed.
HangUpEnd HangUpAscendSession(const QString& session, const QString& host,
                              const CSnmpCredentials& snmp, int timeoutMs, int retries);
inline int HangUpAscend(const QString& session, const QString& host, const CSnmpCredentials& snmp,
                        int timeoutMs, int retries) {
    return HangUpAscendSession(session, host, snmp, timeoutMs, retries) == HangUpEnd::Done;
}

// Patton: sets the call's state to 10.
int HangUpPatton(const QString& session, const QString& host, const CSnmpCredentials& snmp,
                 int timeoutMs, int retries);

// VersaNet: names the call by its two index parts in one set, then triggers the hang-up.
// An empty or "N/A" session number sends nothing.
int HangUpVersaNet(const QString& session, const QString& host, const CSnmpCredentials& snmp,
                   int timeoutMs, int retries);

// Cisco AS5x00: resets the session's modem (set to 1, then to 2). A digital call cannot be
// ended this way: its service text "Digital" sends nothing and the reason goes to debugLog
// (when given). A modem text that names no slot and port sends nothing either.
int HangUpCisco(const QString& modem, const QString& service, const QString& host,
                const CSnmpCredentials& snmp, int timeoutMs, int retries,
                const std::function<void(const QString&)>& debugLog = {});

// accel-ppp: re-reads the session's user and, only when it is still the listed one, ends
// exactly that session by its session id (termBySID; never by user name, which would end
// every session of the user). Nothing is set when the read fails or names someone else.
int HangUpAccelPpp(const QString& session, const QString& user, const QString& host,
                   const CSnmpCredentials& snmp, int timeoutMs, int retries);

// The two index parts of a VersaNet session number "first.second": the texts before and
// after the first "."; a number without a dot gives two empty parts.
void SplitVersaNetSession(const QString& session, QString* first, QString* second);

// Slot and port of a Cisco modem text "[slot:port] + [...]". Returns 0 when the text is
// empty, "N/A", has no "+" or no ":" in its first brackets.
int SplitCiscoModem(const QString& modem, QString* slot, QString* port);

// The user name a unit gives a session now, read with one get from the make's session table
// (the user column of its description). A list may be minutes old and a unit reuses session
// numbers, so every hang-up reads this just before its request. Returns 1 with *user set when the
// unit answered; 0 when it did not, or when the make's rows name a modem or port rather than a
// session (PortMaster, Cisco, 3Com): there is nothing to compare then.
int ReadSessionUser(UnitMake make, const QString& session, const QString& host,
                    const CSnmpCredentials& snmp, int timeoutMs, int retries, QString* user);

// The status text when a session now belongs to someone else, or empty text when the unit
// still gives it to the listed user (blanks around and letter case do not count) or could
// not say: the request itself then decides.
QString SessionUserChangedText(UnitMake make, const QString& session, const QString& listedUser,
                               const QString& host, const CSnmpCredentials& snmp, int timeoutMs,
                               int retries);
