#pragma once

#include "UnitCollector.h"

// Ascend MAX and MAX DUD: the session table, then the call status table.
class CAscendCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
    QStringList unreachableTexts() const override {
        return {QStringLiteral("Unable To Retrieve Total Time Up.")};
    }

private:
    QString m_strTotalTimeUp; // seconds the unit has been running
};
