/*
 * Collects the sessions of a Patton unit over SNMP. It first asks for the unit's active call
 * total, then checks for an interrupt, then walks the call table and hands a session row to
 * addRow() for each connected call. The total only bounds the walk, so collection goes on without
 * it.
 */
#include "collect/PattonCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <iterator>

QString CPattonCollector::identification() const {
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral(" Rev.") +
           TextAfterMarker(m_strSysDescr, QStringLiteral("Revision"));
}

// One walk of the call table; connected calls (state 9) become sessions. The unit's active
// call total lets the walk end as soon as all of them are found.
void CPattonCollector::collect() {
    QString totalText;
    oid_var total[] = {{".1.3.6.1.4.1.1768.5.25", &totalText}};
    int callTotal = -1; // no row count reaches it: the walk goes to the end of the table
    if (get(total, 1).ok()) {
        sendStatus(QStringLiteral("Active Call Total Retrieved."));
        callTotal = DecimalTextToInt(totalText);
    } else {
        // Not fatal: callTotal stays -1, which kept can never equal, so the callback never ends
        // the walk early.
        sendStatus(QStringLiteral("Unable To Retrieve Active Call Total."));
    }

    if (checkInterrupt() != Go)
        return;

    QString session, calling, user, onLine, recv, xmit, state, service, address, link, iface, dsp,
        mtu, idle, inOctets, outOctets;
    // Each column is tied to one of the strings above, and the callback below reads the current
    // row from them, so they must outlive the walk.
    oid_var items[] = {
        {".1.3.6.1.4.1.1768.5.100.1.1", &session},   {".1.3.6.1.4.1.1768.5.100.1.11", &calling},
        {".1.3.6.1.4.1.1768.5.100.1.56", &user},     {".1.3.6.1.4.1.1768.5.100.1.31", &onLine},
        {".1.3.6.1.4.1.1768.5.100.1.50", &recv},     {".1.3.6.1.4.1.1768.5.100.1.49", &xmit},
        {".1.3.6.1.4.1.1768.5.100.1.3", &state},     {".1.3.6.1.4.1.1768.5.100.1.4", &service},
        {".1.3.6.1.4.1.1768.5.100.1.10", &address},  {".1.3.6.1.4.1.1768.5.100.1.8", &link},
        {".1.3.6.1.4.1.1768.5.100.1.7", &iface},     {".1.3.6.1.4.1.1768.5.100.1.6", &dsp},
        {".1.3.6.1.4.1.1768.5.100.1.17", &mtu},      {".1.3.6.1.4.1.1768.5.100.1.32", &idle},
        {".1.3.6.1.4.1.1768.5.100.1.37", &inOctets}, {".1.3.6.1.4.1.1768.5.100.1.36", &outOctets}};
    constexpr int kItems = int(std::size(items));

    int kept = 0;
    walkRows(items, kItems, [&] {
        if (state == QLatin1String("9")) {
            sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
            CSessionRow row;
            row.username = user;
            row.elapsed = NormaliseTicksText(onLine, &row.elapsedHours);
            row.session = session;
            row.xmit = xmit;
            row.recv = recv;
            // Interface 2, link 1 and DSP 14 give "IF-2:LNK-1:DSP-14".
            row.modem = QStringLiteral("IF-") + iface + QStringLiteral(":LNK-") + link +
                        QStringLiteral(":DSP-") + dsp;
            row.ipAddress = address;
            row.alias = m_job.alias;
            row.mtu = mtu;
            row.inOctets = inOctets;
            row.outOctets = outOctets;
            row.idle = idle;
            row.hostName = hostNameFor(address);
            row.service = CodeName(
                service, {"None", "PPP", "SLIP", "RLogin", "Telnet", "TCPRAW", "SHELL"}, "None");
            addRow(row);
            // Counts connected calls only, to compare like with like. With a total of 3, the third
            // connected row makes the callback return false, however many other rows came before
            // it; with a total of 0 the first unconnected row already does.
            ++kept;
        }
        // Every connected call found: the step after it is the last.
        return kept != callTotal;
    });
}
