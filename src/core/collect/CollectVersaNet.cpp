#include "GetInfoThread.h"

#include "CollectCommon.h"
#include "QuorviaDoc.h"
#include "Snmp.h"
#include "TimeText.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"

#include <iterator>

// One walk of the session table, each session completed by its port's counters. A session is
// indexed by two numbers, kept as "part1.part2" for the hang-up to split again.
int CGetInfoThread::DoVersaNet() {
    sendIdentification(IdentificationHead(m_strSysName, m_strSysUpTime) + ' ');
    const int showAll = Value(Setting::ShowAllLucent);

    if (checkInterrupt() != Go)
        return 0;

    QString part1, part2, user, onLine, idle, address, service, xmit, recv;
    oid_var items[] = {
        {".1.3.6.1.4.1.2180.27.1.1.1", &part1},   {".1.3.6.1.4.1.2180.27.1.1.2", &part2},
        {".1.3.6.1.4.1.2180.27.1.1.3", &user},    {".1.3.6.1.4.1.2180.27.1.1.4", &onLine},
        {".1.3.6.1.4.1.2180.27.1.1.5", &idle},    {".1.3.6.1.4.1.2180.27.1.1.6", &address},
        {".1.3.6.1.4.1.2180.27.1.1.7", &service}, {".1.3.6.1.4.1.2180.27.1.1.8", &xmit},
        {".1.3.6.1.4.1.2180.27.1.1.9", &recv}};
    constexpr int kItems = int(std::size(items));

    WalkRows(items, kItems, [&] {
        // A free port has no user at all; a blank name is still someone's session.
        if (user.isEmpty() && !showAll)
            return true;
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');

        const QString index = part1 + '.' + part2;
        // A failed get leaves the counters "N/A".
        const QString na = QStringLiteral("N/A");
        QString mtu = na, inOctets = na, outOctets = na;
        oid_var counters[] = {{".1.3.6.1.4.1.2180.34.1.1.16." + index, &mtu},
                              {".1.3.6.1.4.1.2180.34.1.1.9." + index, &inOctets},
                              {".1.3.6.1.4.1.2180.34.1.1.10." + index, &outOctets}};
        SnmpGet(counters, 3, m_strHost, m_strCommunity, settingsTimeoutMs(), settingsRetries());
        const QString hostName = hostNameFor(address);

        const int minutes = DecimalTextToInt(onLine);
        m_csaUsername.append(user);
        m_csaElapsed.append(MinutesText(minutes));
        m_cuaElapsedHours.append(quint32(minutes < 0 ? 0 : minutes / 60));
        m_csaIdle.append(MinutesText(DecimalTextToInt(idle)));
        m_csaXmit.append(xmit);
        m_csaRecv.append(recv);
        m_csaModem.append('[' + part1 + ':' + part2 + ']');
        m_csaSession.append(index);
        m_csaIpAddress.append(address);
        m_csaService.append(CodeName(service, {"Auto", "Telnet", "PPP", "SLIP"}, "None"));
        m_csaAlias.append(m_strAlias);
        m_csaMTU.append(mtu);
        m_csaInOctets.append(inOctets);
        m_csaOutOctets.append(outOctets);
        m_csaHostName.append(hostName);
        return true;
    });
    return 0;
}
