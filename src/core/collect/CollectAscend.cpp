/*
 * Reads one unit's sessions from two SNMP tables and joins them by call reference. DoAscend asks
 * for the unit's running time, fills the user lists from the session table, then gives the other
 * lists the same row count and fills them by index from the call status table. Each phase has a
 * second table to fall back on when the first gives no row. WalkNext drives the walks: mode 1
 * starts one, 3 steps to the next row, 2 closes it. A kill returns at once, while a stop keeps the
 * rows found so far.
 */
#include "GetInfoThread.h"

#include "CollectCommon.h"
#include "QuorviaDoc.h"
#include "Snmp.h"
#include "TimeText.h"
#include "app/TextConvert.h"

namespace {

// Codes 0 and 1 both read "None"; 3 gives "PPP" and 15, the last in the table, "Multilink PPP". A
// code of 16 or more falls back to "None".
QString AscendServiceName(const QString& code) {
    return CodeName(code,
                    {"None", "None", "Other", "PPP", "SLIP", "Multichannel PPP", "X.25", "Combinet",
                     "Frame Relay", "Euraw", "EUUI", "Telnet", "Binary Telnet", "Raw TCP",
                     "Terminal Server", "Multilink PPP"},
                    "None");
}

// A row is in use when its valid flag reads 2.
bool IsValid(const QString& flag) {
    return flag == QLatin1String("2");
}

} // namespace

// Two walks: the session table gives the users, the call status table (matched by call
// reference) their times, modems and rates; each matched call adds its interface counters.
int CGetInfoThread::DoAscend() {
    const int lastSpace = int(m_strSysDescr.lastIndexOf(' '));
    // The version is the last word of the description. Without a space lastSpace is -1, so mid(0)
    // shows the whole description.
    sendIdentification(IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral("  V:") +
                       m_strSysDescr.mid(lastSpace + 1));

    // The start times in the call status table are subtracted from this reading, so it has to be
    // in hand before phase 2.
    oid_var timeUpItem[] = {{".1.3.6.1.4.1.529.9.2.0", &m_strTotalTimeUp}};
    if (SnmpGet(timeUpItem, 1, m_strHost, m_strCommunity, timeoutMs(), retries())) {
        sendStatus(QStringLiteral("Total Time Up Retrieved"));
    } else {
        sendStatus(QStringLiteral("Unable To Retrieve Total Time Up."));
        // Without it no time on line can be worked out: the unit counts as stopped.
        m_bUnreachable = 1;
    }

    // Phase 1: sessions.
    Check check = checkInterrupt();
    if (check == Killed)
        return 0;
    if (check == Go) {
        QString valid, user, address, callRef, service;
        // Both item arrays list the same five variables in the same order, so one loop can read
        // either table through the items pointer.
        oid_var first[] = {{".1.3.6.1.4.1.529.12.3.1.3", &valid},
                           {".1.3.6.1.4.1.529.12.3.1.4", &user},
                           {".1.3.6.1.4.1.529.12.3.1.5", &address},
                           {".1.3.6.1.4.1.529.12.3.1.1", &callRef},
                           {".1.3.6.1.4.1.529.12.3.1.7", &service}};
        // Older software keeps the sessions only in the status table.
        oid_var fallback[] = {{".1.3.6.1.4.1.529.12.2.1.2", &valid},
                              {".1.3.6.1.4.1.529.12.2.1.3", &user},
                              {".1.3.6.1.4.1.529.12.2.1.4", &address},
                              {".1.3.6.1.4.1.529.12.2.1.7", &callRef},
                              {".1.3.6.1.4.1.529.12.2.1.6", &service}};
        oid_var* items = first;
        sendStatus(QStringLiteral("Retrieving Session Information . . ."));
        int more = WalkNext(items, 5, 1);
        // WalkNext also returns 0 after a kill, so the interrupt check comes before the second
        // table is tried.
        if (!more) {
            check = checkInterrupt();
            if (check == Killed)
                return 0;
            if (check == Go) {
                // The first walk is closed before another starts, since both run on the same
                // m_walk.
                WalkNext(nullptr, 0, 2);
                sendStatus(QStringLiteral("Retrieving Session Information . . ."));
                items = fallback;
                more = WalkNext(items, 5, 1);
                if (!more)
                    sendStatus(QStringLiteral("Unable To Retrieve SNMP Information."));
            }
        }
        while (more) {
            check = checkInterrupt();
            if (check == Killed)
                return 0;
            if (check == Halt)
                break; // phase 2 still runs for the sessions found so far
            // A used row is appended to all five lists together. Index k must mean the same
            // session in each of them, because phase 2 finds k in m_csaCallRef and writes the
            // other columns at that place.
            if (IsValid(valid)) {
                user = user.toLower();
                m_csaCallRef.append(callRef);
                m_csaUsername.append(user);
                m_csaIpAddress.append(address);
                m_csaService.append(AscendServiceName(service));
                m_csaHostName.append(hostNameFor(address));
            }
            sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
            more = WalkNext(items, 5, 3);
        }
        // This judges the last table tried: a silent first table goes unmentioned when the second
        // one answers.
        noteWalk(QStringLiteral("session table"), true);
        WalkNext(nullptr, 0, 2);
    }

    // Phase 2: call status.
    if (checkInterrupt() != Go)
        return 0;
    const int n = rowCount();
    if (n == 0) {
        sendStatus(QStringLiteral("No Users Found!"));
        return 0;
    }

    QString valid, callRef, start, recv, modemSlot, modemPort, xmit, ifIndex, lineSlot, linePort;
    oid_var first[] = {
        {".1.3.6.1.4.1.529.11.16.1.3", &valid},     {".1.3.6.1.4.1.529.11.16.1.1", &callRef},
        {".1.3.6.1.4.1.529.11.16.1.4", &start},     {".1.3.6.1.4.1.529.11.16.1.5", &recv},
        {".1.3.6.1.4.1.529.11.16.1.9", &modemSlot}, {".1.3.6.1.4.1.529.11.16.1.10", &modemPort},
        {".1.3.6.1.4.1.529.11.16.1.14", &xmit},     {".1.3.6.1.4.1.529.11.16.1.11", &ifIndex},
        {".1.3.6.1.4.1.529.11.16.1.7", &lineSlot},  {".1.3.6.1.4.1.529.11.16.1.8", &linePort}};
    oid_var fallback[] = {
        {".1.3.6.1.4.1.529.11.2.1.2", &valid},     {".1.3.6.1.4.1.529.11.2.1.4", &callRef},
        {".1.3.6.1.4.1.529.11.2.1.3", &start},     {".1.3.6.1.4.1.529.11.2.1.5", &recv},
        {".1.3.6.1.4.1.529.11.2.1.9", &modemSlot}, {".1.3.6.1.4.1.529.11.2.1.10", &modemPort},
        {".1.3.6.1.4.1.529.11.2.1.14", &xmit},     {".1.3.6.1.4.1.529.11.2.1.11", &ifIndex},
        {".1.3.6.1.4.1.529.11.2.1.7", &lineSlot},  {".1.3.6.1.4.1.529.11.2.1.8", &linePort}};
    oid_var* items = first;
    sendStatus(QStringLiteral("Retrieving Call Status Information . . ."));
    int more = WalkNext(items, 10, 1);
    if (!more) {
        WalkNext(nullptr, 0, 2);
        sendStatus(QStringLiteral("Retrieving Call Status Information . . ."));
        items = fallback;
        more = WalkNext(items, 10, 1);
        if (!more) {
            // The sessions stay with what phase 1 gave them.
            sendStatus(QStringLiteral("Cannot Retrieve Call Status Information"));
            noteWalk(QStringLiteral("call status table"), false);
            WalkNext(nullptr, 0, 2);
            return 0;
        }
    }

    // Calls arrive in the table's own order, not in that of the sessions, so these lists get n
    // cells now and are written by index. An early return above leaves them unsized, and GetInfo
    // fills the gaps with fillUnsetCells.
    m_csaModem = QStringList(n);
    m_csaElapsed = QStringList(n);
    m_csaXmit = QStringList(n);
    m_csaRecv = QStringList(n);
    m_csaSession = QStringList(n);
    m_cuaElapsedHours = QList<quint32>(n, 0);
    m_csaAlias = QStringList(n);
    m_csaIdle = QStringList(n);
    m_csaInOctets = QStringList(n);
    m_csaOutOctets = QStringList(n);
    m_csaMTU = QStringList(n);

    const long long timeUp = DecimalTextToInt(m_strTotalTimeUp);
    int matched = 0;
    while (more) {
        // Read whatever the call's state; a failed get leaves the three empty.
        QString mtu, inOctets, outOctets;
        // The interface index comes from the row just read, so the counters are asked again at
        // each step, before the next WalkNext overwrites ifIndex.
        oid_var counters[] = {{".1.3.6.1.2.1.2.2.1.4." + ifIndex, &mtu},
                              {".1.3.6.1.2.1.2.2.1.10." + ifIndex, &inOctets},
                              {".1.3.6.1.2.1.2.2.1.16." + ifIndex, &outOctets}};
        SnmpGet(counters, 3, m_strHost, m_strCommunity, settingsTimeoutMs(), settingsRetries());

        const Check check = checkInterrupt();
        if (check == Killed)
            return 0;
        if (check == Halt)
            break;

        if (IsValid(valid)) {
            // A call whose reference phase 1 did not find gives -1 and is passed over.
            const int k = int(m_csaCallRef.indexOf(callRef));
            if (k >= 0) {
                // With a running time of 10000 seconds and a start at 2500, d is 7500: 2 whole
                // hours go to m_cuaElapsedHours, and the full 7500 seconds into the text.
                long long d = timeUp - DecimalTextToInt(start);
                if (d < 0)
                    d = 0; // a call that began after the time-up reading
                m_cuaElapsedHours[k] = quint32(d / 3600);
                m_csaElapsed[k] = SecondsText(d);
                m_csaModem[k] = '[' + modemSlot + ':' + modemPort + QStringLiteral("] + [") +
                                lineSlot + ':' + linePort + ']';
                m_csaXmit[k] = xmit;
                m_csaRecv[k] = recv;
                m_csaSession[k] = m_csaCallRef.at(k);
                m_csaAlias[k] = m_strAlias;
                m_csaMTU[k] = mtu;
                m_csaInOctets[k] = inOctets;
                m_csaOutOctets[k] = outOctets;
                m_csaIdle[k] = QStringLiteral("N/A");
                // Once every session has its call, the rest of the table is of no use.
                if (++matched == n)
                    break;
            }
        }

        if (callRef != QLatin1String("0") && !callRef.isEmpty()) {
            sendStatus(QStringLiteral("Retrieving Call Stats: [") + VisibleText(callRef) + ']');
        } else {
            // sendStatus keeps its last text in m_strStatus, so a run of rows without a call
            // reference sends this message once, not once a row.
            const QString working = QStringLiteral("Working . . . ");
            if (m_strStatus != working)
                sendStatus(working);
        }
        more = WalkNext(items, 10, 3);
    }

    // Sessions without a call still carry their unit and their call reference as session.
    for (int i = 0; i < n; ++i) {
        // Read before the alias is set below: an unmatched session has both cells empty and needs
        // both filled. Testing the alias afterwards would find it set and leave the session cell
        // empty. A matched row keeps its values.
        const bool aliasWasEmpty = m_csaAlias.at(i).isEmpty();
        if (m_csaSession.at(i).isEmpty())
            m_csaAlias[i] = m_strAlias;
        if (aliasWasEmpty)
            m_csaSession[i] = m_csaCallRef.at(i);
    }
    // Passing false means a fault in this table can mark the unit incomplete but not failed, as
    // the users are already known.
    noteWalk(QStringLiteral("call status table"), false);
    WalkNext(nullptr, 0, 2);
    return 0;
}
