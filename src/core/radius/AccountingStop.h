#pragma once

#include "radius/RadiusClient.h"

#include <QDateTime>
#include <QString>

#include <atomic>

// An Accounting-Request Stop that closes an accounting record whose session is no longer on its
// unit (a ghost): the server ends the record as it would for a Stop from the NAS.
struct CAcctStop {
    QString acctSessionId; // required
    QString user;
    QString nasIp;     // the NAS-IP-Address of the record; required
    QString framedIp;  // Framed-IP-Address, sent when not empty
    QString nasPortId; // NAS-Port-Id, sent when not empty
    // Event-Timestamp; now when not valid.
    QDateTime eventTime;
    quint32 terminateCause = AcctTerminateLostService;
};

// The Stop as a packet (identifier and authenticator are set when sent). False with *why when
// the record lacks its session id or NAS-IP-Address, or an address is not IPv4.
bool BuildAccountingStop(const CAcctStop& stop, CRadiusPacket* packet, QString* why);

// Sends the Stop to the accounting server "host[:port]" (port 1813 when none) with its shared
// secret; ok when an Accounting-Response that checks out came back, the record is then closed.
// text: "Closed" or why not ("No reply from HOST: ...", a refused record, a bad server text).
CRadiusResult SendAccountingStop(const CAcctStop& stop, const QString& server,
                                 const QString& secret, int timeoutMs, int retries,
                                 const std::atomic<bool>* cancel = nullptr);
