#include "CiscoCollector.h"

#include "CollectCommon.h"
#include "TimeText.h"
#include "app/TextConvert.h"

#include <iterator>

QString CCiscoCollector::identification() const {
    QString ios = TextAfterMarker(m_strSysDescr, QStringLiteral("Version"));
    const int comma = int(ios.indexOf(','));
    ios = comma >= 0 ? ios.left(comma) : QString();
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral(" IOS: ") + ios;
}

// One walk of the active call table; each call is completed from its modem (analog) or its
// channel (digital), and from the counters of the interface that gives.
void CCiscoCollector::collect() {
    if (checkInterrupt() != Go)
        return;

    QString modemSlot, modemPort, part2, part1, part3, user, onLine, address, callType, session;
    oid_var items[] = {{".1.3.6.1.4.1.9.10.19.1.3.1.1.6", &modemSlot},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.7", &modemPort},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.10", &part2},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.9", &part1},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.11", &part3},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.3", &user},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.8", &onLine},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.4", &address},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.5", &callType},
                       {".1.3.6.1.4.1.9.10.19.1.3.1.1.14", &session}};
    constexpr int kItems = int(std::size(items));

    const QString na = QStringLiteral("N/A");
    walkRows(items, kItems, [&] {
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');

        // Whatever a failed get should have read stays "N/A".
        QString ifIndex = na, xmit = na, recv = na, sessionText = session;
        if (callType == QLatin1String("3")) {
            // A digital call uses no modem: it runs at the channel's rate, and the unit's
            // session number means nothing for it.
            xmit = recv = QStringLiteral("64000");
            modemSlot = modemPort = QStringLiteral("0");
            sessionText = na;
            oid_var channel[] = {
                {".1.3.6.1.4.1.9.10.19.1.1.1.1.13." + part1 + '.' + part2 + '.' + part3, &ifIndex}};
            rowGet(channel, 1);
        } else {
            const QString modem = modemSlot + '.' + modemPort;
            oid_var modemItems[] = {{".1.3.6.1.4.1.9.9.47.1.3.1.1.1." + modem, &ifIndex},
                                    {".1.3.6.1.4.1.9.9.47.1.3.1.1.14." + modem, &xmit},
                                    {".1.3.6.1.4.1.9.9.47.1.3.1.1.15." + modem, &recv}};
            rowGet(modemItems, 3);
        }
        CSessionRow row;
        row.mtu = row.inOctets = row.outOctets = na;
        if (ifIndex != na) {
            oid_var counters[] = {{".1.3.6.1.2.1.2.2.1.4." + ifIndex, &row.mtu},
                                  {".1.3.6.1.2.1.2.2.1.10." + ifIndex, &row.inOctets},
                                  {".1.3.6.1.2.1.2.2.1.16." + ifIndex, &row.outOctets}};
            rowGet(counters, 3);
        }
        row.hostName = hostNameFor(address);
        row.username = user;
        row.elapsed = NormaliseTicksText(onLine, &row.elapsedHours);
        row.xmit = xmit;
        row.recv = recv;
        row.modem = '[' + modemSlot + ':' + modemPort + QStringLiteral("] + [") + part1 + ':' +
                    part2 + ':' + part3 + ']';
        row.ipAddress = address;
        row.idle = na;
        row.service = CodeName(
            callType, {"Unknown", "Unknown", "Analog", "Digital", "v.110", "v.120"}, "Unknown");
        row.alias = m_job.alias;
        row.session = sessionText;
        addRow(row);
        return true;
    });
}
