#pragma once

#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the host bar shows and remembers, without its widgets: the entries of the host box
// and the group box, the hosts used before with their communities, and the current host,
// community and group. The groups file loads it at start-up and saves the history back.
class CHostHistory {
public:
    // Host box entries in box order, most recent first.
    QStringList m_csaHostBox;
    // History: two parallel lists, entry i of the communities belonging to entry i of the
    // hosts. A host text may occur more than once; the first entry counts.
    QStringList m_csaHistoryHost;
    QStringList m_csaHistoryCommunity;
    // How each host of the history is asked (SNMPv1 unless set); parallel to the two above.
    QList<CSnmpCredentials> m_historySnmp;
    // Group box entries, in the order the sorted box shows them.
    QStringList m_csaGroupBox;

    QString m_strHost;
    QString m_strCommunity = QStringLiteral("public");
    QString m_strGroupName;
    CSnmpCredentials m_snmp; // how the current host is asked

    // Index of the first history entry with exactly this host text, or -1.
    int FindHost(const QString& host) const;
    void AddHistory(const QString& host, const QString& community,
                    const CSnmpCredentials& snmp = CSnmpCredentials());
    // Inserts a group name where the box, sorted without regard to case, would show it.
    void AddGroupEntry(const QString& name);
    // Empties the boxes and the history; the current texts stay.
    void ClearLists();
};
