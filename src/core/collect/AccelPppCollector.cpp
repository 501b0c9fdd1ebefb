#include "collect/AccelPppCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <iterator>

namespace {
const QString kEntry = QStringLiteral(".1.3.6.1.4.1.8072.100.2.1.1.");

QString column(int n) {
    return kEntry + QString::number(n);
}

// The session type as the Service column shows it.
QString typeName(const QString& code) {
    switch (DecimalTextToInt(code)) {
    case 1:
        return QStringLiteral("PPTP");
    case 2:
        return QStringLiteral("L2TP");
    case 3:
        return QStringLiteral("PPPoE");
    case 4:
        return QStringLiteral("IPoE");
    case 6:
        return QStringLiteral("SSTP");
    default:
        return QStringLiteral("None");
    }
}

// What the table has nothing for is shown as such.
QString orNA(const QString& text) {
    return text.isEmpty() ? QStringLiteral("N/A") : text;
}
} // namespace

QString CAccelPppCollector::presenceOid() {
    return QStringLiteral(".1.3.6.1.4.1.8072.100.1.1.1.0");
}

QString CAccelPppCollector::tableEntryOid() {
    return kEntry.chopped(1);
}

QString CAccelPppCollector::identification() const {
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral(" accel-ppp");
}

// One walk of the session table. The byte counters are Counter64: over SNMPv1 the agent skips
// them, and those cells stay "N/A".
void CAccelPppCollector::collect() {
    if (checkInterrupt() != Go)
        return;

    QString sid, ifName, user, address, type, upTime, rxBytes, txBytes;
    oid_var items[] = {{column(1), &sid},      {column(2), &ifName},  {column(3), &user},
                       {column(4), &address},  {column(5), &type},    {column(7), &upTime},
                       {column(10), &rxBytes}, {column(12), &txBytes}};
    constexpr int kItems = int(std::size(items));

    walkRows(items, kItems, [&] {
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
        CSessionRow row;
        const long long seconds = DecimalTextToInt(upTime);
        row.username = user;
        row.elapsed = SecondsText(seconds);
        row.elapsedHours = quint32(seconds < 0 ? 0 : seconds / 3600);
        // Idle time, rates and MTU are not in the table.
        row.idle = row.xmit = row.recv = row.mtu = QStringLiteral("N/A");
        row.inOctets = orNA(rxBytes);
        row.outOctets = orNA(txBytes);
        row.modem = ifName;
        row.ipAddress = address;
        row.hostName = hostNameFor(address);
        row.session = sid;
        row.service = typeName(type);
        row.alias = m_job.alias;
        addRow(row);
        return true;
    });
}
