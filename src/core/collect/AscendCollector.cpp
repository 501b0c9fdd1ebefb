#include "AscendCollector.h"

#include "CollectCommon.h"
#include "TimeText.h"
#include "app/TextConvert.h"

namespace {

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

QString CAscendCollector::identification() const {
    const int lastSpace = int(m_strSysDescr.lastIndexOf(' '));
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral("  V:") +
           m_strSysDescr.mid(lastSpace + 1);
}

// Two walks: the session table gives the users, the call status table (matched by call
// reference) their times, modems and rates; each matched call adds its interface counters.
void CAscendCollector::collect() {
    oid_var timeUpItem[] = {{".1.3.6.1.4.1.529.9.2.0", &m_strTotalTimeUp}};
    bool& unreachable = m_unreachable;
    if (get(timeUpItem, 1)) {
        sendStatus(QStringLiteral("Total Time Up Retrieved"));
    } else {
        sendStatus(QStringLiteral("Unable To Retrieve Total Time Up."));
        // Without it no time on line can be worked out: the unit counts as stopped.
        unreachable = true;
    }
    const auto check = [&]() {
        if (unreachable && !killed()) {
            m_stopped = true;
            return Halt;
        }
        return checkInterrupt();
    };

    // Phase 1: sessions.
    Check checked = check();
    if (checked == Killed)
        return;
    if (checked == Go) {
        QString valid, user, address, callRef, service;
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
        int more = walkNext(items, 5, 1);
        if (!more) {
            checked = check();
            if (checked == Killed)
                return;
            if (checked == Go) {
                walkNext(nullptr, 0, 2);
                sendStatus(QStringLiteral("Retrieving Session Information . . ."));
                items = fallback;
                more = walkNext(items, 5, 1);
                if (!more)
                    sendStatus(QStringLiteral("Unable To Retrieve SNMP Information."));
            }
        }
        while (more) {
            checked = check();
            if (checked == Killed)
                return;
            if (checked == Halt)
                break; // phase 2 still runs for the sessions found so far
            if (IsValid(valid)) {
                user = user.toLower();
                CSessionRow row;
                row.callRef = callRef;
                row.username = user;
                row.ipAddress = address;
                row.service = AscendServiceName(service);
                row.hostName = hostNameFor(address);
                addRow(row);
            }
            sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
            more = walkNext(items, 5, 3);
        }
        noteWalk(QStringLiteral("session table"), true);
        walkNext(nullptr, 0, 2);
    }

    // Phase 2: call status.
    if (check() != Go)
        return;
    const int n = int(m_rows.size());
    if (n == 0) {
        sendStatus(QStringLiteral("No Users Found!"));
        return;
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
    int more = walkNext(items, 10, 1);
    if (!more) {
        walkNext(nullptr, 0, 2);
        sendStatus(QStringLiteral("Retrieving Call Status Information . . ."));
        items = fallback;
        more = walkNext(items, 10, 1);
        if (!more) {
            // The sessions stay with what phase 1 gave them.
            sendStatus(QStringLiteral("Cannot Retrieve Call Status Information"));
            noteWalk(QStringLiteral("call status table"), false);
            walkNext(nullptr, 0, 2);
            return;
        }
    }

    const long long timeUp = DecimalTextToInt(m_strTotalTimeUp);
    QStringList callRefs;
    for (const CSessionRow& r : m_rows)
        callRefs.append(r.callRef);
    // The interface counters of the matched calls, asked for together once the walk is done.
    QList<int> matchedRows;
    QList<QList<oid_var>> counterGets;
    int matched = 0;
    while (more) {
        const Check checkedRow = checkInterrupt();
        if (checkedRow == Killed)
            return;
        if (checkedRow == Halt)
            break;

        if (IsValid(valid)) {
            const int k = int(callRefs.indexOf(callRef));
            if (k >= 0) {
                CSessionRow& row = m_rows[k];
                long long d = timeUp - DecimalTextToInt(start);
                if (d < 0)
                    d = 0; // a call that began after the time-up reading
                row.elapsedHours = quint32(d / 3600);
                row.elapsed = SecondsText(d);
                row.modem = '[' + modemSlot + ':' + modemPort + QStringLiteral("] + [") + lineSlot +
                            ':' + linePort + ']';
                row.xmit = xmit;
                row.recv = recv;
                row.session = row.callRef;
                row.alias = m_job.alias;
                row.idle = QStringLiteral("N/A");
                matchedRows.append(k);
                counterGets.append({{".1.3.6.1.2.1.2.2.1.4." + ifIndex, &row.mtu},
                                    {".1.3.6.1.2.1.2.2.1.10." + ifIndex, &row.inOctets},
                                    {".1.3.6.1.2.1.2.2.1.16." + ifIndex, &row.outOctets}});
                // Once every session has its call, the rest of the table is of no use.
                if (++matched == n)
                    break;
            }
        }

        if (callRef != QLatin1String("0") && !callRef.isEmpty()) {
            sendStatus(QStringLiteral("Retrieving Call Stats: [") + VisibleText(callRef) + ']');
        } else {
            const QString working = QStringLiteral("Working . . . ");
            if (m_strStatus != working)
                sendStatus(working);
        }
        more = walkNext(items, 10, 3);
    }
    // A failed get leaves the three empty.
    rowGets(counterGets);
    if (killed())
        return;

    // Sessions without a call still carry their unit and their call reference as session.
    for (CSessionRow& row : m_rows) {
        const bool aliasWasEmpty = row.alias.isEmpty();
        if (row.session.isEmpty())
            row.alias = m_job.alias;
        if (aliasWasEmpty)
            row.session = row.callRef;
    }
    noteWalk(QStringLiteral("call status table"), false);
    walkNext(nullptr, 0, 2);
}
