#pragma once

#include "collect/UnitCollector.h"
#include "snmp/SnmpSession.h"

#include <atomic>
#include <future>

// Ascend MAX and MAX DUD: the session table and the call status table, walked side by side.
class CAscendCollector : public CUnitCollector {
public:
    using CUnitCollector::CUnitCollector;
    QString identification() const override;
    void collect() override;
    QStringList unreachableTexts() const override {
        return {QStringLiteral("Unable To Retrieve Total Time Up.")};
    }

private:
    // The session table's walk, run beside the call status table's.
    struct SessionWalk {
        QList<CSessionRow> rows;
        CSnmpWalk walk;
        QString lastText;
        std::promise<void> firstStep;
        std::atomic<bool> stopped{false}, done{false};
    };
    void walkSessions(CSnmpSession& session, SessionWalk& out);

    QString m_strTotalTimeUp; // seconds the unit has been running
};
