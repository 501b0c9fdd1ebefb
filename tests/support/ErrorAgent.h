#pragma once

#include <atomic>
#include <thread>

// A UDP SNMP agent on loopback that answers every request with its own bindings and a chosen
// error status: what a unit does on tooBig, genErr or noSuchName.
class CErrorAgent {
public:
    explicit CErrorAgent(int errorStatus);
    ~CErrorAgent();
    int port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    void serve();
    int m_fd = -1;
    int m_port = 0;
    int m_status;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
