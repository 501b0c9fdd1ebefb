/*
 * Keeps the host history as three parallel lists that grow and empty together, so an index from
 * FindHost fits them all, and keeps the group box sorted.
 */
#include "app/HostHistory.h"

int CHostHistory::FindHost(const QString& host) const {
    return int(m_csaHistoryHost.indexOf(host));
}

void CHostHistory::AddHistory(const QString& host, const QString& community,
                              const CSnmpCredentials& snmp) {
    m_csaHistoryHost.append(host);
    m_csaHistoryCommunity.append(community);
    m_historySnmp.append(snmp);
}

void CHostHistory::AddGroupEntry(const QString& name) {
    // after any equal entries, as a sorted box adds them
    qsizetype at = 0;
    // Equal names are passed too: "beta" added to {"Alpha", "Beta"} lands at index 2.
    while (at < m_csaGroupBox.size() &&
           m_csaGroupBox.at(at).compare(name, Qt::CaseInsensitive) <= 0)
        ++at;
    m_csaGroupBox.insert(at, name);
}

void CHostHistory::ClearLists() {
    m_csaHostBox.clear();
    m_csaHistoryHost.clear();
    m_csaHistoryCommunity.clear();
    m_historySnmp.clear();
    m_csaGroupBox.clear();
}
