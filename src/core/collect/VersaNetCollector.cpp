#include "collect/VersaNetCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <iterator>

QString CVersaNetCollector::identification() const {
    return IdentificationHead(m_strSysName, m_strSysUpTime) + ' ';
}

// One walk of the session table, each session completed by its port's counters, asked while
// the walk goes on. A session is indexed by two numbers, kept as "part1.part2" for the hang-up
// to split again.
void CVersaNetCollector::collect() {
    if (checkInterrupt() != Go)
        return;

    QString part1, part2, user, onLine, idle, address, service, xmit, recv;
    oid_var items[] = {
        {".1.3.6.1.4.1.2180.27.1.1.1", &part1},   {".1.3.6.1.4.1.2180.27.1.1.2", &part2},
        {".1.3.6.1.4.1.2180.27.1.1.3", &user},    {".1.3.6.1.4.1.2180.27.1.1.4", &onLine},
        {".1.3.6.1.4.1.2180.27.1.1.5", &idle},    {".1.3.6.1.4.1.2180.27.1.1.6", &address},
        {".1.3.6.1.4.1.2180.27.1.1.7", &service}, {".1.3.6.1.4.1.2180.27.1.1.8", &xmit},
        {".1.3.6.1.4.1.2180.27.1.1.9", &recv}};
    constexpr int kItems = int(std::size(items));

    walkRows(items, kItems, [&] {
        // A free port has no user at all; a blank name is still someone's session.
        if (user.isEmpty() && !m_job.showAll)
            return true;
        sendStatus(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');

        const QString index = part1 + '.' + part2;
        CSessionRow row;
        // A failed get leaves the counters "N/A".
        row.mtu = row.inOctets = row.outOctets = QStringLiteral("N/A");
        // The port's counters are asked while the walk goes on.
        queueCounterGet(int(m_rows.size()), {".1.3.6.1.4.1.2180.34.1.1.16." + index,
                                             ".1.3.6.1.4.1.2180.34.1.1.9." + index,
                                             ".1.3.6.1.4.1.2180.34.1.1.10." + index});
        row.hostName = hostNameFor(address);

        const int minutes = DecimalTextToInt(onLine);
        row.username = user;
        row.elapsed = MinutesText(minutes);
        row.elapsedHours = quint32(minutes < 0 ? 0 : minutes / 60);
        row.idle = MinutesText(DecimalTextToInt(idle));
        row.xmit = xmit;
        row.recv = recv;
        row.modem = '[' + part1 + ':' + part2 + ']';
        row.session = index;
        row.ipAddress = address;
        row.service = CodeName(service, {"Auto", "Telnet", "PPP", "SLIP"}, "None");
        row.alias = m_job.alias;
        addRow(row);
        return true;
    });
    drainRowGets();
}
