#include "collect/PortMasterCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <iterator>

QString CPortMasterCollector::identification() const {
    const int os = int(m_strSysDescr.indexOf(QLatin1String("OS")));
    return IdentificationHead(m_strSysName, m_strSysUpTime) + ' ' +
           (os >= 0 ? m_strSysDescr.mid(os) : m_strSysDescr);
}

// One walk of the port table, one row per port in use (every port with "ShowAllLucent").
// The port name goes into the modem column: hanging up a session needs it.
void CPortMasterCollector::collect() {
    if (checkInterrupt() != Go)
        return;

    QString session, port, user, onLine, recv, xmit, service, address, idle, inOctets, outOctets;
    oid_var items[] = {
        {".1.3.6.1.4.1.307.3.2.1.1.1.5", &session},   {".1.3.6.1.4.1.307.3.2.1.1.1.2", &port},
        {".1.3.6.1.4.1.307.3.2.1.1.1.4", &user},      {".1.3.6.1.4.1.307.3.2.1.1.1.9", &onLine},
        {".1.3.6.1.4.1.307.3.2.1.1.1.11", &recv},     {".1.3.6.1.4.1.307.3.2.1.1.1.12", &xmit},
        {".1.3.6.1.4.1.307.3.2.1.1.1.6", &service},   {".1.3.6.1.4.1.307.3.2.1.1.1.14", &address},
        {".1.3.6.1.4.1.307.3.2.1.1.1.10", &idle},     {".1.3.6.1.4.1.307.3.2.1.1.1.16", &inOctets},
        {".1.3.6.1.4.1.307.3.2.1.1.1.17", &outOctets}};
    constexpr int kItems = int(std::size(items));

    // Every port of the unit has a row, so the walk counts its ports.
    int ports = 0;
    walkRows(items, kItems, [&] {
        ++ports;
        // Idle ports report an empty or blank user.
        while (!user.isEmpty() && user.back().isSpace())
            user.chop(1);
        if (user.isEmpty() && !m_job.showAll)
            return true;
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
        CSessionRow row;
        row.username = user;
        row.elapsed = NormaliseTicksText(onLine, &row.elapsedHours);
        row.session = session;
        row.xmit = xmit;
        row.recv = recv;
        row.modem = port;
        row.ipAddress = address;
        row.alias = m_job.alias;
        // The port table has no MTU; PortMaster ports all run 1500.
        row.mtu = QStringLiteral("1500");
        row.inOctets = inOctets;
        row.outOctets = outOctets;
        row.idle = NormaliseTicksText(idle);
        row.service =
            CodeName(service, {"None", "Network/PPP", "Login", "Device", "Two-Way"}, "None");
        row.hostName = hostNameFor(address);
        addRow(row);
        return true;
    });
    notePorts(ports);
}
