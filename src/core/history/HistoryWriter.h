#pragma once

#include "history/HistoryConfig.h"
#include "run/PollSnapshot.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Keeps runs in the session history on a thread of its own, so that neither a window nor
// the watcher waits for the database. Snapshots are written in the order submitted; what is
// still queued is written before the writer goes.
class CHistoryWriter : public QObject {
    Q_OBJECT
public:
    explicit CHistoryWriter(const CHistoryConfig& config, QObject* parent = nullptr);
    // Writes what is queued, then ends its thread.
    ~CHistoryWriter() override;

    // Queues a run's snapshot and returns at once.
    void submit(const CPollSnapshot& snapshot);
    // Waits until everything submitted so far has been written or has failed; false when
    // `ms` ran out first. For the command line, which ends right after its run.
    bool flush(int ms = 30000);

Q_SIGNALS:
    // A snapshot was kept; the users who are now found reconnecting again and again and were
    // not after the writer's previous snapshot (sorted).
    void recorded(const QStringList& newlyFlappingUsers);
    // A snapshot could not be kept (the database cannot be opened or written).
    void failed(const QString& why);

private:
    void run();

    const CHistoryConfig m_config;
    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    std::deque<CPollSnapshot> m_queue;
    bool m_busy = false;
    bool m_quit = false;
    QSet<QString> m_flapping; // the writer's thread only
    std::thread m_thread;
};
