#pragma once

#include <atomic>
#include <thread>

// A UDP SNMP agent on loopback that answers every request with its own bindings and a chosen
// error status: what a unit does on tooBig, genErr or noSuchName. A flaw makes the answer one
// that must not be taken for a refusal.
class CErrorAgent {
public:
    enum class Flaw {
        None,           // a well-formed refusal
        NotResponse,    // the request sent back as it came, not as a response
        IndexTooLarge,  // the error index past the last binding
        RenamedBinding, // the first binding's name changed
        OtherPort,      // sent from another port of the agent's address
    };
    explicit CErrorAgent(int errorStatus, Flaw flaw = Flaw::None);
    ~CErrorAgent();
    int port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    void serve();
    int m_fd = -1;
    int m_port = 0;
    int m_status;
    Flaw m_flaw;
    int m_otherFd = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};
