#include "history/HistoryWriter.h"

#include "history/HistoryStore.h"

#include <algorithm>

CHistoryWriter::CHistoryWriter(const CHistoryConfig& config, QObject* parent)
    : QObject(parent), m_config(config) {
    m_thread = std::thread([this] { run(); });
}

CHistoryWriter::~CHistoryWriter() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CHistoryWriter::submit(const CPollSnapshot& snapshot) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(snapshot);
    }
    m_wake.notify_one();
}

bool CHistoryWriter::flush(int ms) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                           [this] { return m_queue.empty() && !m_busy; });
}

void CHistoryWriter::run() {
    // The store and its connection belong to this thread from start to end.
    CHistoryStore store(m_config);
    for (;;) {
        CPollSnapshot snapshot;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                break; // quitting with nothing left to write
            snapshot = std::move(m_queue.front());
            m_queue.pop_front();
            m_busy = true;
        }
        QString error;
        QStringList newly;
        bool ok = store.record(snapshot, &error);
        if (ok) {
            const QStringList now = store.flapping(snapshot.polledAt, m_config.flapSessions,
                                                   m_config.flapMinutes, &error);
            ok = error.isEmpty();
            QSet<QString> current;
            for (const QString& user : now) {
                current.insert(user);
                if (!m_flapping.contains(user))
                    newly.append(user);
            }
            if (ok)
                m_flapping = current;
        }
        // Emitted on the owner's thread; dropped if the writer is gone by then.
        if (ok)
            QMetaObject::invokeMethod(
                this, [this, newly] { Q_EMIT recorded(newly); }, Qt::QueuedConnection);
        else
            QMetaObject::invokeMethod(
                this, [this, error] { Q_EMIT failed(error); }, Qt::QueuedConnection);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_busy = false;
            // Closing with a database that cannot be reached: what is left would only wait
            // for it run by run, so it is given up.
            if (!ok && m_quit && !store.isOpen())
                m_queue.clear();
        }
        m_idle.notify_all();
    }
    store.close();
}
