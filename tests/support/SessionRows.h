/*
 * Flattens a session table into one text per row, its cells joined by "|" in a fixed order, so two
 * tables can be compared as plain string lists.
 */
#pragma once

#include "document/SessionTable.h"

#include <QString>
#include <QStringList>

// The rows of a session table as user|address|service|modem|elapsed|hours|xmit|recv|mtu|in|
// out|session|idle|callref, for comparing what two reads found.
inline QStringList sessionRowTexts(const CSessionTable& t) {
    QStringList rows;
    // value(i) gives a default for a column shorter than rowCount(), so such a row still yields
    // all its cells.
    for (int i = 0; i < t.rowCount(); ++i)
        rows
            << QStringList{t.m_csaUsername.value(i),  t.m_csaIpAddress.value(i),
                           t.m_csaService.value(i),   t.m_csaModem.value(i),
                           t.m_csaElapsed.value(i),   QString::number(t.m_cuaElapsedHours.value(i)),
                           t.m_csaXmit.value(i),      t.m_csaRecv.value(i),
                           t.m_csaMTU.value(i),       t.m_csaInOctets.value(i),
                           t.m_csaOutOctets.value(i), t.m_csaSession.value(i),
                           t.m_csaIdle.value(i),      t.m_csaCallRef.value(i)}
                   .join('|');
    return rows;
}
