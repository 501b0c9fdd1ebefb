#pragma once

#include "collect/UnitType.h"
#include "radius/RadiusUnit.h"
#include "snmp/SnmpCredentials.h"

#include <QString>

#include <atomic>
#include <functional>

// The hang-up of one session on its unit, given the unit's address, SNMP credentials and PortMaster
// credentials and the texts of the session's row; it knows no worker and no document. The
// automatic pass and quorvia-cli's hangup use it; each make's request is the one its
// description names (Makes.h).
class CSessionHangUp {
public:
    // The texts of a row that the requests need.
    struct Row {
        QString user, session, modem, service;
        QString ip; // its IP Address text (a Disconnect-Request may name the session by it)
    };

    int timeoutMs = 3000;
    int retries = 5;
    // Texts for the status line (a PortMaster login that failed, a session that changed hands).
    std::function<void(const QString& text)> status;
    // Lines for the hang-up debug log.
    std::function<void(const QString& text)> debugLog;
    // Ends a Disconnect-Request's wait for its reply.
    const std::atomic<bool>* cancel = nullptr;

    // The make of a unit from its description; MakeNone when it does not answer.
    UnitMake GetUnitType(const QString& host, const CSnmpCredentials& snmp);

    int HangUpAscend(const Row& row, const QString& host, const CSnmpCredentials& snmp);
    // PortMaster: a telnet login with the credentials "password[:port]" resets the session's
    // port (its modem text); SNMP is not used.
    int HangUpPortMaster(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                         const QString& credentials);
    int HangUpPatton(const Row& row, const QString& host, const CSnmpCredentials& snmp);
    int HangUpVersaNet(const Row& row, const QString& host, const CSnmpCredentials& snmp);
    int HangUpCisco(const Row& row, const QString& host, const CSnmpCredentials& snmp);
    int HangUpThreeCom(const Row& row, const QString& host, const CSnmpCredentials& snmp);
    // The make's request; any make without one fails.
    int HangUp(UnitMake make, const Row& row, const QString& host, const CSnmpCredentials& snmp,
               const QString& credentials);

    // Reads the unit's make, makes sure the unit still gives the session to the row's user,
    // then sends the make's request; 1 when the unit accepted it.
    int HangUpSession(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                      const QString& credentials);
    // The same for a unit with a RADIUS side: one set to hang up by Disconnect-Request is sent
    // one (its make, read first, says whether the Session text is the accounting session id);
    // any other goes the make's way.
    int HangUpSession(const Row& row, const QString& host, const CSnmpCredentials& snmp,
                      const QString& credentials, const CRadiusUnit& radius);

    // Why the last hang-up by Disconnect-Request did not end its session ("Session Context Not
    // Found (503)", "No reply from ..."); empty after one that did.
    QString m_strDynAuthError;

    // The make read by the last HangUpSession or GetUnitType, and the last description a unit
    // gave (kept when a later unit did not answer).
    UnitMake m_nUnitType = MakeNone;
    QString m_strSysDescr;

private:
    void say(const QString& text) const {
        if (status)
            status(text);
    }
};
