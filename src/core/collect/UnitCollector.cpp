/*
 * Polls one unit over SNMP and gathers its session rows into an outcome. poll() reads the system
 * objects, creates the collector for the make it finds and hands over the open session; collect()
 * then fills m_rows with the help of the walk methods. Gets that complete rows run beside the
 * walk: queueRowGet() queues them, sendRowGets() groups them into shared requests and
 * rowGetsEnded() deals out the answers. poll() copies the rows straight after collect(), so a
 * collector that queues gets has to call drainRowGets() before it returns.
 */
#include "collect/UnitCollector.h"

#include "app/TextConvert.h"
#include "collect/HostLookup.h"
#include "collect/Makes.h"

#include <QElapsedTimer>

#include <algorithm>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

// The job is copied, but sink and cancel are borrowed and must outlive the collector. cancel may
// be null, which means the run cannot be killed; sink is used without a null check.
CUnitCollector::CUnitCollector(const CUnitJob& job, CCollectorSink* sink,
                               const std::atomic<bool>* cancel)
    : m_job(job), m_sink(sink), m_cancel(cancel) {}

CUnitCollector::~CUnitCollector() = default;

std::unique_ptr<CUnitCollector> CUnitCollector::create(UnitMake make, const CUnitJob& job,
                                                       CCollectorSink* sink,
                                                       const std::atomic<bool>* cancel) {
    const CMakeDescription& d = MakeDescription(make);
    return d.collector ? d.collector(job, sink, cancel) : nullptr;
}

CUnitOutcome CUnitCollector::poll(const CUnitJob& jobIn, CCollectorSink* sink,
                                  const std::atomic<bool>* cancel) {
    QElapsedTimer clock;
    clock.start();
    CUnitOutcome out;
    // A copy, because the look-up replaces the address and the collector must be created with the
    // resolved one.
    CUnitJob job = jobIn;
    if (job.lookUp) {
        job.address = LookUpHost(job.host);
        // The look-up reports failure as the text NONE, not as an empty string. No session is
        // opened then, and durationMs stays 0.
        if (job.address == QLatin1String("NONE")) {
            out.reach = CUnitOutcome::Reach::NoDns;
            out.address = job.address;
            return out;
        }
    }
    out.address = job.address;
    const auto say = [&](const QString& text) {
        out.lastStatus = text;
        if (!(cancel && cancel->load()))
            sink->report(job.index, CCollectorSink::Event::Status, text);
    };

    // The system objects, over the session the make's collector goes on with.
    say(QStringLiteral("Retrieving System Information . . ."));
    auto session = std::make_unique<CSnmpSession>(job.address, job.credentials(), job.timeoutMs,
                                                  job.retries, cancel);
    CSnmpResult read;
    // Cancellation is noted at the moment the read ends, so a read broken off by the user is not
    // reported below as a unit that failed to answer.
    bool cancelledAtRead = false;
    const UnitMake make = ReadUnitMake(
        *session, {&out.sysDescr, &out.sysUpTime, &out.sysContact, &out.sysName, &out.sysLocation},
        MakeRule::LastWord, cancel, &read, [&](bool ok) {
            cancelledAtRead = cancel && cancel->load();
            if (ok && !cancelledAtRead)
                say(QStringLiteral("System Information Retrieved"));
            return ok && !cancelledAtRead;
        });
    if (cancelledAtRead) {
        out.counters = session->counters;
        return out;
    }
    if (!read.ok()) {
        say(QStringLiteral("Error Retrieving System Information."));
        // An SNMPv3 unit that refused the user or the keys, or an SNMPv2c unit that speaks
        // SNMPv1 alone, is named with the reason.
        const CSnmpResult why = session->isOpen() ? read : session->openResult();
        // Same order of preference as unitName(), which needs a collector and none exists yet.
        const QString name = !job.alias.isEmpty()   ? job.alias
                             : !job.title.isEmpty() ? job.title
                                                    : job.address;
        const QString text =
            SnmpNoAnswerText(name, job.address, job.credentials(), why, job.timeoutMs, cancel);
        // Without a reason text, read stays Complete and only reach and unreachable tell of the
        // failure.
        if (!text.isEmpty()) {
            out.read = ReadState::Failed;
            out.readText = text;
            say(out.readText);
        }
        out.reach = CUnitOutcome::Reach::Unreachable;
        out.counters = session->counters;
        out.durationMs = clock.elapsed();
        return out;
    }
    out.reach = CUnitOutcome::Reach::Answered;
    out.unreachable = false;
    out.make = make;

    // Null for a make whose sessions are not read: the outcome is then Answered with system
    // objects and no rows.
    std::unique_ptr<CUnitCollector> c = create(make, job, sink, cancel);
    if (c) {
        // The session now belongs to the collector, so from here its counters are read through c;
        // the local pointer is empty in this branch.
        c->m_session = std::move(session);
        c->m_strSysDescr = out.sysDescr;
        c->m_strSysUpTime = out.sysUpTime;
        c->m_strSysContact = out.sysContact;
        c->m_strSysName = out.sysName;
        c->m_strSysLocation = out.sysLocation;
        // Seeds the last status, so a collector that sends none still hands back the text shown
        // before it.
        c->m_strStatus = out.lastStatus;
        const QString line = c->identification();
        // Only a null line is held back; an empty one that is not null is still sent.
        if (!line.isNull())
            c->sendIdentification(line);
        // The bound for row gets starts here, after the system objects, so a slow start does not
        // use it up. A walkMaxMs of 0 or less means no bound.
        c->m_rowGetDeadline = job.walkMaxMs > 0 ? std::chrono::steady_clock::now() +
                                                      std::chrono::milliseconds(job.walkMaxMs)
                                                : std::chrono::steady_clock::time_point::max();
        c->collect();
        // A problem already noted by a walk keeps its own text. The seconds are whole: a limit of
        // 2500 ms is shown as 2.
        if (c->m_rowGetsCut && c->m_read == ReadState::Complete) {
            c->m_read = ReadState::Incomplete;
            c->m_readText = QStringLiteral("Incomplete session table from %1: stopped at the "
                                           "limit of %2 seconds")
                                .arg(c->unitName())
                                .arg(job.walkMaxMs / 1000);
        }
        for (const CSessionRow& r : c->m_rows)
            out.rows.appendRow(r);
        out.stopped = c->m_stopped;
        out.unreachable = c->m_unreachable;
        out.read = c->m_read;
        out.readText = c->m_readText;
        // A table read in part does not count all ports.
        out.ports = c->m_read == ReadState::Complete ? c->m_ports : 0;
        out.lastStatus = c->m_strStatus;
        out.counters = c->m_session->counters;
        // Row gets have a session of their own only when their timing differs from the run's;
        // otherwise their requests are already in m_session's counters and must not be added
        // twice.
        out.counters += c->m_sideCounters;
        if (c->m_rowSession)
            out.counters += c->m_rowSession->counters;
    } else {
        out.counters = session->counters;
    }
    out.durationMs = clock.elapsed();
    return out;
}

// The kill is tested first, so a killed run does not consume a pending stop. takeStop() clears the
// stop it returns, so a second call can answer Go: the caller must leave its loop on the first
// Halt, and m_stopped keeps the fact for the outcome.
CUnitCollector::Check CUnitCollector::checkInterrupt() {
    if (killed())
        return Killed;
    if (m_sink->takeStop(m_job.index)) {
        m_stopped = true;
        return Halt;
    }
    return Go;
}

void CUnitCollector::sendStatus(const QString& text) {
    // Kept even when the run is killed, since the outcome takes its last status from here; only
    // the report is suppressed.
    m_strStatus = text;
    if (!killed())
        m_sink->report(m_job.index, CCollectorSink::Event::Status, text);
}

void CUnitCollector::sendIdentification(const QString& text) {
    if (!killed())
        m_sink->report(m_job.index, CCollectorSink::Event::Identification, text);
}

// Opens the second session on first use, and only when row gets have their own time-out or
// retries.
CSnmpSession& CUnitCollector::rowSession() {
    if (m_job.rowTimeoutMs == m_job.timeoutMs && m_job.rowRetries == m_job.retries)
        return *m_session;
    if (!m_rowSession)
        m_rowSession = std::make_unique<CSnmpSession>(
            m_job.address, m_job.credentials(), m_job.rowTimeoutMs, m_job.rowRetries, m_cancel);
    return *m_rowSession;
}

CSnmpResult CUnitCollector::get(oid_var* items, int count) {
    if (killed())
        return CSnmpResult{CSnmpResult::Kind::Cancelled};
    return SnmpGet(*m_session, items, count);
}

namespace {
// Rows whose gets share one request, and the most bindings such a request carries.
constexpr int kRowsPerGet = 4;
constexpr int kBindingsPerGet = 16;
} // namespace

struct CUnitCollector::RowGet {
    QStringList names;
    RowGetDone done;
    bool alone = false; // asked again on its own after a shared request was refused
};

// Sending is tried at once, but a short queue may stay put until more rows join it or the gets are
// drained.
void CUnitCollector::queueRowGet(const QStringList& names, RowGetDone done) {
    auto get = std::make_shared<RowGet>();
    get->names = names;
    get->done = std::move(done);
    m_rowGetQueue.push_back(std::move(get));
    sendRowGets();
}

// Called after each queued get, after each answer and from the drain. It fills the window and
// returns without waiting; the handlers carry the work on.
void CUnitCollector::sendRowGets() {
    // A window of 0 or less still lets one request out, or the queue would never empty.
    const int window = std::max(1, m_job.window);
    while (m_rowGetsInFlight < window && !m_rowGetQueue.empty()) {
        // The unit's time bound holds for the gets that complete its rows as for its walks:
        // what is still queued then is not asked, and those cells stay as they are.
        const bool late = std::chrono::steady_clock::now() >= m_rowGetDeadline;
        if (late && !killed())
            m_rowGetsCut = true;
        if (killed() || late) {
            // The queue is emptied before the handlers run, because a handler may queue a further
            // get and so re-enter this method.
            auto queued = std::move(m_rowGetQueue);
            m_rowGetQueue.clear();
            for (auto& get : queued)
                get->done(nullptr);
            return;
        }
        // Rows found while the walk goes on wait for a few more to share their request.
        if (!m_rowGetsFlushing && !m_rowGetQueue.front()->alone &&
            int(m_rowGetQueue.size()) < kRowsPerGet)
            return;
        // Both are shared with the answer's handler, which keeps them alive after this loop has
        // moved on.
        auto batch = std::make_shared<QList<std::shared_ptr<RowGet>>>();
        auto list = std::make_shared<CVarBindList>();
        int bindings = 0;
        bool built = true;
        while (!m_rowGetQueue.empty() && batch->size() < kRowsPerGet) {
            const std::shared_ptr<RowGet>& next = m_rowGetQueue.front();
            // The first get is taken whatever its size, so one with more than 16 names still goes
            // out. Rows of 3 names travel four together (12 bindings); with 5 names, three make 15
            // and the fourth would make 20, so it waits for the next request.
            if (!batch->isEmpty() && (next->alone || batch->first()->alone ||
                                      bindings + int(next->names.size()) > kBindingsPerGet))
                break;
            for (const QString& name : next->names)
                built = built && AddVariableBindingList(*list, name);
            bindings += int(next->names.size());
            batch->append(next);
            m_rowGetQueue.pop_front();
        }
        // A get without names leaves the list empty and ends here too, with null and without using
        // a place in the window.
        if (!built || !list->head()) {
            for (auto& get : *batch)
                get->done(nullptr);
            continue;
        }
        ++m_rowGetsInFlight;
        // Each answer goes to its own rows' handlers, whatever order the answers come in.
        rowSession().send(SNMP_MSG_GET, list->head(), CSnmpSession::exactAnswer(list->head()),
                          [this, batch, list](const CSnmpResult& r, const snmp_pdu* response) {
                              // The place is freed before the handlers run, since a get they queue
                              // may want to go out at once.
                              --m_rowGetsInFlight;
                              rowGetsEnded(*batch, r, response);
                              sendRowGets();
                          });
    }
}

void CUnitCollector::queueCounterGet(int row, const QStringList& names) {
    queueRowGet(names, [this, row](const QStringList* values) {
        // The row is looked up again when the answer arrives, and a short answer changes nothing.
        if (CSessionRow* r = rowAt(row); r && values && values->size() == 3) {
            r->mtu = values->at(0);
            r->inOctets = values->at(1);
            r->outOctets = values->at(2);
        }
    });
}

void CUnitCollector::rowGetsEnded(const QList<std::shared_ptr<RowGet>>& batch,
                                  const CSnmpResult& result, const snmp_pdu* response) {
    if (result.ok() && response) {
        const variable_list* v = response->variables;
        for (const auto& get : batch) {
            QStringList values;
            values.reserve(get->names.size());
            // v is not reset between gets, so each goes on where the last one stopped: after a row
            // of 3 names, the next starts at binding 4. A response that runs out gives fewer
            // values than names, which handlers must check for.
            for (qsizetype k = 0; k < get->names.size() && v; ++k, v = v->next_variable) {
                QString value;
                SnmpPrettyPrint(value, v);
                values.append(value);
            }
            get->done(&values);
        }
    } else if (result.kind == CSnmpResult::Kind::AgentError && batch.size() > 1) {
        // The agent names the binding it refused: that row's get fails as it would have alone,
        // and the other rows are asked again, each on its own. Without a usable index every
        // row is asked again.
        qsizetype refused = -1;
        long first = 1;
        // Binding indexes count from 1 across the whole request. With rows of 3 names, index 5
        // lies in 4 to 6, so the second row is the refused one; index 0 matches none.
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const long count = long(batch.at(i)->names.size());
            if (result.index >= first && result.index < first + count)
                refused = i;
            first += count;
        }
        // Going backwards with push_front keeps the rows in their first order at the head of the
        // queue.
        for (qsizetype i = batch.size() - 1; i >= 0; --i) {
            if (i == refused)
                continue;
            // A get marked so travels in a batch of one, and a second refusal then ends it in the
            // last branch instead of queueing it again.
            batch.at(i)->alone = true;
            m_rowGetQueue.push_front(batch.at(i));
        }
        if (refused >= 0)
            batch.at(refused)->done(nullptr);
    } else {
        for (const auto& get : batch)
            get->done(nullptr);
    }
}

void CUnitCollector::drainRowGets() {
    // A handler that ends sends the next queued get, so once none is in flight none is queued.
    m_rowGetsFlushing = true;
    // Sends the few rows still waiting for company, which no later row would release.
    sendRowGets();
    CSnmpSession& session = rowSession();
    while (m_rowGetsInFlight > 0 && session.wait()) {
    }
    m_rowGetsFlushing = false;
}

// A walk starts with mode 1, goes on with mode 3 and is closed with mode 2 and no items. The
// bounds are set at mode 1 only, so they hold for the walk as a whole.
CSnmpStep CUnitCollector::walkNext(oid_var* items, int count, int mode) {
    if (killed())
        return CSnmpStep{CSnmpStep::Kind::Failed, CSnmpResult{CSnmpResult::Kind::Cancelled}};
    if (mode == 1)
        prepareWalk(m_walk);
    return SnmpGetNext(m_session.get(), m_walk, items, count, mode);
}

void CUnitCollector::prepareWalk(CSnmpWalk& walk) {
    walk.maxRows = m_job.walkMaxRows;
    walk.maxMs = m_job.walkMaxMs;
    walk.bulk = m_job.useBulk || m_job.snmp.hasBulk();
    walk.repetitions = std::max(1, m_job.bulkRepetitions);
    walk.unitBulk = &m_bulk;
}

// Each step leaves a row's values in items, and the row callback must use them before the next
// step overwrites them. A kill returns at once without a closing step; a halt drops the row just
// read but still notes and closes the walk.
void CUnitCollector::walkRows(oid_var* items, int count, const std::function<bool()>& row) {
    sendStatus(QStringLiteral("Retrieving User Information . . ."));
    bool more = walkNext(items, count, 1).row();
    if (!more) {
        sendStatus(QStringLiteral("Cannot Retrieve Call Status Information"));
        noteWalk(QStringLiteral("session table"), true);
        walkNext(nullptr, 0, 2);
        return;
    }
    while (more) {
        const Check check = checkInterrupt();
        if (check == Killed)
            return;
        if (check == Halt)
            break;
        const bool goOn = row();
        more = walkNext(items, count, 3).row();
        if (!goOn)
            break;
    }
    // Noted before the closing step, so that m_walk is judged as the last read left it.
    noteWalk(QStringLiteral("session table"), true);
    walkNext(nullptr, 0, 2);
}

QString CUnitCollector::unitName() const {
    if (!m_job.alias.isEmpty())
        return m_job.alias;
    return m_job.title.isEmpty() ? m_job.address : m_job.title;
}

// Leaves m_strStatus alone, since that string belongs to the collector's thread and has no lock.
void CUnitCollector::reportFromSide(const QString& text) {
    if (!killed())
        m_sink->report(m_job.index, CCollectorSink::Event::Status, text);
}

void CUnitCollector::noteWalk(const CSnmpWalk& walk, const QString& table, bool sessionTable) {
    if (killed())
        return;
    using End = CSnmpWalk::End;
    const int rows = walk.rows;
    QString why;
    switch (walk.end) {
    case End::NoAnswer:
    case End::Failed:
        if (walk.result.kind == CSnmpResult::Kind::AgentError) {
            // The unit answered, with no: say what it said rather than that it was silent.
            why = QStringLiteral("refused (%1)").arg(SnmpErrorStatusName(walk.result.status));
            if (rows)
                why += QStringLiteral(" after %1 rows").arg(rows);
            break;
        }
        why = rows ? QStringLiteral("no answer after %1 rows").arg(rows)
                   : QStringLiteral("no answer");
        break;
    case End::RowLimit:
        why = QStringLiteral("stopped at the limit of %1 rows").arg(rows);
        break;
    case End::TimeLimit:
        why = QStringLiteral("stopped at the limit of %1 seconds, after %2 rows")
                  .arg(m_job.walkMaxMs / 1000)
                  .arg(rows);
        break;
    // Other ends, such as a table read to its end, leave the read state and status as they are.
    default:
        return;
    }
    // Failed is kept for a session table that gave no row and hit no limit. No answer at row 0
    // gives "Cannot read"; after 12 rows it gives "Incomplete", as does a secondary table with
    // none.
    const bool failed =
        sessionTable && rows == 0 && walk.end != End::RowLimit && walk.end != End::TimeLimit;
    const QString text =
        failed ? QStringLiteral("Cannot read the %1 from %2: %3").arg(table, unitName(), why)
               : QStringLiteral("Incomplete %1 from %2: %3").arg(table, unitName(), why);
    // The first thing that went wrong is what the unit's result says.
    if (m_read == ReadState::Complete) {
        m_read = failed ? ReadState::Failed : ReadState::Incomplete;
        m_readText = text;
    }
    sendStatus(text);
}

// The status goes out before the look-up, which may take a while. Empty and all-zero addresses are
// not looked up.
QString CUnitCollector::hostNameFor(const QString& address, bool fromSide) {
    if (!m_job.resolveHosts || address.isEmpty() || address == QLatin1String("000.000.000.000"))
        return QString();
    const QString text = QStringLiteral("Resolving: [") + VisibleText(address) + ']';
    if (fromSide)
        reportFromSide(text);
    else
        sendStatus(text);
    return HostNameForAddress(address);
}
