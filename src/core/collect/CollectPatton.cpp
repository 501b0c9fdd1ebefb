/*
 * Collects one unit's connected calls in a single walk, with WalkRows doing the stepping and the
 * interrupt checks. DoPatton first asks for the number of active calls, then hands WalkRows a row
 * function that appends one entry to each session list for a call in the wanted state. The
 * function's result tells WalkRows whether to go on, which ties the length of the walk to that
 * number.
 */
#include "GetInfoThread.h"

#include "CollectCommon.h"
#include "QuorviaDoc.h"
#include "Snmp.h"
#include "TimeText.h"
#include "app/TextConvert.h"

#include <iterator>

// One walk of the call table; connected calls (state 9) become sessions. The unit's active
// call total lets the walk end as soon as all of them are found.
int CGetInfoThread::DoPatton() {
    sendIdentification(IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral(" Rev.") +
                       TextAfterMarker(m_strSysDescr, QStringLiteral("Revision")));

    QString totalText;
    // A failed get is no reason to give up: callTotal stays -1, and the walk is merely longer.
    oid_var total[] = {{".1.3.6.1.4.1.1768.5.25", &totalText}};
    int callTotal = -1; // no row count reaches it: the walk goes to the end of the table
    if (SnmpGet(total, 1, m_strHost, m_strCommunity, timeoutMs(), retries())) {
        sendStatus(QStringLiteral("Active Call Total Retrieved."));
        callTotal = DecimalTextToInt(totalText);
    } else {
        sendStatus(QStringLiteral("Unable To Retrieve Active Call Total."));
    }

    if (checkInterrupt() != Go)
        return 0;

    QString session, calling, user, onLine, recv, xmit, state, service, address, link, iface, dsp,
        mtu, idle, inOctets, outOctets;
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

    // Counts the appended calls, not the rows seen. With a total of 3, rows in other states are
    // passed over until the third call in state 9 makes kept equal to callTotal. A total of 0 ends
    // the walk at a first row in another state.
    int kept = 0;
    WalkRows(items, kItems, [&] {
        if (state == QLatin1String("9")) {
            sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
            quint32 hours = 0;
            // The lists are parallel, so a new column has to be appended here for each kept call,
            // or later rows would shift against the others.
            m_csaUsername.append(user);
            m_csaElapsed.append(NormaliseTicksText(onLine, &hours));
            m_cuaElapsedHours.append(hours);
            m_csaSession.append(session);
            m_csaXmit.append(xmit);
            m_csaRecv.append(recv);
            m_csaModem.append(QStringLiteral("IF-") + iface + QStringLiteral(":LNK-") + link +
                              QStringLiteral(":DSP-") + dsp);
            m_csaIpAddress.append(address);
            m_csaAlias.append(m_strAlias);
            m_csaMTU.append(mtu);
            m_csaInOctets.append(inOctets);
            m_csaOutOctets.append(outOctets);
            // Idle is stored as the unit reports it, whereas the time on line goes through
            // NormaliseTicksText, which also yields the hours.
            m_csaIdle.append(idle);
            m_csaHostName.append(hostNameFor(address));
            m_csaService.append(CodeName(
                service, {"None", "PPP", "SLIP", "RLogin", "Telnet", "TCPRAW", "SHELL"}, "None"));
            ++kept;
        }
        // Every connected call found: the step after it is the last.
        return kept != callTotal;
    });
    return 0;
}
