/*
 * Sends blocking SNMPv1 requests with net-snmp and turns the answers into display text. SnmpGet,
 * SnmpSet and SnmpGetNext follow one path: build a binding list from dotted identifiers, open a
 * Session for that single call, send a copy of the list, check the response, then print its
 * bindings into the callers' strings by position. They return 1 on success and 0 on failure. A
 * walk is the one thing that lasts between calls: its CSnmpWalk holds the names to ask next, the
 * root that bounds it and whether it is still active.
 */
#include "Snmp.h"

#include "app/MessageBox.h"
#include "app/TextConvert.h"

#include <QByteArray>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

// Our own parser: the library's would consult MIB files, and identifiers here are always
// numeric with a leading dot.
bool parseOid(const QString& text, oid* out, size_t* len) {
    // Returns false for text that is not a plain numeric identifier; out may then be partly
    // written, but len is set only on success. ".1.3.6" gives 1, 3, 6 and a length of 3, while
    // "1.3" lacks the leading dot and ".1" has too few parts.
    if (!text.startsWith('.'))
        return false;
    const QStringList parts = text.mid(1).split('.');
    if (parts.size() < 2 || size_t(parts.size()) > MAX_OID_LEN)
        return false;
    size_t n = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const qulonglong v = p.toULongLong(&ok);
        // The first-digit test is needed because toULongLong alone accepts a sign or surrounding
        // blanks, as in "+5". Identifier parts are 32-bit in SNMP, so larger values are refused
        // even where oid is a wider type.
        if (!ok || p.isEmpty() || !p[0].isDigit() || v > 0xFFFFFFFFull)
            return false;
        out[n++] = oid(v);
    }
    *len = n;
    return true;
}

// A session to one agent for one request, closed when it goes out of scope.
class Session {
public:
    Session(const QString& agent, const QString& community, int timeout, int retries) {
        // Must come before the session is set up, since the library reads its options during
        // initialization.
        SnmpInitialize();
        const QByteArray peer = SnmpPeerName(agent).toLatin1();
        // An unusable agent text leaves m_handle null, which callers see through isOpen().
        if (peer.isEmpty())
            return;
        m_community = community.toLatin1();
        netsnmp_session s;
        snmp_sess_init(&s);
        s.version = SNMP_VERSION_1;
        // snmp_sess_open makes its own copies of the peer name and community, so the local peer
        // buffer may go when the constructor returns.
        s.peername = const_cast<char*>(peer.constData());
        s.community = reinterpret_cast<u_char*>(m_community.data());
        s.community_len = size_t(m_community.size());
        // The library counts in microseconds and the caller in milliseconds: 1500 becomes 1500000.
        // A negative time-out or retry count is taken as 0.
        s.timeout = long(timeout < 0 ? 0 : timeout) * 1000L;
        s.retries = retries < 0 ? 0 : retries;
        m_handle = snmp_sess_open(&s);
    }
    ~Session() {
        if (m_handle)
            snmp_sess_close(m_handle);
    }
    bool isOpen() const { return m_handle != nullptr; }

    // Sends one request carrying a copy of the bindings; the response, or null when none came.
    netsnmp_pdu* request(int command, const variable_list* bindings) {
        // Needs an open session, so callers test isOpen() first. The caller owns the returned
        // response and frees it, here through PduGuard.
        netsnmp_pdu* pdu = snmp_pdu_create(command);
        if (!pdu)
            return nullptr;
        if (bindings) {
            // The bindings are cloned because the PDU is freed together with its variables, while
            // the caller's list stays in use; a walk still compares against it after the response
            // arrives.
            pdu->variables = snmp_clone_varbind(const_cast<variable_list*>(bindings));
            if (!pdu->variables) {
                snmp_free_pdu(pdu);
                return nullptr;
            }
        }
        netsnmp_pdu* response = nullptr;
        // The library disposes of the request PDU from here on, so it is not freed below. An agent
        // that answers with an error status still yields STAT_SUCCESS, which is why the callers
        // look at errstat themselves.
        const int status = snmp_sess_synch_response(m_handle, pdu, &response);
        if (status != STAT_SUCCESS) {
            if (response)
                snmp_free_pdu(response);
            return nullptr;
        }
        return response;
    }

private:
    QByteArray m_community;
    void* m_handle = nullptr;
};

// Frees a response on every return path. The bindings belong to the response, so pointers into it
// are valid only while the guard lives.
struct PduGuard {
    netsnmp_pdu* pdu;
    ~PduGuard() {
        if (pdu)
            snmp_free_pdu(pdu);
    }
};

int bindingCount(const variable_list* v) {
    int n = 0;
    for (; v; v = v->next_variable)
        ++n;
    return n;
}

} // namespace

CVarBindList::CVarBindList() = default;
CVarBindList::~CVarBindList() {
    clear();
}

void CVarBindList::clear() {
    if (m_head)
        snmp_free_varbind(m_head);
    m_head = nullptr;
}

int CVarBindList::size() const {
    return bindingCount(m_head);
}

// Takes ownership of the chain and frees the one held before. Passing the current head would free
// the very chain being stored.
void CVarBindList::setHead(variable_list* head) {
    clear();
    m_head = head;
}

void SnmpInitialize() {
    // Every session constructor calls this; call_once makes the first call do the work and has
    // concurrent callers wait until it is finished.
    static std::once_flag once;
    std::call_once(once, [] {
        // No MIB files, no configuration or persistent files: identifiers are numeric and
        // every setting comes from the program.
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
        netsnmp_ds_set_int(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIB_WARNINGS, 0);
        // An empty module list loads no MIB module at all.
        setenv("MIBS", "", 1);
        snmp_disable_log();
        init_snmp("quorvia");
        snmp_disable_log();
    });
}

// Builds the library's transport address, or returns an empty string when the text cannot name a
// UDP host. "switch1" becomes "udp:switch1:161" and "switch1:0162" becomes "udp:switch1:162", the
// port being rewritten as a plain number.
QString SnmpPeerName(const QString& hostText) {
    QString host = hostText.trimmed();
    QString port = QStringLiteral("161");
    const int colon = int(host.lastIndexOf(':'));
    if (colon >= 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            return {};
        port = QString::number(p);
    }
    // Splitting at the last colon leaves any earlier one in the host, so text with several colons,
    // such as an IPv6 literal, is refused here.
    if (host.isEmpty() || host.contains(':') || host.contains(' '))
        return {};
    return QStringLiteral("udp:%1:%2").arg(host, port);
}

int AddVariableBindingList(CVarBindList& list, const QString& oidText) {
    oid name[MAX_OID_LEN];
    size_t len = 0;
    if (!parseOid(oidText, name, &len))
        return 0;
    // The library appends to the chain behind this local pointer and changes the pointer only when
    // the chain was empty.
    variable_list* head = list.head();
    if (!snmp_varlist_add_variable(&head, name, len, ASN_NULL, nullptr, 0))
        return 0;
    // Only the first binding has a new head to hand over. For later ones the list already owns the
    // chain, and setHead would free it.
    if (!list.head())
        list.setHead(head);
    return 1;
}

int AddVariableBindingListSet(int isInteger, CVarBindList& list, const QString& oidText,
                              const QString& valueText) {
    oid name[MAX_OID_LEN];
    size_t len = 0;
    if (!parseOid(oidText, name, &len))
        return 0;
    variable_list* head = list.head();
    variable_list* added = nullptr;
    // Integers go through DecimalTextToInt, other values as the raw bytes of the text. The library
    // copies the value, so the locals may end with their block.
    if (isInteger) {
        const long v = DecimalTextToInt(valueText);
        added = snmp_varlist_add_variable(&head, name, len, ASN_INTEGER, &v, sizeof v);
    } else {
        const QByteArray bytes = valueText.toLatin1();
        added = snmp_varlist_add_variable(&head, name, len, ASN_OCTET_STR, bytes.constData(),
                                          size_t(bytes.size()));
    }
    if (!added)
        return 0;
    if (!list.head())
        list.setHead(head);
    return 1;
}

QString SnmpTimeTicksText(unsigned long t) {
    // TimeTicks is a 32-bit count of hundredths of a second; the mask drops any higher bits a
    // wider long carries, such as those from sign extension.
    t &= 0xFFFFFFFFul;
    // A day is 8640000 ticks. For 9006100 ticks, days is 1 and s is 90061 % 86400 = 3661, giving
    // "1 day, 1:01:01".
    const unsigned long days = t / 8640000ul;
    const unsigned long s = (t / 100ul) % 86400ul;
    const unsigned long h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    const QString clock = QString::asprintf("%lu:%02lu:%02lu", h, m, sec);
    if (days == 0)
        return clock;
    if (days == 1)
        return QStringLiteral("1 day, ") + clock;
    return QString::asprintf("%lu days, ", days) + clock;
}

void SnmpPrettyPrint(QString& out, const variable_list* v) {
    if (!v) {
        out = QStringLiteral("<undefined>");
        return;
    }
    switch (v->type) {
    case ASN_INTEGER:
    case ASN_COUNTER:
    case ASN_GAUGE:
        out = QString::number(quint32(*v->val.integer));
        break;
    case ASN_OCTET_STR:
        // The length comes from the binding, not from a terminating zero, so zero bytes inside the
        // string are kept.
        out = QString::fromLatin1(reinterpret_cast<const char*>(v->val.string),
                                  qsizetype(v->val_len));
        break;
    case ASN_NULL:
        out = QStringLiteral("<null>");
        break;
    case ASN_OBJECT_ID: {
        QString text;
        // val_len counts bytes, so it is divided by the size of one identifier part: with an
        // 8-byte oid, 80 bytes are 10 parts.
        const size_t n = v->val_len / sizeof(oid);
        for (size_t i = 0; i < n; ++i)
            text += '.' + QString::number(quint64(v->val.objid[i]));
        out = text;
        break;
    }
    case ASN_IPADDRESS: {
        // Bytes absent from a short value stay 0 rather than being read past its end. The output
        // pads each part to three digits, so a byte of 7 prints as 007.
        unsigned b[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < 4 && i < v->val_len; ++i)
            b[i] = v->val.string[i];
        out = QString::asprintf("%03u.%03u.%03u.%03u", b[0], b[1], b[2], b[3]);
        break;
    }
    case ASN_TIMETICKS:
        out = SnmpTimeTicksText(static_cast<unsigned long>(*v->val.integer));
        break;
    case ASN_OPAQUE:
        out = QStringLiteral("---?~--");
        break;
    default:
        // Types without a case of their own print the same text as a missing binding.
        out = QStringLiteral("<undefined>");
        break;
    }
}

int SnmpGet(oid_var* items, int count, const QString& agent, const QString& community, int timeout,
            int retries) {
    CVarBindList list;
    for (int i = 0; i < count; ++i)
        if (!AddVariableBindingList(list, items[i].oid))
            return 0;
    Session session(agent, community, timeout, retries);
    if (!session.isOpen())
        return 0;
    PduGuard response{session.request(SNMP_MSG_GET, list.head())};
    if (!response.pdu || response.pdu->errstat > 0)
        return 0;
    // Checked before anything is printed, so a failed get leaves the callers' strings untouched.
    // Surplus bindings are ignored.
    if (bindingCount(response.pdu->variables) < count)
        return 0;
    int i = 0;
    for (variable_list* v = response.pdu->variables; v && i < count; v = v->next_variable, ++i)
        if (items[i].value)
            SnmpPrettyPrint(*items[i].value, v);
    return 1;
}

int SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
            const QString& community, int timeout, int retries) {
    CVarBindList list;
    for (int i = 0; i < count; ++i) {
        // The value string is both input and output: it is read here and, after a successful set,
        // overwritten with what the agent returned. A null pointer sends the value of an empty
        // string.
        const QString value = items[i].value ? *items[i].value : QString();
        if (!AddVariableBindingListSet(isInteger, list, items[i].oid, value)) {
            CMessageBox::show(QStringLiteral("failed add varbind"));
            return 0;
        }
    }
    Session session(agent, community, timeout, retries);
    if (!session.isOpen())
        return 0;
    PduGuard response{session.request(SNMP_MSG_SET, list.head())};
    if (!response.pdu || response.pdu->errstat > 0)
        return 0;
    int i = 0;
    // Stops at the shorter of response and items; items without a returned binding keep their
    // text.
    for (variable_list* v = response.pdu->variables; v && i < count; v = v->next_variable, ++i)
        if (items[i].value)
            SnmpPrettyPrint(*items[i].value, v);
    return 1;
}

int SnmpGetNext(CSnmpWalk& walk, oid_var* items, int count, int mode, const QString& agent,
                const QString& community, int timeout, int retries) {
    // Resets the walk and returns 0, so that a failing step can end it in one statement.
    auto end = [&walk] {
        walk.list.clear();
        walk.root.clear();
        walk.active = false;
        return 0;
    };

    // Mode 1 starts a walk and goes on to fetch its first step, mode 2 ends it, and any other mode
    // continues an active one.
    if (mode == 1) {
        // Drops what an earlier walk left behind; otherwise the new names would be appended to its
        // list.
        end();
        for (int i = 0; i < count; ++i)
            if (!AddVariableBindingList(walk.list, items[i].oid))
                return end();
        if (!walk.list.head())
            return end();
        const variable_list* first = walk.list.head();
        walk.root.assign(first->name, first->name + first->name_length);
        walk.active = true;
    } else if (mode == 2) {
        return end();
    }
    if (!walk.active)
        return 0;

    Session session(agent, community, timeout, retries);
    if (!session.isOpen())
        return 0;
    PduGuard response{session.request(SNMP_MSG_GETNEXT, walk.list.head())};
    // Without a response the walk stays active with its list unchanged, so a further call asks for
    // the same step again.
    if (!response.pdu)
        return 0;
    // noSuchName is the end of the agent's tables. Any other error status returns the
    // request's own names, which would repeat the same step forever: end as a failure.
    if (response.pdu->errstat != SNMP_ERR_NOERROR)
        return end();

    const variable_list* got = response.pdu->variables;
    const int wanted = walk.list.size();
    if (bindingCount(got) != wanted)
        return end();
    // The walk covers the first column only; its end ends the walk.
    if (got->name_length < walk.root.size() ||
        std::memcmp(got->name, walk.root.data(), walk.root.size() * sizeof(oid)) != 0)
        return end();
    // An agent that answers with a name not past the one asked for would never let the walk end.
    const variable_list* asked = walk.list.head();
    if (snmp_oid_compare(got->name, got->name_length, asked->name, asked->name_length) <= 0)
        return end();

    int i = 0;
    for (const variable_list* v = got; v && i < count; v = v->next_variable, ++i)
        if (items[i].value)
            SnmpPrettyPrint(*items[i].value, v);

    // Next step asks for the successors of the names just returned.
    variable_list* next = nullptr;
    // The names are copied into a separate chain while the response is still alive, as the guard
    // frees the originals on return.
    for (const variable_list* v = got; v; v = v->next_variable)
        if (!snmp_varlist_add_variable(&next, v->name, v->name_length, ASN_NULL, nullptr, 0)) {
            if (next)
                snmp_free_varbind(next);
            return end();
        }
    // Frees the previous request list, so asked must not be used after this.
    walk.list.setHead(next);
    return 1;
}
