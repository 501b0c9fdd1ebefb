#include "GetInfoThread.h"

#include "CollectCommon.h"
#include "QuorviaDoc.h"
#include "Snmp.h"
#include "TimeText.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"

#include <iterator>

// One walk of the port table, one row per port in use (every port with "ShowAllLucent").
// The port name goes into the modem column: hanging up a session needs it.
int CGetInfoThread::DoLucent() {
    const int os = int(m_strSysDescr.indexOf(QLatin1String("OS")));
    sendIdentification(IdentificationHead(m_strSysName, m_strSysUpTime) + ' ' +
                       (os >= 0 ? m_strSysDescr.mid(os) : m_strSysDescr));
    const int showAll = Value(Setting::ShowAllLucent);

    if (checkInterrupt() != Go)
        return 0;

    QString session, port, user, onLine, recv, xmit, service, address, idle, inOctets, outOctets;
    oid_var items[] = {
        {".1.3.6.1.4.1.307.3.2.1.1.1.5", &session},   {".1.3.6.1.4.1.307.3.2.1.1.1.2", &port},
        {".1.3.6.1.4.1.307.3.2.1.1.1.4", &user},      {".1.3.6.1.4.1.307.3.2.1.1.1.9", &onLine},
        {".1.3.6.1.4.1.307.3.2.1.1.1.11", &recv},     {".1.3.6.1.4.1.307.3.2.1.1.1.12", &xmit},
        {".1.3.6.1.4.1.307.3.2.1.1.1.6", &service},   {".1.3.6.1.4.1.307.3.2.1.1.1.14", &address},
        {".1.3.6.1.4.1.307.3.2.1.1.1.10", &idle},     {".1.3.6.1.4.1.307.3.2.1.1.1.16", &inOctets},
        {".1.3.6.1.4.1.307.3.2.1.1.1.17", &outOctets}};
    constexpr int kItems = int(std::size(items));

    WalkRows(items, kItems, [&] {
        // Idle ports report an empty or blank user.
        while (!user.isEmpty() && user.back().isSpace())
            user.chop(1);
        if (user.isEmpty() && !showAll)
            return true;
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
        quint32 hours = 0;
        m_csaUsername.append(user);
        m_csaElapsed.append(NormaliseTicksText(onLine, &hours));
        m_cuaElapsedHours.append(hours);
        m_csaSession.append(session);
        m_csaXmit.append(xmit);
        m_csaRecv.append(recv);
        m_csaModem.append(port);
        m_csaIpAddress.append(address);
        m_csaAlias.append(m_strAlias);
        // The port table has no MTU; PortMaster ports all run 1500.
        m_csaMTU.append(QStringLiteral("1500"));
        m_csaInOctets.append(inOctets);
        m_csaOutOctets.append(outOctets);
        m_csaIdle.append(NormaliseTicksText(idle));
        m_csaService.append(
            CodeName(service, {"None", "Network/PPP", "Login", "Device", "Two-Way"}, "None"));
        m_csaHostName.append(hostNameFor(address));
        return true;
    });
    return 0;
}
