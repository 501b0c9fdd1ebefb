#pragma once

#include "run/RunOutcome.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CQuorviaDoc;

// The automatic hang-up pass as the last step of a group run: over the document's table,
// with the units polled as the document lists them and the rules as the settings hold them.
struct CAutoPassStep {
    // Runs f on the document unless the run was killed; false when it was.
    std::function<bool(const std::function<void(CQuorviaDoc&)>&)> withDoc;
    // The SNMP time-out and retries of the hang-ups.
    int timeoutMs = 0, retries = 0;
    // Units of the run whose tables were not read whole and what was said of each: their rows
    // are left alone.
    QStringList incompleteUnits, incompleteTexts;
    // Only find the sessions.
    bool dryRun = false;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(const QString&)> status;
    // The table changed (a session was hung up).
    std::function<void()> tableChanged;

    // 0 when the pass ran, 1 when the rules file gave no usable rules; what it did goes into
    // pass (also when the run was killed while the polled units were read: nothing ran then).
    int run(CRunOutcome::Pass* pass) const;
};
