#pragma once

#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QStringList>

// The groups file as read: one entry per configured unit in file order in the six unit lists
// (always of equal length after a read without error), one entry per group in the last.
struct CGroupLists {
    QStringList m_csaUnitGroup;
    QStringList m_csaUnitAlias;
    QStringList m_csaUnitHost;
    QStringList m_csaUnitCommunity; // plain text
    QStringList m_csaUnitPassword;  // PortMaster administrator password, plain text, may be empty
    // How each unit is asked (SNMPv1 unless the file says otherwise); its community is the one
    // above, the passphrases are plain text here.
    QList<CSnmpCredentials> m_unitSnmp;
    QStringList m_csaGroupNames;

    void clearGroupLists() {
        m_csaUnitGroup.clear();
        m_csaUnitAlias.clear();
        m_csaUnitHost.clear();
        m_csaUnitCommunity.clear();
        m_csaUnitPassword.clear();
        m_unitSnmp.clear();
        m_csaGroupNames.clear();
    }
};
