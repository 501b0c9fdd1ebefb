#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// A thread owned by an object: started with a data pointer and a run kind, it runs
// threadProc. The owner waits for it for a bounded time only; an object whose thread is still
// blocked when its owner lets go of it is handed to the thread, which deletes it on ending.
class CThreadWrapper {
public:
    explicit CThreadWrapper(int priority = 0);
    virtual ~CThreadWrapper();
    CThreadWrapper(const CThreadWrapper&) = delete;
    CThreadWrapper& operator=(const CThreadWrapper&) = delete;

    // 1 when a thread was started, 0 while the previous one still runs.
    int start(void* data, int kind);
    // Waits up to the stop timeout for the thread to end; 1 when it ended, 0 when it is still
    // running (it is then left to finish on its own and must not touch its owner).
    int stop();
    int isRunning() const;
    // Waits up to ms milliseconds for the current run to end (the done event).
    bool waitDone(int ms) const;

    // Lets go of an object: deleted now when its thread has ended, otherwise by its thread
    // when that ends. Derived classes make their run give up (kill) before calling this.
    static void dispose(CThreadWrapper* object);

    static constexpr int kStopTimeoutMs = 2000;

protected:
    virtual int threadProc() { return 0; }
    // Runs on the thread after threadProc, once isRunning is false and before the done event.
    virtual void threadDone() {}
    // Derived destructors call this first, so no thread runs into a half-destroyed object.
    void joinOrDetach();

    void* m_pData = nullptr;
    int m_nKind = 0;
    int m_nPriority = 0;

private:
    void body();

    std::thread m_thread;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_doneChanged;
    bool m_bRunning = false;
    bool m_bDone = true;
    bool m_bDeleteWhenDone = false;
};
