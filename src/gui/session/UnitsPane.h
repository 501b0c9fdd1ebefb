#pragma once

#include "run/UnitPoll.h"

#include <QTreeWidget>

// One line per unit of a group window: what its last poll gave and a state, so a point of
// presence that is down or slow shows at once.
class CUnitsPane : public QTreeWidget {
    Q_OBJECT
public:
    explicit CUnitsPane(QWidget* parent = nullptr);

    enum Column {
        ColAlias,
        ColHost,
        ColSnmp,
        ColMake,
        ColSessions,
        ColDuration,
        ColTimeouts,
        ColRetries,
        ColLastAnswer,
        ColState,
        ColumnCount
    };

    // Shows the polls; `units` are the aliases and hosts of the group in file order, so a unit
    // not polled yet in this run still has its line ("not read").
    void Update(const QList<CUnitPoll>& polls, const QList<QPair<QString, QString>>& units);
    // The state text of a unit's line, or empty when the pane has no such unit.
    QString stateOf(const QString& alias) const;
};
