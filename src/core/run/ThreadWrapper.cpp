#include "run/ThreadWrapper.h"

#include <chrono>

CThreadWrapper::CThreadWrapper(int priority) : m_nPriority(priority) {}

CThreadWrapper::~CThreadWrapper() {
    joinOrDetach();
}

int CThreadWrapper::start(void* data, int kind) {
    std::unique_lock lock(m_lock);
    if (m_bRunning)
        return 0;
    if (m_thread.joinable()) {
        lock.unlock();
        m_thread.join();
        lock.lock();
    }
    m_pData = data;
    m_nKind = kind;
    m_bDone = false;
    m_bRunning = true;
    try {
        m_thread = std::thread(&CThreadWrapper::body, this);
    } catch (...) {
        m_bRunning = false;
        m_bDone = true;
        return 0;
    }
    return 1;
}

void CThreadWrapper::body() {
    threadProc();
    {
        // A new run may start from here on; it waits for this thread to finish first.
        std::lock_guard lock(m_lock);
        m_bRunning = false;
    }
    threadDone();
    std::unique_lock lock(m_lock);
    m_bDone = true;
    m_doneChanged.notify_all();
    if (m_bDeleteWhenDone) {
        lock.unlock();
        delete this; // the thread was detached when its owner let go
    }
}

int CThreadWrapper::stop() {
    std::unique_lock lock(m_lock);
    if (!m_thread.joinable())
        return 1;
    if (!m_doneChanged.wait_for(lock, std::chrono::milliseconds(kStopTimeoutMs),
                                [this] { return m_bDone; }))
        return 0;
    lock.unlock();
    m_thread.join();
    return 1;
}

int CThreadWrapper::isRunning() const {
    std::lock_guard lock(m_lock);
    return m_bRunning ? 1 : 0;
}

bool CThreadWrapper::waitDone(int ms) const {
    std::unique_lock lock(m_lock);
    return m_doneChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bDone; });
}

void CThreadWrapper::joinOrDetach() {
    std::unique_lock lock(m_lock);
    if (!m_thread.joinable())
        return;
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach(); // deleting itself at the end of its own run
        return;
    }
    lock.unlock();
    m_thread.join();
}

void CThreadWrapper::dispose(CThreadWrapper* object) {
    if (!object)
        return;
    {
        std::lock_guard lock(object->m_lock);
        if (object->m_thread.joinable() && !object->m_bDone) {
            // Never wait here: the thread may be blocked on a unit for a whole time-out.
            object->m_bDeleteWhenDone = true;
            object->m_thread.detach();
            return;
        }
    }
    delete object;
}
