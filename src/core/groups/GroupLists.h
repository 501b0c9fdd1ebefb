#pragma once

#include "radius/RadiusUnit.h"
#include "snmp/SnmpCredentials.h"

#include <QList>
#include <QString>
#include <QStringList>

// One configured unit of a group: where it is and how it is asked.
struct CGroupUnit {
    QString group; // its group's name without trailing blanks
    QString alias;
    QString host;
    QString community; // plain text
    QString password;  // PortMaster administrator password, plain text, may be empty
    // How the unit is asked (SNMPv1 unless the file says otherwise); its community is the one
    // above, the passphrases are plain text here.
    CSnmpCredentials snmp = CSnmpCredentials();
    // Its NAS-IP-Address in accounting and its hang-up by Disconnect-Request, if set.
    CRadiusUnit radius = CRadiusUnit();
};

// The groups file as read: one record per configured unit in file order, one name per group.
struct CGroupLists {
    QList<CGroupUnit> m_units;
    QStringList m_csaGroupNames;

    void clearGroupLists() {
        m_units.clear();
        m_csaGroupNames.clear();
    }
};
