#pragma once

#include "collect/UnitCollector.h"

// Cisco AS5x00: the active call table, completed from modems or channels.
class CCiscoCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
};
