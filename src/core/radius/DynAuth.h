#pragma once

#include "collect/UnitType.h"
#include "radius/RadiusClient.h"
#include "radius/RadiusUnit.h"

#include <QString>

#include <atomic>

// A session as a Disconnect-Request names it.
struct CDynAuthSession {
    QString user;
    QString acctSessionId; // the accounting session id, where the make lists it
    QString framedIp;      // the session's IP address
    QString nasIp;         // the unit's NAS-IP-Address (its nasIp, else its address)
};

// Hang-up by Disconnect-Request (dynamic authorization): the request goes to the unit's
// address at its dynamic-authorization port, signed with its secret, naming the session by the
// attributes the unit is set to send, always with a Message-Authenticator.
class CDynAuth {
public:
    // The request for a session. A request that would name the session by its user name alone
    // (or by nothing) would end every session of that user on the NAS, so it is refused:
    // false with *why, and nothing may be sent.
    static bool BuildRequest(const CDynAuthSession& session, const CRadiusUnit& unit,
                             CRadiusPacket* packet, QString* why);

    // Sends the request to host (the unit's address, any ":port" after it is dropped) at the
    // unit's port. ok with text "Hung up" on a Disconnect-ACK; a Disconnect-NAK gives its
    // Error-Cause in words ("Session Context Not Found (503)"); no reply gives "No reply from
    // HOST: check the secret and that the NAS accepts requests from this address".
    static CRadiusResult Disconnect(const CDynAuthSession& session, const QString& host,
                                    const CRadiusUnit& unit, int timeoutMs, int retries,
                                    const std::atomic<bool>* cancel = nullptr);
    // The same with the stored wait for a reply and tries ("Accounting" Timeout and Retries).
    static CRadiusResult Disconnect(const CDynAuthSession& session, const QString& host,
                                    const CRadiusUnit& unit, const std::atomic<bool>* cancel);

    // The session a listed row names on a unit: the Session text is its accounting session id
    // where the make lists that there (accel-ppp), the IP Address text its address, and the
    // NAS-IP-Address is the unit's own or else the host part of the address it is asked at.
    static CDynAuthSession RowSession(UnitMake make, const QString& user, const QString& session,
                                      const QString& ip, const QString& unitAddress,
                                      const CRadiusUnit& unit);

    // An RFC 5176 Error-Cause in words with its number, "Missing Attribute (402)"; an unknown
    // cause is "Error-Cause N".
    static QString ErrorCauseText(quint32 cause);

    // The attribute names a unit may choose from, in the order they are written.
    static QStringList AttributeNames() { return CRadiusUnit::DefaultAttributes(); }
};
