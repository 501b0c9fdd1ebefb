#include "snmp/Snmp.h"

#include "snmp/SnmpSession.h"

#include "app/TextConvert.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

#include <net-snmp/library/large_fd_set.h>
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

// Our own parser: the library's would consult MIB files, and identifiers here are always
// numeric with a leading dot.
bool parseOid(const QString& text, oid* out, size_t* len) {
    if (!text.startsWith('.'))
        return false;
    const QStringList parts = text.mid(1).split('.');
    if (parts.size() < 2 || size_t(parts.size()) > MAX_OID_LEN)
        return false;
    size_t n = 0;
    for (const QString& p : parts) {
        bool ok = false;
        const qulonglong v = p.toULongLong(&ok);
        if (!ok || p.isEmpty() || !p[0].isDigit() || v > 0xFFFFFFFFull)
            return false;
        out[n++] = oid(v);
    }
    *len = n;
    return true;
}

// A session to one agent for one request of the helpers below, whose requests, time-outs and
// retries count for this thread.
class Session : public CSnmpSession {
public:
    Session(const QString& agent, const QString& community, int timeout, int retries)
        : CSnmpSession(agent, community, timeout, retries) {}
    Session(const QString& agent, const CSnmpCredentials& credentials, int timeout, int retries)
        : CSnmpSession(agent, credentials, timeout, retries) {}
    ~Session() { SnmpThreadCounters() += counters; }
};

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

// The result of a request that brought no answer: never ok, even when nothing said why.
CSnmpResult failed(const CSnmpResult& why) {
    return why.ok() ? CSnmpResult{CSnmpResult::Kind::BadRequest} : why;
}

bool inside(const variable_list* v, const std::vector<oid>& root) {
    return v->name_length > root.size() &&
           std::memcmp(v->name, root.data(), root.size() * sizeof(oid)) == 0;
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

void CVarBindList::setHead(variable_list* head) {
    clear();
    m_head = head;
}

CSnmpCounters& SnmpThreadCounters() {
    thread_local CSnmpCounters counters;
    return counters;
}

void SnmpInitialize() {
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
    if (host.isEmpty() || host.contains(':') || host.contains(' '))
        return {};
    return QStringLiteral("udp:%1:%2").arg(host, port);
}

int AddVariableBindingList(CVarBindList& list, const QString& oidText) {
    oid name[MAX_OID_LEN];
    size_t len = 0;
    if (!parseOid(oidText, name, &len))
        return 0;
    variable_list* head = list.head();
    if (!snmp_varlist_add_variable(&head, name, len, ASN_NULL, nullptr, 0))
        return 0;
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
    t &= 0xFFFFFFFFul;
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
        // A display string holds at most 255 bytes: anything longer is cut there and marked,
        // so a unit that sends huge strings cannot fill the memory with them.
        if (v->val_len > kSnmpStringMax) {
            out = QString::fromLatin1(reinterpret_cast<const char*>(v->val.string),
                                      qsizetype(kSnmpStringMax)) +
                  QLatin1String(kSnmpStringCutMark);
        } else {
            out = QString::fromLatin1(reinterpret_cast<const char*>(v->val.string),
                                      qsizetype(v->val_len));
        }
        break;
    case ASN_NULL:
        out = QStringLiteral("<null>");
        break;
    case ASN_OBJECT_ID: {
        QString text;
        const size_t n = v->val_len / sizeof(oid);
        for (size_t i = 0; i < n; ++i)
            text += '.' + QString::number(quint64(v->val.objid[i]));
        out = text;
        break;
    }
    case ASN_IPADDRESS: {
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
    case ASN_COUNTER64:
        // Shown whole: a byte count past 4 GB is the reason SNMPv2c counters exist.
        out = QString::number((quint64(v->val.counter64->high) << 32) |
                              quint64(v->val.counter64->low & 0xFFFFFFFFul));
        break;
    case SNMP_NOSUCHOBJECT:
    case SNMP_NOSUCHINSTANCE:
    case SNMP_ENDOFMIBVIEW:
        // An SNMPv2c exception is no value: the cell is missing.
        out.clear();
        break;
    default:
        out = QStringLiteral("<undefined>");
        break;
    }
}

CSnmpResult SnmpGet(CSnmpSession& session, oid_var* items, int count) {
    CSnmpResult why{CSnmpResult::Kind::BadRequest};
    CVarBindList list;
    for (int i = 0; i < count; ++i)
        if (!AddVariableBindingList(list, items[i].oid))
            return why;
    if (!session.isOpen()) {
        if (!session.openResult().ok())
            why = session.openResult();
        return why;
    }
    PduGuard response{
        session.request(SNMP_MSG_GET, list.head(), CSnmpSession::exactAnswer(list.head()), &why)};
    if (!response.pdu)
        return failed(why);
    int i = 0;
    for (variable_list* v = response.pdu->variables; v && i < count; v = v->next_variable, ++i)
        if (items[i].value)
            SnmpPrettyPrint(*items[i].value, v);
    return why;
}

CSnmpResult SnmpGet(oid_var* items, int count, const QString& agent, const QString& community,
                    int timeout, int retries) {
    Session session(agent, community, timeout, retries);
    return SnmpGet(session, items, count);
}

CSnmpResult SnmpGet(oid_var* items, int count, const QString& agent,
                    const CSnmpCredentials& credentials, int timeout, int retries) {
    Session session(agent, credentials, timeout, retries);
    return SnmpGet(session, items, count);
}

QString SnmpNoAnswerText(const QString& name, const QString& address,
                         const CSnmpCredentials& credentials, const CSnmpResult& why, int timeoutMs,
                         const std::atomic<bool>* cancel) {
    const QString head = QStringLiteral("Cannot read %1 (%2): ").arg(name, credentials.describe());
    if (why.kind == CSnmpResult::Kind::SecurityError ||
        (why.kind == CSnmpResult::Kind::TimedOut && why.encrypted))
        return head + why.text();
    if (why.kind != CSnmpResult::Kind::TimedOut ||
        credentials.version != CSnmpCredentials::Version::V2c || (cancel && cancel->load()))
        return {};
    // An agent drops a version it does not speak without a word: one SNMPv1 get tells.
    CSnmpCredentials v1;
    v1.community = credentials.community;
    Session session(address, v1, timeoutMs, 0);
    QString descr;
    oid_var item{".1.3.6.1.2.1.1.1.0", &descr};
    const bool answers = SnmpGet(session, &item, 1).ok();
    return answers ? head + QStringLiteral("it answers SNMPv1 only") : QString();
}

CSnmpResult SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                    const QString& community, int timeout, int retries) {
    CSnmpCredentials credentials;
    credentials.community = community;
    return SnmpSet(isInteger, items, count, agent, credentials, timeout, retries);
}

CSnmpResult SnmpSet(int isInteger, oid_var* items, int count, const QString& agent,
                    const CSnmpCredentials& credentials, int timeout, int retries) {
    CSnmpResult why{CSnmpResult::Kind::BadRequest};
    CVarBindList list;
    for (int i = 0; i < count; ++i) {
        const QString value = items[i].value ? *items[i].value : QString();
        // Nothing is sent; the result says so (a set runs on a worker, which puts no question
        // before the user).
        if (!AddVariableBindingListSet(isInteger, list, items[i].oid, value))
            return why;
    }
    Session session(agent, credentials, timeout, retries);
    if (!session.isOpen()) {
        if (!session.openResult().ok())
            why = session.openResult();
        return why;
    }
    PduGuard response{
        session.request(SNMP_MSG_SET, list.head(), CSnmpSession::exactAnswer(list.head()), &why)};
    if (!response.pdu)
        return failed(why);
    int i = 0;
    for (variable_list* v = response.pdu->variables; v && i < count; v = v->next_variable, ++i)
        if (items[i].value)
            SnmpPrettyPrint(*items[i].value, v);
    return why;
}

CSnmpStep SnmpGetNext(CSnmpWalk& walk, oid_var* items, int count, int mode, const QString& agent,
                      const QString& community, int timeout, int retries) {
    // Only a step that asks needs a session.
    if (mode == 2 || (mode != 1 && !walk.active))
        return SnmpGetNext(nullptr, walk, items, count, mode);
    Session session(agent, community, timeout, retries);
    return SnmpGetNext(&session, walk, items, count, mode);
}

namespace {

// Texts of one row: each column's value, null where the column has ended.
QStringList rowTexts(const variable_list* got, const CSnmpWalk& walk, int count) {
    QStringList texts;
    int i = 0;
    for (const variable_list* v = got; v && i < count; v = v->next_variable, ++i) {
        QString text;
        if (v->type != SNMP_ENDOFMIBVIEW && inside(v, walk.roots.at(size_t(i))))
            SnmpPrettyPrint(text, v);
        texts.append(text);
    }
    return texts;
}

void handOut(CSnmpWalk& walk, oid_var* items, int count) {
    const QStringList texts = walk.buffered.front();
    walk.buffered.pop_front();
    for (int i = 0; i < count && i < texts.size(); ++i)
        if (items[i].value)
            *items[i].value = texts.at(i);
    ++walk.rows;
}

// The names of one row, as the next request asks for their successors.
variable_list* namesOf(const variable_list* row, int n) {
    variable_list* next = nullptr;
    int i = 0;
    for (const variable_list* v = row; v && i < n; v = v->next_variable, ++i)
        if (!snmp_varlist_add_variable(&next, v->name, v->name_length, ASN_NULL, nullptr, 0)) {
            if (next)
                snmp_free_varbind(next);
            return nullptr;
        }
    return next;
}

enum class BulkStep { Rows, Ended, AskNext };

// One GetBulk of the walk's columns: its rows go to the walk's buffer up to the end of the
// first column, exactly the rows get-next would have read one by one. A row in which any
// column is past the end of the agent's objects ends the walk there, as noSuchName ends a
// get-next walk. tooBig halves the rows asked for, down to one.
BulkStep bulkStep(CSnmpSession* session, CSnmpWalk& walk, int count) {
    using Bulk = CSnmpWalk::Bulk;
    std::atomic<Bulk>& unit = walk.unitBulk ? *walk.unitBulk : walk.ownBulk;
    const int columns = walk.list.size();
    for (;;) {
        int reps = std::max(1, walk.repetitions);
        if (walk.maxRows > 0)
            reps = std::max(1, std::min(reps, walk.maxRows - walk.rows));
        // A v1-only agent drops the request without a word: the first one gets one time-out.
        const bool probe = unit.load() == Bulk::Unknown;
        CSnmpResult why;
        PduGuard response{session->request(SNMP_MSG_GETBULK, walk.list.head(),
                                           CSnmpSession::bulkAnswer(walk.list.head()), &why, 0,
                                           reps, probe)};
        walk.result = why;
        if (!response.pdu) {
            if (probe && why.kind != CSnmpResult::Kind::Cancelled) {
                Bulk expected = Bulk::Unknown;
                unit.compare_exchange_strong(expected, Bulk::V1Only);
                return BulkStep::AskNext;
            }
            walk.bufferedEnd = why.kind == CSnmpResult::Kind::TimedOut ? CSnmpWalk::End::NoAnswer
                                                                       : CSnmpWalk::End::Failed;
            return BulkStep::Ended;
        }
        if (probe) {
            Bulk expected = Bulk::Unknown;
            unit.compare_exchange_strong(expected, Bulk::Answers);
        }
        const int got = bindingCount(response.pdu->variables);
        const int rows = columns > 0 ? got / columns : 0;
        if (response.pdu->errstat == SNMP_ERR_TOOBIG || rows == 0) {
            if (reps == 1) {
                walk.result.kind = CSnmpResult::Kind::AgentError;
                walk.result.status = SNMP_ERR_TOOBIG;
                walk.result.index = 0;
                walk.bufferedEnd = CSnmpWalk::End::Failed;
                return BulkStep::Ended;
            }
            walk.repetitions = reps / 2;
            continue;
        }

        const variable_list* row = response.pdu->variables;
        const variable_list* last = nullptr;
        for (int r = 0; r < rows; ++r) {
            bool pastEnd = false, advances = true;
            const variable_list* v = row;
            const variable_list* before = last;
            for (int i = 0; i < columns; ++i, v = v->next_variable) {
                pastEnd = pastEnd || v->type == SNMP_ENDOFMIBVIEW;
                // Each repetition follows the one before, as each get-next answer must; the
                // rows from one that does not are dropped and asked for again.
                if (before) {
                    advances = advances && snmp_oid_compare(v->name, v->name_length, before->name,
                                                            before->name_length) > 0;
                    before = before->next_variable;
                }
            }
            if (!pastEnd && !advances)
                break;
            // The walk covers the first column only; its end ends the walk.
            if (pastEnd || !inside(row, walk.roots.front())) {
                walk.bufferedEnd = CSnmpWalk::End::EndOfTable;
                break;
            }
            walk.buffered.push_back(rowTexts(row, walk, count));
            last = row;
            row = v;
        }
        if (last) {
            variable_list* next = namesOf(last, columns);
            if (!next) {
                walk.buffered.clear();
                walk.bufferedEnd = CSnmpWalk::End::Failed;
                return BulkStep::Ended;
            }
            walk.list.setHead(next);
        }
        return walk.buffered.empty() ? BulkStep::Ended : BulkStep::Rows;
    }
}

} // namespace

CSnmpStep SnmpGetNext(CSnmpSession* session, CSnmpWalk& walk, oid_var* items, int count, int mode) {
    using End = CSnmpWalk::End;
    using Kind = CSnmpResult::Kind;
    const CSnmpStep row{CSnmpStep::Kind::Row, {}};
    // result: why a walk that ends before its table does failed (ok when a bound stopped it).
    auto finish = [&walk](End why, const CSnmpResult& result = {}) {
        walk.list.clear();
        walk.buffered.clear();
        walk.bufferedEnd = End::None;
        walk.active = false;
        if (why != End::None)
            walk.end = why;
        if (why == End::None || why == End::EndOfTable)
            return CSnmpStep{CSnmpStep::Kind::Ended, {}};
        return CSnmpStep{CSnmpStep::Kind::Failed, result};
    };
    const CSnmpResult badRequest{Kind::BadRequest};

    if (mode == 1) {
        walk.list.clear();
        walk.roots.clear();
        walk.buffered.clear();
        walk.bufferedEnd = End::None;
        walk.active = false;
        walk.end = End::None;
        walk.rows = 0;
        walk.started = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i)
            if (!AddVariableBindingList(walk.list, items[i].oid))
                return finish(End::Failed, badRequest);
        if (!walk.list.head())
            return finish(End::Failed, badRequest);
        for (const variable_list* v = walk.list.head(); v; v = v->next_variable)
            walk.roots.emplace_back(v->name, v->name + v->name_length);
        walk.active = true;
    } else if (mode == 2) {
        return finish(End::None);
    }
    if (!walk.active)
        return CSnmpStep{CSnmpStep::Kind::Ended, {}};

    // The bounds: an agent whose table never ends must not take the run with it.
    if (mode != 1) {
        if (walk.maxRows > 0 && walk.rows >= walk.maxRows)
            return finish(End::RowLimit);
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - walk.started);
        if (walk.maxMs > 0 && ran.count() >= walk.maxMs)
            return finish(End::TimeLimit);
    }

    // Rows a GetBulk brought in go out one per step, as get-next would have read them.
    if (!walk.buffered.empty()) {
        handOut(walk, items, count);
        return row;
    }
    if (walk.bufferedEnd != End::None)
        return finish(walk.bufferedEnd, failed(walk.result));

    if (!session || !session->isOpen())
        return finish(End::Failed, session ? failed(session->openResult()) : badRequest);
    const std::atomic<CSnmpWalk::Bulk>& unit = walk.unitBulk ? *walk.unitBulk : walk.ownBulk;
    if (walk.bulk && unit.load() != CSnmpWalk::Bulk::V1Only) {
        switch (bulkStep(session, walk, count)) {
        case BulkStep::Rows:
            handOut(walk, items, count);
            return row;
        case BulkStep::Ended:
            return finish(walk.bufferedEnd, failed(walk.result));
        case BulkStep::AskNext:
            break; // the same step, asked as v1
        }
    }

    CSnmpResult why;
    PduGuard response{session->request(SNMP_MSG_GETNEXT, walk.list.head(),
                                       CSnmpSession::nextAnswer(walk.list.head()), &why)};
    walk.result = why;
    if (!response.pdu)
        return finish(why.kind == Kind::TimedOut ? End::NoAnswer : End::Failed, failed(why));
    // noSuchName (SNMPv1) or endOfMibView (SNMPv2c/v3) is the end of the agent's tables.
    if (response.pdu->errstat == SNMP_ERR_NOSUCHNAME)
        return finish(End::EndOfTable);
    // The walk covers the first column only; its end ends the walk.
    const variable_list* got = response.pdu->variables;
    if (got->type == SNMP_ENDOFMIBVIEW || !inside(got, walk.roots.front()))
        return finish(End::EndOfTable);

    int i = 0;
    for (const variable_list* v = got; v && i < count; v = v->next_variable, ++i) {
        if (!items[i].value)
            continue;
        if (v->type != SNMP_ENDOFMIBVIEW && inside(v, walk.roots.at(size_t(i))))
            SnmpPrettyPrint(*items[i].value, v);
        else
            items[i].value->clear(); // this column has ended or the agent strayed
    }

    // Next step asks for the successors of the names just returned.
    variable_list* next = namesOf(got, walk.list.size());
    if (!next)
        return finish(End::Failed, badRequest);
    walk.list.setHead(next);
    ++walk.rows;
    return row;
}
