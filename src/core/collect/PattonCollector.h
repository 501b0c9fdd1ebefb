/*
 * Plugs the reading of Patton call tables into CUnitCollector's overrides.
 */
#pragma once

#include "collect/UnitCollector.h"

// Patton: the call table.
class CPattonCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
    // The same text collect() sends when the total fails; change both together.
    QStringList unreachableTexts() const override {
        return {QStringLiteral("Unable To Retrieve Active Call Total.")};
    }
};
