#pragma once

#include "collect/UnitCollector.h"

// Livingston and Lucent PortMaster: the port table.
class CPortMasterCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
};
