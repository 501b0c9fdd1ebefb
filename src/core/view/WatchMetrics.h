#pragma once

#include "run/UnitPoll.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// One run of the watcher in the Prometheus text format, for node_exporter's textfile
// collector: sessions per group and unit, whether each unit answered, each unit's poll
// duration, requests, time-outs and retries, when it last answered, the run's duration and
// how many sessions the automatic hang-up pass ended.
struct CWatchMetrics {
    QString group; // the group watched; for a single unit, empty
    QList<CUnitPoll> units;
    int sessions = 0; // rows of the table after the run
    int hungUp = 0;
    qint64 runMs = 0;
    QDateTime finished;
    int runs = 0; // runs since the watcher started
    bool lastRunOk = true;
    // Users who reconnect again and again, from the session history; -1: not kept.
    int flappingUsers = -1;
    // The accounting check of the run, when an accounting database is set: the units checked
    // with their ghost and unaccounted sessions; a check that could not read the database
    // has none and accountingOk false.
    struct AccountingUnit {
        QString alias, host;
        int ghosts = 0, unaccounted = 0;
    };
    bool accountingChecked = false;
    bool accountingOk = true;
    QList<AccountingUnit> accounting;

    QByteArray Text() const;
    // A label value with backslash, double quote and line feed escaped.
    static QString LabelValue(const QString& text);
};
