#pragma once

#include <QString>
#include <QStringList>

// What a unit's RADIUS side needs: the NAS-IP-Address its accounting records carry, and how
// its sessions are hung up when not by the make's own SNMP set or console: by a Disconnect-
// Request to its dynamic-authorization port.
struct CRadiusUnit {
    // The NAS-IP-Address of its accounting records; empty: the address the unit is asked at
    // (a unit behind NAT, or one that sends a loopback address, names its own).
    QString nasIp;
    // Hang up by Disconnect-Request (port, shared secret, the attributes that name the session)
    bool disconnect = false;
    int port = 3799;
    QString secret; // plain text here
    // Which of "User-Name", "Acct-Session-Id", "Framed-IP-Address", "NAS-IP-Address" name the
    // session in a request; Message-Authenticator is always sent.
    QStringList attributes = DefaultAttributes();

    static QStringList DefaultAttributes() {
        return {QStringLiteral("User-Name"), QStringLiteral("Acct-Session-Id"),
                QStringLiteral("Framed-IP-Address"), QStringLiteral("NAS-IP-Address")};
    }
    bool operator==(const CRadiusUnit&) const = default;
};
