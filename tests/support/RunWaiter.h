#pragma once

#include "run/GetInfoThread.h"

#include <QObject>
#include <QTest>

// Counts the runs a worker has ended, as the test's thread sees them (queued, like a window
// sees them), so a run that ends before the test starts waiting is not missed.
class CRunWaiter : public QObject {
public:
    explicit CRunWaiter(CGetInfoThread* worker) {
        connect(
            worker, &CGetInfoThread::runEnded, this, [this] { ++m_ended; }, Qt::QueuedConnection);
    }
    // Waits until `count` runs have ended in all.
    bool waitFor(int count, int ms = 30000) {
        return QTest::qWaitFor([this, count] { return m_ended >= count; }, ms);
    }
    int ended() const { return m_ended; }

private:
    int m_ended = 0;
};
