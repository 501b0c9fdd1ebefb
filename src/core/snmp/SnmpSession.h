#pragma once

#include "snmp/SnmpCredentials.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <list>

#include <memory>
#include <netinet/in.h>
#include <vector>

struct snmp_pdu;
struct variable_list;

// Why a request ended: an answer, no answer after every retry, the agent's refusal (its error
// status with the index of the binding it names; a refusal ends the request at once, unretried),
// a request that could not be built or sent, a run that gave up on it, or an SNMPv3 unit that
// did not take the user or keys (status: the library's error code, from the unit's report or
// from the session's engine discovery).
struct CSnmpResult {
    enum class Kind { Ok, TimedOut, AgentError, BadRequest, Cancelled, SecurityError };
    Kind kind = Kind::Ok;
    long status = 0;
    long index = 0;
    // An encrypted SNMPv3 request: a unit that cannot decrypt it drops it without a word.
    bool encrypted = false;
    bool ok() const { return kind == Kind::Ok; }
    // "time-out", "agent error 5 (binding 2)", "bad request", "cancelled", "authentication
    // failure (...)"; empty when ok.
    QString text() const;
};

// The reason an SNMPv3 exchange failed, from the library's error code: "unknown user",
// "authentication failure (wrong authentication passphrase or protocol)", ...
QString SnmpSecurityErrorText(long code);

// The name of an SNMP error status ("noSuchName", "genErr", ...), or "error status N".
QString SnmpErrorStatusName(long status);

// Requests sent, requests that got no answer after every retry, and retries sent.
struct CSnmpCounters {
    int requests = 0, timeouts = 0, retries = 0;
    CSnmpCounters& operator+=(const CSnmpCounters& o) {
        requests += o.requests;
        timeouts += o.timeouts;
        retries += o.retries;
        return *this;
    }
};

// One net-snmp session to one agent, kept for as long as its owner polls the unit. Requests
// are asynchronous: several may be outstanding, each completed by its handler from wait().
// A cancel flag set by another thread ends every outstanding request within a short slice.
class CSnmpSession {
public:
    // Decides whether a response is the answer to the request sent.
    using Acceptor = std::function<bool(const snmp_pdu*)>;
    // The outcome of one request; response is the agent's answer when the result is ok or an
    // agent error (it belongs to the session and is freed after the handler returns).
    using Handler = std::function<void(const CSnmpResult&, const snmp_pdu* response)>;

    CSnmpSession(const QString& agent, const QString& community, int timeoutMs, int retries,
                 const std::atomic<bool>* cancel = nullptr, bool version2c = false);
    // A session of the unit's own version and credentials. An SNMPv3 session learns the
    // unit's engine id, boots and time as it opens (a wait of up to the time-out and retries);
    // it keeps them for as long as it lives.
    CSnmpSession(const QString& agent, const CSnmpCredentials& credentials, int timeoutMs,
                 int retries, const std::atomic<bool>* cancel = nullptr);
    ~CSnmpSession();
    CSnmpSession(const CSnmpSession&) = delete;
    CSnmpSession& operator=(const CSnmpSession&) = delete;

    bool isOpen() const { return m_handle != nullptr; }
    // Why the session could not be opened (an SNMPv3 unit that refused the user or did not
    // answer its engine discovery): a result that is not ok, else ok.
    const CSnmpResult& openResult() const { return m_openResult; }
    CSnmpCredentials::Version version() const { return m_credentialsVersion; }
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    int timeoutMs() const { return m_timeoutMs; }
    int retries() const { return m_retries; }

    // Sends a request carrying a copy of the bindings (a GetBulk takes nonRepeaters and
    // maxRepetitions, and goes out as SNMPv2c whatever the session speaks otherwise); done
    // runs from wait() once it has ended. False when it could not be sent: done has then
    // already run with the reason. A one-try request ends after one time-out, unretried (while
    // it is outstanding, the session's other requests get no retries either).
    bool send(int command, const variable_list* bindings, Acceptor accept, Handler done,
              long nonRepeaters = 0, long maxRepetitions = 0, bool oneTry = false);
    int outstanding() const { return int(m_pending.size()); }
    // Waits for the next answer or time-out and runs the handlers of what ended; false when
    // nothing is outstanding. A cancel ends every outstanding request as cancelled.
    bool wait();
    // One request, waited for: the accepted response (the caller frees it), or null.
    snmp_pdu* request(int command, const variable_list* bindings, const Acceptor& accept,
                      CSnmpResult* result = nullptr, long nonRepeaters = 0, long maxRepetitions = 0,
                      bool oneTry = false);

    CSnmpCounters counters;

    // Acceptors of the request kinds: a get or set is answered by exactly the names asked for;
    // a get-next by one binding per name, each past the name it follows (or noSuchName); a
    // GetBulk by bindings past the names asked for (endOfMibView may repeat a name), or by
    // tooBig echoing the names asked for.
    static Acceptor exactAnswer(const variable_list* asked);
    static Acceptor nextAnswer(const variable_list* asked);
    static Acceptor bulkAnswer(const variable_list* asked);

private:
    struct Pending;
    static int received(int op, struct snmp_session*, int, snmp_pdu* pdu, void* magic);
    static bool isRefusal(const Pending* p, const snmp_pdu* pdu);
    // Whether a datagram came from the address and port the session sends to.
    bool fromPeer(const snmp_pdu* pdu) const;
    void finish(Pending* p, const CSnmpResult& result, snmp_pdu* response);
    void setLibraryRetries(int retries);
    void open(const QString& agent, const CSnmpCredentials& credentials);
    static bool ownKeys(const struct snmp_session& asked);
    // The engine id of the unit at peer, or empty with the library's error code.
    QByteArray discoverEngine(const QByteArray& peer, int* error) const;

    void* m_handle = nullptr;
    sockaddr_in m_peer{};
    bool m_peerKnown = false;
    QByteArray m_community;
    int m_timeoutMs = 0, m_retries = 0;
    long m_version = 0; // of every request but GetBulk
    CSnmpCredentials::Version m_credentialsVersion = CSnmpCredentials::Version::V1;
    bool m_encrypted = false;
    CSnmpResult m_openResult;
    // One-try requests outstanding: the library's retries stay 0 while there are any.
    int m_oneTry = 0;
    const std::atomic<bool>* m_cancel = nullptr;
    std::list<std::unique_ptr<Pending>> m_pending, m_finished;
    // Requests that ended inside the library's read, handled once it has returned.
    std::vector<std::pair<Pending*, std::pair<CSnmpResult, snmp_pdu*>>> m_ended;
};
