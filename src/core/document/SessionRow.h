#pragma once

#include <QString>

// One session as a collector reads it: a cell per column of the session table. A cell left
// empty stays empty text in the table.
struct CSessionRow {
    QString username, elapsed, idle, xmit, recv, inOctets, outOctets, mtu, modem, ipAddress,
        hostName, session, service, alias, callRef;
    quint32 elapsedHours = 0;
};
