#include "collect/CiscoCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <iterator>

QString CCiscoCollector::identification() const {
    QString ios = TextAfterMarker(m_strSysDescr, QStringLiteral("Version"));
    const int comma = int(ios.indexOf(','));
    ios = comma >= 0 ? ios.left(comma) : QString();
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral(" IOS: ") + ios;
}

// One walk of the active call table; each call is completed from its modem (analog) or its
// channel (digital), and from the counters of the interface that gives, asked while the walk
// goes on.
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

        // Whatever a failed get should have read stays "N/A". The gets go out while the walk
        // goes on; the interface's counters are asked once its index is known.
        const int at = int(m_rows.size());
        CSessionRow row;
        row.mtu = row.inOctets = row.outOctets = na;
        row.xmit = row.recv = na;
        const auto askCounters = [this, at, na](const QString& ifIndex) {
            if (ifIndex == na)
                return;
            queueCounterGet(at,
                            {".1.3.6.1.2.1.2.2.1.4." + ifIndex, ".1.3.6.1.2.1.2.2.1.10." + ifIndex,
                             ".1.3.6.1.2.1.2.2.1.16." + ifIndex});
        };
        QString sessionText = session;
        if (callType == QLatin1String("3")) {
            // A digital call uses no modem: it runs at the channel's rate, and the unit's
            // session number means nothing for it.
            row.xmit = row.recv = QStringLiteral("64000");
            modemSlot = modemPort = QStringLiteral("0");
            sessionText = na;
            queueRowGet({".1.3.6.1.4.1.9.10.19.1.1.1.1.13." + part1 + '.' + part2 + '.' + part3},
                        [askCounters](const QStringList* values) {
                            if (values && values->size() == 1)
                                askCounters(values->at(0));
                        });
        } else {
            const QString modem = modemSlot + '.' + modemPort;
            queueRowGet({".1.3.6.1.4.1.9.9.47.1.3.1.1.1." + modem,
                         ".1.3.6.1.4.1.9.9.47.1.3.1.1.14." + modem,
                         ".1.3.6.1.4.1.9.9.47.1.3.1.1.15." + modem},
                        [this, at, askCounters](const QStringList* values) {
                            if (!values || values->size() != 3)
                                return;
                            if (CSessionRow* r = rowAt(at)) {
                                r->xmit = values->at(1);
                                r->recv = values->at(2);
                            }
                            askCounters(values->at(0));
                        });
        }
        row.hostName = hostNameFor(address);
        row.username = user;
        row.elapsed = NormaliseTicksText(onLine, &row.elapsedHours);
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
    drainRowGets();
}
