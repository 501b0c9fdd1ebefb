#pragma once

#include "collect/UnitCollector.h"

// VersaNet ISP Accelerator: the session table and each port's counters.
class CVersaNetCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
};
