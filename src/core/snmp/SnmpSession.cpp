#include "snmp/SnmpSession.h"

#include "snmp/Snmp.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <mutex>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/library/snmp_transport.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstring>

namespace {

// The longest a wait sleeps before it looks at the cancel flag again.
constexpr long kCancelSliceUs = 50 * 1000;

// The library keeps one list of SNMPv3 users and their keys for the whole process: it reads it
// on every SNMPv3 send and receive and changes it as a session opens. Sessions of units polled
// side by side go into the library one at a time wherever SNMPv3 may touch that list.
std::recursive_mutex& usmList() {
    static std::recursive_mutex lock;
    return lock;
}

class UsmGuard {
public:
    explicit UsmGuard(bool v3) : m_lock(usmList(), std::defer_lock) {
        if (v3)
            m_lock.lock();
    }

private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

// Waits up to tv (shortened to the cancel slice when a cancel flag is given) for the session's
// socket, then lets the library read what came or resend what is due. Returns select's result.
int pumpSession(void* handle, bool v3, const std::atomic<bool>* cancel) {
    netsnmp_large_fd_set read;
    netsnmp_large_fd_set_init(&read, FD_SETSIZE);
    int fds = 0, block = 1;
    NETSNMP_LARGE_FD_ZERO(&read);
    timeval tv{};
    // block 1 on the way in: the library sets the time-out to the next retry.
    snmp_sess_select_info2(handle, &fds, &read, &tv, &block);
    if (cancel && (block || tv.tv_sec > 0 || tv.tv_usec > kCancelSliceUs)) {
        tv.tv_sec = 0;
        tv.tv_usec = kCancelSliceUs;
    } else if (block) {
        tv.tv_sec = 1;
        tv.tv_usec = 0;
    }
    const int n = netsnmp_large_fd_set_select(fds, &read, nullptr, nullptr, &tv);
    {
        UsmGuard guard(v3);
        if (n > 0)
            snmp_sess_read2(handle, &read);
        else if (n == 0)
            snmp_sess_timeout(handle); // only what is due is resent or ended
    }
    const int saved = errno;
    netsnmp_large_fd_set_cleanup(&read);
    errno = saved;
    return n;
}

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
    static const char* const names[] = {"noError",
                                        "tooBig",
                                        "noSuchName",
                                        "badValue",
                                        "readOnly",
                                        "genErr",
                                        "noAccess",
                                        "wrongType",
                                        "wrongLength",
                                        "wrongEncoding",
                                        "wrongValue",
                                        "noCreation",
                                        "inconsistentValue",
                                        "resourceUnavailable",
                                        "commitFailed",
                                        "undoFailed",
                                        "authorizationError",
                                        "notWritable",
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
        // A unit drops what it cannot decrypt without a report.
        return encrypted ? QStringLiteral("time-out (no answer to an encrypted request: wrong "
                                          "privacy passphrase or protocol?)")
                         : QStringLiteral("time-out");
    case Kind::AgentError:
        return QStringLiteral("agent error %1 (binding %2)").arg(status).arg(index);
    case Kind::BadRequest:
        return QStringLiteral("bad request");
    case Kind::Cancelled:
        return QStringLiteral("cancelled");
    case Kind::SecurityError:
        return SnmpSecurityErrorText(status);
    }
    return QString();
}

QString SnmpSecurityErrorText(long code) {
    switch (code) {
    case SNMPERR_UNKNOWN_USER_NAME:
        return QStringLiteral("unknown user");
    case SNMPERR_AUTHENTICATION_FAILURE:
        return QStringLiteral("authentication failure (wrong authentication passphrase or "
                              "protocol)");
    case SNMPERR_NOT_IN_TIME_WINDOW:
        return QStringLiteral("not in time window");
    case SNMPERR_DECRYPTION_ERR:
        return QStringLiteral("decryption error (wrong privacy passphrase or protocol)");
    case SNMPERR_UNSUPPORTED_SEC_LEVEL:
        return QStringLiteral("unsupported security level");
    case SNMPERR_UNKNOWN_ENG_ID:
        return QStringLiteral("unknown engine id");
    case SNMPERR_USM_ENCRYPTIONERROR:
        return QStringLiteral("encryption error");
    default:
        break;
    }
    const char* text = snmp_api_errstring(int(code));
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("SNMPv3 error %1").arg(code);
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
    CSnmpCredentials credentials;
    credentials.version =
        version2c ? CSnmpCredentials::Version::V2c : CSnmpCredentials::Version::V1;
    credentials.community = community;
    open(agent, credentials);
}

CSnmpSession::CSnmpSession(const QString& agent, const CSnmpCredentials& credentials, int timeoutMs,
                           int retries, const std::atomic<bool>* cancel)
    : m_timeoutMs(std::max(timeoutMs, 0)), m_retries(std::max(retries, 0)), m_cancel(cancel) {
    open(agent, credentials);
}

namespace {

struct AuthProtocol {
    const oid* id;
    size_t length;
};

AuthProtocol authProtocol(CSnmpCredentials::Auth a) {
    switch (a) {
    case CSnmpCredentials::Auth::MD5:
        return {usmHMACMD5AuthProtocol, OID_LENGTH(usmHMACMD5AuthProtocol)};
    case CSnmpCredentials::Auth::SHA:
        return {usmHMACSHA1AuthProtocol, OID_LENGTH(usmHMACSHA1AuthProtocol)};
    case CSnmpCredentials::Auth::SHA256:
        return {usmHMAC192SHA256AuthProtocol, OID_LENGTH(usmHMAC192SHA256AuthProtocol)};
    case CSnmpCredentials::Auth::SHA512:
        return {usmHMAC384SHA512AuthProtocol, OID_LENGTH(usmHMAC384SHA512AuthProtocol)};
    }
    return {usmHMACSHA1AuthProtocol, OID_LENGTH(usmHMACSHA1AuthProtocol)};
}

AuthProtocol privProtocol(CSnmpCredentials::Priv p) {
    switch (p) {
    case CSnmpCredentials::Priv::DES:
        return {usmDESPrivProtocol, OID_LENGTH(usmDESPrivProtocol)};
    case CSnmpCredentials::Priv::AES:
        return {usmAESPrivProtocol, OID_LENGTH(usmAESPrivProtocol)};
    case CSnmpCredentials::Priv::AES256:
        return {usmAES256PrivProtocol, OID_LENGTH(usmAES256PrivProtocol)};
    }
    return {usmAESPrivProtocol, OID_LENGTH(usmAESPrivProtocol)};
}

} // namespace

namespace {

// Whether a localized key the library holds is the one the passphrase's key gives for the
// engine (a privacy key may be longer: only what both have is compared).
bool sameKey(const oid* hash, size_t hashLength, const u_char* engine, size_t engineLength,
             const u_char* ku, size_t kuLength, const u_char* held, size_t heldLength) {
    if (kuLength == 0)
        return true;
    u_char kul[USM_LENGTH_KU_HASHBLOCK];
    size_t kulLength = sizeof kul;
    if (generate_kul(hash, u_int(hashLength), engine, engineLength, ku, kuLength, kul,
                     &kulLength) != SNMPERR_SUCCESS)
        return false;
    const size_t n = std::min(kulLength, heldLength);
    return held && n > 0 && std::memcmp(kul, held, n) == 0;
}

bool sameProtocol(const oid* a, size_t aLength, const oid* b, size_t bLength) {
    if (!a || !b)
        return a == b;
    return snmp_oid_compare(a, aLength, b, bLength) == 0;
}

} // namespace

// Whether the keys the library holds for the session's engine and user are its own.
bool CSnmpSession::ownKeys(const netsnmp_session& asked) {
    const netsnmp_session* opened = &asked;
    if (asked.securityLevel == SNMP_SEC_LEVEL_NOAUTH)
        return true;
    const usmUser* user =
        usm_get_user(opened->securityEngineID, opened->securityEngineIDLen, opened->securityName);
    if (!user)
        return true;
    if (!sameProtocol(user->authProtocol, user->authProtocolLen, asked.securityAuthProto,
                      asked.securityAuthProtoLen) ||
        !sameKey(asked.securityAuthProto, asked.securityAuthProtoLen, opened->securityEngineID,
                 opened->securityEngineIDLen, asked.securityAuthKey, asked.securityAuthKeyLen,
                 user->authKey, user->authKeyLen))
        return false;
    if (asked.securityLevel != SNMP_SEC_LEVEL_AUTHPRIV)
        return true;
    return sameProtocol(user->privProtocol, user->privProtocolLen, asked.securityPrivProto,
                        asked.securityPrivProtoLen) &&
           sameKey(asked.securityAuthProto, asked.securityAuthProtoLen, opened->securityEngineID,
                   opened->securityEngineIDLen, asked.securityPrivKey, asked.securityPrivKeyLen,
                   user->privKey, user->privKeyLen);
}

QByteArray CSnmpSession::discoverEngine(const QByteArray& peer, int* error) const {
    netsnmp_session d;
    snmp_sess_init(&d);
    d.peername = const_cast<char*>(peer.constData());
    d.version = SNMP_VERSION_3;
    d.flags |= SNMP_FLAGS_DONT_PROBE;
    d.securityModel = SNMP_SEC_MODEL_USM;
    d.securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    d.timeout = long(m_timeoutMs) * 1000L;
    d.retries = m_retries;
    d.callback = nullptr;
    void* handle = nullptr;
    {
        UsmGuard guard(true);
        handle = snmp_sess_open(&d);
    }
    if (!handle) {
        *error = d.s_snmp_errno ? d.s_snmp_errno : SNMPERR_GENERR;
        return {};
    }
    // A get of nothing from no user: the unit answers with a report that carries its engine
    // id, which the library keeps in the session. The wait is our own, so that a stop ends it.
    netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GET);
    pdu->version = SNMP_VERSION_3;
    pdu->securityModel = SNMP_SEC_MODEL_USM;
    pdu->securityLevel = SNMP_SEC_LEVEL_NOAUTH;
    pdu->securityName = strdup("");
    pdu->securityNameLen = 0;
    bool ended = false;
    const auto answered = [](int, snmp_session*, int, snmp_pdu*, void* magic) {
        *static_cast<bool*>(magic) = true;
        return 1;
    };
    bool sent = false;
    {
        UsmGuard guard(true);
        sent = snmp_sess_async_send(handle, pdu, answered, &ended) != 0;
    }
    if (!sent)
        snmp_free_pdu(pdu);
    while (sent && !ended && !cancelled())
        if (pumpSession(handle, true, m_cancel) < 0 && errno != EINTR)
            break;
    QByteArray engine;
    if (netsnmp_session* opened = snmp_sess_session(handle)) {
        engine = QByteArray(reinterpret_cast<const char*>(opened->securityEngineID),
                            qsizetype(opened->securityEngineIDLen));
        if (engine.isEmpty()) {
            int sysErrno = 0, libErrno = 0;
            snmp_sess_error(handle, &sysErrno, &libErrno, nullptr);
            *error = cancelled() ? SNMPERR_ABORT : libErrno ? libErrno : SNMPERR_TIMEOUT;
        }
    }
    {
        UsmGuard guard(true);
        snmp_sess_close(handle);
    }
    return engine;
}

void CSnmpSession::open(const QString& agent, const CSnmpCredentials& credentials) {
    SnmpInitialize();
    m_credentialsVersion = credentials.version;
    m_openResult = CSnmpResult{CSnmpResult::Kind::BadRequest};
    const QByteArray peer = SnmpPeerName(agent).toLatin1();
    if (peer.isEmpty())
        return;
    netsnmp_session s;
    snmp_sess_init(&s);
    // The keys made from the passphrases leave no copy here, however the open ends.
    struct KeyWipe {
        netsnmp_session& s;
        ~KeyWipe() {
            std::fill(std::begin(s.securityAuthKey), std::end(s.securityAuthKey), u_char(0));
            std::fill(std::begin(s.securityPrivKey), std::end(s.securityPrivKey), u_char(0));
        }
    } wipe{s};
    s.peername = const_cast<char*>(peer.constData());
    s.timeout = long(m_timeoutMs) * 1000L;
    s.retries = m_retries;
    // No default handler: a datagram that is not a response to one of our requests goes
    // nowhere.
    s.callback = nullptr;
    QByteArray securityName, context;
    if (credentials.isV3()) {
        using Level = CSnmpCredentials::Level;
        s.version = SNMP_VERSION_3;
        securityName = credentials.securityName.toUtf8();
        s.securityName = securityName.data();
        s.securityNameLen = size_t(securityName.size());
        s.securityModel = SNMP_SEC_MODEL_USM;
        s.securityLevel = credentials.level == Level::AuthPriv     ? SNMP_SEC_LEVEL_AUTHPRIV
                          : credentials.level == Level::AuthNoPriv ? SNMP_SEC_LEVEL_AUTHNOPRIV
                                                                   : SNMP_SEC_LEVEL_NOAUTH;
        if (!credentials.context.isEmpty()) {
            context = credentials.context.toUtf8();
            s.contextName = context.data();
            s.contextNameLen = size_t(context.size());
        }
        const AuthProtocol auth = authProtocol(credentials.auth);
        if (credentials.level != Level::NoAuthNoPriv) {
            s.securityAuthProto = snmp_duplicate_objid(auth.id, auth.length);
            s.securityAuthProtoLen = auth.length;
            QByteArray pass = credentials.authPassphrase.toUtf8();
            s.securityAuthKeyLen = USM_AUTH_KU_LEN;
            const int rc = generate_Ku(
                auth.id, u_int(auth.length), reinterpret_cast<const u_char*>(pass.constData()),
                size_t(pass.size()), s.securityAuthKey, &s.securityAuthKeyLen);
            pass.fill('\0');
            if (rc != SNMPERR_SUCCESS) {
                m_openResult = CSnmpResult{CSnmpResult::Kind::SecurityError, rc};
                SNMP_FREE(s.securityAuthProto);
                return;
            }
        }
        if (credentials.level == Level::AuthPriv) {
            const AuthProtocol priv = privProtocol(credentials.priv);
            s.securityPrivProto = snmp_duplicate_objid(priv.id, priv.length);
            s.securityPrivProtoLen = priv.length;
            QByteArray pass = credentials.privPassphrase.toUtf8();
            s.securityPrivKeyLen = USM_PRIV_KU_LEN;
            // The privacy key is made with the authentication protocol's hash.
            const int rc = generate_Ku(
                auth.id, u_int(auth.length), reinterpret_cast<const u_char*>(pass.constData()),
                size_t(pass.size()), s.securityPrivKey, &s.securityPrivKeyLen);
            pass.fill('\0');
            if (rc != SNMPERR_SUCCESS) {
                m_openResult = CSnmpResult{CSnmpResult::Kind::SecurityError, rc};
                SNMP_FREE(s.securityAuthProto);
                SNMP_FREE(s.securityPrivProto);
                return;
            }
            m_encrypted = true;
        }
    } else {
        m_community = credentials.community.toLatin1();
        s.version = credentials.version == CSnmpCredentials::Version::V2c ? SNMP_VERSION_2c
                                                                          : SNMP_VERSION_1;
        s.community = reinterpret_cast<u_char*>(m_community.data());
        s.community_len = size_t(m_community.size());
    }
    QByteArray engine;
    // The library's list of users and keys is one for the whole process: sessions of other
    // units' threads look at it and change it only one at a time.
    std::unique_lock<std::recursive_mutex> usmLock(usmList(), std::defer_lock);
    if (credentials.isV3()) {
        // The unit's engine id first, so that the session is made for it.
        int error = 0;
        engine = discoverEngine(peer, &error);
        if (engine.isEmpty()) {
            m_openResult = error == SNMPERR_ABORT ? CSnmpResult{CSnmpResult::Kind::Cancelled}
                           : error == SNMPERR_TIMEOUT
                               ? CSnmpResult{CSnmpResult::Kind::TimedOut}
                               : CSnmpResult{CSnmpResult::Kind::SecurityError, error};
            SNMP_FREE(s.securityAuthProto);
            SNMP_FREE(s.securityPrivProto);
            return;
        }
        s.securityEngineID = reinterpret_cast<u_char*>(engine.data());
        s.securityEngineIDLen = size_t(engine.size());
        usmLock.lock();
        // The library keeps one record of keys per engine and user for the whole process,
        // made by the first session that met them: one that another session left with other
        // keys goes, so that this session's own are made.
        if (!ownKeys(s))
            if (usmUser* stale =
                    usm_get_user(s.securityEngineID, s.securityEngineIDLen, s.securityName)) {
                usm_remove_user(stale); // gives the list's head, not the user
                usm_free_user(stale);
            }
    }
    m_handle = snmp_sess_open(&s);
    if (usmLock.owns_lock())
        usmLock.unlock();
    m_version = s.version;
    if (!m_handle) {
        // An SNMPv3 unit is asked for its engine id as the session opens: no answer, or a
        // report that it does not take the user or the keys.
        const int code = s.s_snmp_errno;
        if (code == SNMPERR_TIMEOUT)
            m_openResult = CSnmpResult{CSnmpResult::Kind::TimedOut};
        else if (credentials.isV3() && code != 0)
            m_openResult = CSnmpResult{CSnmpResult::Kind::SecurityError, code};
    } else {
        m_openResult = CSnmpResult{};
    }
    SNMP_FREE(s.securityAuthProto);
    SNMP_FREE(s.securityPrivProto);
    if (netsnmp_transport* t = m_handle ? snmp_sess_transport(m_handle) : nullptr)
        if (const sockaddr_in* peerAddress = pairRemote(t->data, t->data_length)) {
            m_peer = *peerAddress;
            m_peerKnown = true;
        }
    // The library sends each PDU in the session's version and refuses any other, unless the
    // session has none of its own: then every PDU says its version, and a v1 session can ask
    // GetBulk as v2c. An SNMPv3 session keeps its own: its PDUs carry its user and keys.
    if (netsnmp_session* opened = m_handle ? snmp_sess_session(m_handle) : nullptr)
        if (!credentials.isV3())
            opened->version = SNMP_DEFAULT_VERSION;
}

CSnmpSession::~CSnmpSession() {
    if (m_handle) {
        // Requests still outstanding are dropped by the library; their records go after.
        for (auto& p : m_pending)
            p->ended = true;
        for (auto& p : m_finished)
            p->ended = true;
        UsmGuard guard(m_version == SNMP_VERSION_3);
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
    if (!m_handle) {
        CSnmpResult r =
            m_openResult.ok() ? CSnmpResult{CSnmpResult::Kind::BadRequest} : m_openResult;
        done(r, nullptr);
        return false;
    }
    netsnmp_pdu* pdu = snmp_pdu_create(command);
    if (!pdu)
        return refuse(CSnmpResult::Kind::BadRequest);
    pdu->version =
        command == SNMP_MSG_GETBULK && m_version == SNMP_VERSION_1 ? SNMP_VERSION_2c : m_version;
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
    bool sent = false;
    {
        UsmGuard guard(m_version == SNMP_VERSION_3);
        sent = snmp_sess_async_send(m_handle, pdu, &CSnmpSession::received, pending.get()) != 0;
    }
    if (!sent) {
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
int CSnmpSession::received(int op, struct snmp_session* library, int, snmp_pdu* pdu, void* magic) {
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
    if ((op == NETSNMP_CALLBACK_OP_SEC_ERROR && (!pdu || self->fromPeer(pdu))) ||
        (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu && pdu->command == SNMP_MSG_REPORT &&
         self->fromPeer(pdu))) {
        // An SNMPv3 unit's report on this request: it did not take the user, the keys or the
        // time. The library has already retried what a retry can mend.
        int code = pdu && pdu->command == SNMP_MSG_REPORT ? snmpv3_get_report_type(pdu) : 0;
        if (code == 0 || code == SNMPERR_UNKNOWN_REPORT)
            code = library && library->s_snmp_errno ? library->s_snmp_errno
                                                    : SNMPERR_AUTHENTICATION_FAILURE;
        result.kind = CSnmpResult::Kind::SecurityError;
        result.status = code;
        p->ended = true;
        self->m_ended.push_back({p, {result, nullptr}});
        return 1;
    }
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
        result.encrypted = self->m_encrypted;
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
    const int n = pumpSession(m_handle, m_version == SNMP_VERSION_3, m_cancel);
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
        // Past the end of the agent's objects, an SNMPv2c/v3 binding keeps its name and says
        // endOfMibView.
        for (const variable_list* v = pdu->variables; v;
             v = v->next_variable, a = a->next_variable) {
            if (v->name_length == 0)
                return false;
            const int order = snmp_oid_compare(v->name, v->name_length, a->name, a->name_length);
            if (order < 0 || (order == 0 && v->type != SNMP_ENDOFMIBVIEW))
                return false;
        }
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
