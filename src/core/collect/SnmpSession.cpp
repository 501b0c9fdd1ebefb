#include "SnmpSession.h"

#include "Snmp.h"

#include <algorithm>
#include <cerrno>
#include <iterator>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/library/snmp_transport.h>

#include <cstring>

namespace {

// The longest a wait sleeps before it looks at the cancel flag again.
constexpr long kCancelSliceUs = 50 * 1000;

int bindingCount(const variable_list* v) {
    int n = 0;
    for (; v; v = v->next_variable)
        ++n;
    return n;
}

bool sameName(const variable_list* a, const variable_list* b) {
    return a->name_length > 0 &&
           snmp_oid_compare(a->name, a->name_length, b->name, b->name_length) == 0;
}

// The highest error status each version defines: SNMPv1 tooBig..genErr, SNMPv2c up to
// inconsistentName.
long maxErrorStatus(long version) {
    return version == SNMP_VERSION_1 ? SNMP_ERR_GENERR : SNMP_ERR_INCONSISTENTNAME;
}

// The UDP/IPv4 address a datagram came from, or the one a session sends to: the transport
// keeps both as an address pair.
const sockaddr_in* pairRemote(const void* data, int length) {
    if (!data || length < int(sizeof(netsnmp_addr_pair)))
        return nullptr;
    const auto* pair = static_cast<const netsnmp_addr_pair*>(data);
    return pair->remote_addr.sa.sa_family == AF_INET ? &pair->remote_addr.sin : nullptr;
}

} // namespace

QString SnmpErrorStatusName(long status) {
    static const char* const names[] = {
        "noError",     "tooBig",        "noSuchName",     "badValue",     "readOnly",
        "genErr",      "noAccess",      "wrongType",      "wrongLength",  "wrongEncoding",
        "wrongValue",  "noCreation",    "inconsistentValue", "resourceUnavailable",
        "commitFailed", "undoFailed",   "authorizationError", "notWritable",
        "inconsistentName"};
    if (status >= 0 && status < long(std::size(names)))
        return QString::fromLatin1(names[status]);
    return QStringLiteral("error status %1").arg(status);
}

QString CSnmpResult::text() const {
    switch (kind) {
    case Kind::Ok:
        return QString();
    case Kind::TimedOut:
        return QStringLiteral("time-out");
    case Kind::AgentError:
        return QStringLiteral("agent error %1 (binding %2)").arg(status).arg(index);
    case Kind::BadRequest:
        return QStringLiteral("bad request");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    }
    return QString();
}

struct CSnmpSession::Pending {
    CSnmpSession* session;
    Acceptor accept;
    Handler done;
    int asked = 0;
    bool ended = false;
    bool oneTry = false;
    // The names asked for, in order: a refusal echoes them.
    std::vector<std::vector<oid>> names;
};

CSnmpSession::CSnmpSession(const QString& agent, const QString& community, int timeoutMs,
                           int retries, const std::atomic<bool>* cancel, bool version2c)
    : m_timeoutMs(std::max(timeoutMs, 0)), m_retries(std::max(retries, 0)), m_cancel(cancel) {
    SnmpInitialize();
    const QByteArray peer = SnmpPeerName(agent).toLatin1();
    if (peer.isEmpty())
        return;
    m_community = community.toLatin1();
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = version2c ? SNMP_VERSION_2c : SNMP_VERSION_1;
    s.peername = const_cast<char*>(peer.constData());
    s.community = reinterpret_cast<u_char*>(m_community.data());
    s.community_len = size_t(m_community.size());
    s.timeout = long(m_timeoutMs) * 1000L;
    s.retries = m_retries;
    // No default handler: a datagram that is not a response to one of our requests goes
    // nowhere.
    s.callback = nullptr;
    m_handle = snmp_sess_open(&s);
    m_version = s.version;
    if (netsnmp_transport* t = m_handle ? snmp_sess_transport(m_handle) : nullptr)
        if (const sockaddr_in* peerAddress = pairRemote(t->data, t->data_length)) {
            m_peer = *peerAddress;
            m_peerKnown = true;
        }
    // The library sends each PDU in the session's version and refuses any other, unless the
    // session has none of its own: then every PDU says its version, and a v1 session can ask
    // GetBulk as v2c.
    if (netsnmp_session* open = m_handle ? snmp_sess_session(m_handle) : nullptr)
        open->version = SNMP_DEFAULT_VERSION;
}

CSnmpSession::~CSnmpSession() {
    if (m_handle) {
        // Requests still outstanding are dropped by the library; their records go after.
        for (auto& p : m_pending)
            p->ended = true;
        for (auto& p : m_finished)
            p->ended = true;
        snmp_sess_close(m_handle);
    }
    for (auto& e : m_ended)
        if (e.second.second)
            snmp_free_pdu(e.second.second);
}

void CSnmpSession::setLibraryRetries(int retries) {
    if (netsnmp_session* s = snmp_sess_session(m_handle))
        s->retries = retries;
}

bool CSnmpSession::send(int command, const variable_list* bindings, Acceptor accept, Handler done,
                        long nonRepeaters, long maxRepetitions, bool oneTry) {
    const auto refuse = [&](CSnmpResult::Kind kind) {
        CSnmpResult r;
        r.kind = kind;
        done(r, nullptr);
        return false;
    };
    if (cancelled())
        return refuse(CSnmpResult::Kind::Cancelled);
    if (!m_handle)
        return refuse(CSnmpResult::Kind::BadRequest);
    netsnmp_pdu* pdu = snmp_pdu_create(command);
    if (!pdu)
        return refuse(CSnmpResult::Kind::BadRequest);
    pdu->version = command == SNMP_MSG_GETBULK ? SNMP_VERSION_2c : m_version;
    if (command == SNMP_MSG_GETBULK) {
        pdu->non_repeaters = nonRepeaters;
        pdu->max_repetitions = maxRepetitions;
    }
    if (bindings) {
        pdu->variables = snmp_clone_varbind(const_cast<variable_list*>(bindings));
        if (!pdu->variables) {
            snmp_free_pdu(pdu);
            return refuse(CSnmpResult::Kind::BadRequest);
        }
    }
    auto pending = std::make_unique<Pending>();
    pending->session = this;
    pending->accept = std::move(accept);
    pending->done = std::move(done);
    pending->asked = bindingCount(bindings);
    for (const variable_list* v = bindings; v; v = v->next_variable)
        pending->names.emplace_back(v->name, v->name + v->name_length);
    pending->oneTry = oneTry;
    // The library counts retries per session: none while a one-try request is out.
    if (oneTry && m_oneTry++ == 0)
        setLibraryRetries(0);
    if (snmp_sess_async_send(m_handle, pdu, &CSnmpSession::received, pending.get()) == 0) {
        snmp_free_pdu(pdu);
        if (oneTry && --m_oneTry == 0)
            setLibraryRetries(m_retries);
        Handler handler = std::move(pending->done);
        CSnmpResult r;
        r.kind = CSnmpResult::Kind::BadRequest;
        handler(r, nullptr);
        return false;
    }
    ++counters.requests;
    m_pending.push_back(std::move(pending));
    return true;
}

// The library calls this for a response that carries our request id (returning 0 keeps the
// request waiting), for each retry, and once more when the retries are used up.
int CSnmpSession::received(int op, struct snmp_session*, int, snmp_pdu* pdu, void* magic) {
    auto* p = static_cast<Pending*>(magic);
    if (p->ended)
        return 1;
    CSnmpSession* self = p->session;
    if (op == NETSNMP_CALLBACK_OP_RESEND) {
        ++self->counters.retries;
        return 1; // a retry went out: still waiting
    }
    CSnmpResult result;
    snmp_pdu* response = nullptr;
    if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE) {
        if (!pdu || pdu->command != SNMP_MSG_RESPONSE || !self->fromPeer(pdu))
            return 0;
        if (p->accept(pdu)) {
            response = snmp_clone_pdu(pdu);
        } else if (isRefusal(p, pdu)) {
            // The agent's answer is no: it ends the request now, as an answer does.
            result.kind = CSnmpResult::Kind::AgentError;
            result.status = pdu->errstat;
            result.index = pdu->errindex;
        } else {
            // Not the answer to this request: the wait goes on, so a stray or forged
            // datagram never hides the real one.
            return 0;
        }
    } else if (op == NETSNMP_CALLBACK_OP_TIMED_OUT) {
        ++self->counters.timeouts;
        result.kind = CSnmpResult::Kind::TimedOut;
    } else {
        result.kind = CSnmpResult::Kind::BadRequest;
    }
    p->ended = true;
    self->m_ended.push_back({p, {result, response}});
    return 1;
}

bool CSnmpSession::fromPeer(const snmp_pdu* pdu) const {
    if (!m_peerKnown)
        return true;
    const sockaddr_in* from = pairRemote(pdu->transport_data, pdu->transport_data_length);
    // A transport that does not say where a datagram came from cannot be checked.
    if (!from)
        return pdu->transport_data == nullptr;
    return from->sin_addr.s_addr == m_peer.sin_addr.s_addr && from->sin_port == m_peer.sin_port;
}

// A refusal is a response with an error status the version defines, an index no further than
// the bindings asked for, and those bindings echoed name for name.
bool CSnmpSession::isRefusal(const Pending* p, const snmp_pdu* pdu) {
    if (pdu->errstat < 1 || pdu->errstat > maxErrorStatus(pdu->version))
        return false;
    if (pdu->errindex < 0 || pdu->errindex > long(p->names.size()))
        return false;
    const variable_list* v = pdu->variables;
    for (const std::vector<oid>& name : p->names) {
        if (!v || v->name_length == 0 ||
            snmp_oid_compare(v->name, v->name_length, name.data(), name.size()) != 0)
            return false;
        v = v->next_variable;
    }
    return v == nullptr;
}

void CSnmpSession::finish(Pending* p, const CSnmpResult& result, snmp_pdu* response) {
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [p](const std::unique_ptr<Pending>& q) { return q.get() == p; });
    if (it == m_pending.end()) {
        if (response)
            snmp_free_pdu(response);
        return;
    }
    // The record stays until the session closes: the library may still name it then.
    m_finished.splice(m_finished.end(), m_pending, it);
    Pending* owned = m_finished.back().get();
    owned->ended = true;
    if (owned->oneTry && --m_oneTry == 0)
        setLibraryRetries(m_retries);
    Handler done = std::move(owned->done);
    owned->accept = nullptr;
    done(result, response);
    if (response)
        snmp_free_pdu(response);
    // Answered and timed-out requests are gone from the library already.
    if (result.kind == CSnmpResult::Kind::Ok || result.kind == CSnmpResult::Kind::AgentError ||
        result.kind == CSnmpResult::Kind::TimedOut)
        m_finished.remove_if(
            [owned](const std::unique_ptr<Pending>& q) { return q.get() == owned; });
}

bool CSnmpSession::wait() {
    if (m_pending.empty())
        return false;
    if (cancelled()) {
        // The library keeps its copies until close; the handlers learn now.
        std::vector<Pending*> all;
        for (auto& p : m_pending)
            if (!p->ended)
                all.push_back(p.get());
        for (Pending* p : all) {
            p->ended = true;
            CSnmpResult r;
            r.kind = CSnmpResult::Kind::Cancelled;
            finish(p, r, nullptr);
        }
        return !m_pending.empty();
    }
    // A set of any size: a process with many files open may hold descriptors past FD_SETSIZE.
    netsnmp_large_fd_set read;
    netsnmp_large_fd_set_init(&read, FD_SETSIZE);
    int fds = 0, block = 1;
    NETSNMP_LARGE_FD_ZERO(&read);
    timeval tv{};
    // block 1 on the way in: the library sets the time-out to the next retry.
    snmp_sess_select_info2(m_handle, &fds, &read, &tv, &block);
    if (m_cancel && (block || tv.tv_sec > 0 || tv.tv_usec > kCancelSliceUs)) {
        tv.tv_sec = 0;
        tv.tv_usec = kCancelSliceUs;
    } else if (block) {
        tv.tv_sec = 1;
        tv.tv_usec = 0;
    }
    const int n = netsnmp_large_fd_set_select(fds, &read, nullptr, nullptr, &tv);
    if (n > 0)
        snmp_sess_read2(m_handle, &read);
    else if (n == 0)
        snmp_sess_timeout(m_handle); // only what is due is resent or ended
    netsnmp_large_fd_set_cleanup(&read);
    if (n < 0 && errno != EINTR) {
        // The socket is unusable: everything outstanding fails.
        for (auto& p : m_pending)
            if (!p->ended) {
                p->ended = true;
                CSnmpResult r;
                r.kind = CSnmpResult::Kind::BadRequest;
                m_ended.push_back({p.get(), {r, nullptr}});
            }
    }
    auto ended = std::move(m_ended);
    m_ended.clear();
    for (auto& e : ended)
        finish(e.first, e.second.first, e.second.second);
    return true;
}

snmp_pdu* CSnmpSession::request(int command, const variable_list* bindings, const Acceptor& accept,
                                CSnmpResult* result, long nonRepeaters, long maxRepetitions,
                                bool oneTry) {
    bool done = false;
    snmp_pdu* answer = nullptr;
    CSnmpResult outcome;
    send(
        command, bindings, accept,
        [&](const CSnmpResult& r, const snmp_pdu* response) {
            done = true;
            outcome = r;
            if (r.ok() && response)
                answer = snmp_clone_pdu(const_cast<snmp_pdu*>(response));
        },
        nonRepeaters, maxRepetitions, oneTry);
    while (!done && wait()) {
    }
    if (result)
        *result = outcome;
    return answer;
}

CSnmpSession::Acceptor CSnmpSession::exactAnswer(const variable_list* asked) {
    return [asked](const snmp_pdu* pdu) {
        if (pdu->errstat != SNMP_ERR_NOERROR || bindingCount(pdu->variables) != bindingCount(asked))
            return false;
        const variable_list* a = asked;
        for (const variable_list* v = pdu->variables; v; v = v->next_variable, a = a->next_variable)
            if (!sameName(v, a))
                return false;
        return true;
    };
}

CSnmpSession::Acceptor CSnmpSession::nextAnswer(const variable_list* asked) {
    return [asked](const snmp_pdu* pdu) {
        if (bindingCount(pdu->variables) != bindingCount(asked))
            return false;
        const variable_list* a = asked;
        if (pdu->errstat == SNMP_ERR_NOSUCHNAME) {
            for (const variable_list* v = pdu->variables; v;
                 v = v->next_variable, a = a->next_variable)
                if (!sameName(v, a))
                    return false;
            return true;
        }
        if (pdu->errstat != SNMP_ERR_NOERROR)
            return false;
        for (const variable_list* v = pdu->variables; v; v = v->next_variable, a = a->next_variable)
            if (v->name_length == 0 ||
                snmp_oid_compare(v->name, v->name_length, a->name, a->name_length) <= 0)
                return false;
        return true;
    };
}

CSnmpSession::Acceptor CSnmpSession::bulkAnswer(const variable_list* asked) {
    return [asked](const snmp_pdu* pdu) {
        const int n = bindingCount(asked);
        if (n == 0)
            return false;
        // A message too big for the agent comes back, to be split, with no bindings (SNMPv2c)
        // or with the names asked for (as SNMPv1 agents answer).
        if (pdu->errstat == SNMP_ERR_TOOBIG) {
            if (!pdu->variables)
                return true;
            if (bindingCount(pdu->variables) != n)
                return false;
            const variable_list* a = asked;
            for (const variable_list* v = pdu->variables; v;
                 v = v->next_variable, a = a->next_variable)
                if (!sameName(v, a))
                    return false;
            return true;
        }
        if (pdu->errstat != SNMP_ERR_NOERROR)
            return false;
        // The first repetition follows the names asked for; past the end of the agent's
        // objects a binding keeps its name and says endOfMibView.
        const variable_list* a = asked;
        const variable_list* v = pdu->variables;
        for (; v && a; v = v->next_variable, a = a->next_variable) {
            if (v->name_length == 0)
                return false;
            const int order = snmp_oid_compare(v->name, v->name_length, a->name, a->name_length);
            if (order < 0 || (order == 0 && v->type != SNMP_ENDOFMIBVIEW))
                return false;
        }
        return true;
    };
}
