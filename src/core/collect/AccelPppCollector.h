#pragma once

#include "collect/UnitCollector.h"

// accel-ppp (PPPoE, L2TP, PPTP, SSTP and IPoE concentrator): its own session table, indexed by
// the session id, under net-snmp's enterprise subtree.
class CAccelPppCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;

    // The object whose answer says the unit runs accel-ppp (its uptime), and the session
    // table's entry.
    static QString presenceOid();
    static QString tableEntryOid();
};
