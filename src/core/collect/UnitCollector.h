#pragma once

#include "collect/UnitType.h"
#include "document/SessionRow.h"
#include "document/SessionTable.h"
#include "snmp/Snmp.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

// What a collector is told about its unit and the run.
struct CUnitJob {
    int index = 0;   // the unit's place in the run, in file order
    QString alias;   // empty in a single-unit run
    QString host;    // as the groups file or the host bar gives it
    QString address; // where it is polled; looked up from host first when lookUp is set
    bool lookUp = false;
    QString community;
    // The unit's SNMP version and, for SNMPv3, its user (the community is the one above).
    CSnmpCredentials snmp;
    CSnmpCredentials credentials() const {
        CSnmpCredentials c = snmp;
        c.community = community;
        return c;
    }
    QString title; // the window's title, which names a single unit in texts
    int timeoutMs = 3000, retries = 5;
    // The time-out and retries the per-row gets use (the settings as they are when asked).
    int rowTimeoutMs = 3000, rowRetries = 5;
    bool resolveHosts = false;
    int walkMaxRows = 0, walkMaxMs = 0;
    int showAll = 0;
    // Per-row requests kept in flight at once.
    int window = 1;
    // Walks ask with GetBulk, this many rows a request (SNMPv2c and SNMPv3 units always do).
    bool useBulk = false;
    int bulkRepetitions = 10;
};

// How a unit's tables were read: every row to the end, only part of them (the unit stopped
// answering, or a walk hit its bounds), or not at all though the unit answered.
enum class ReadState { Complete = 0, Incomplete = 1, Failed = 2 };

// What a collector hands back.
struct CUnitOutcome {
    enum class Reach { NoDns, Unreachable, Answered };
    Reach reach = Reach::Unreachable;
    QString address;
    QString sysDescr, sysUpTime, sysContact, sysName, sysLocation;
    UnitMake make = MakeNone; // from this unit's own description; 0 when it did not answer
    CSessionTable rows;
    bool stopped = false;
    // Set when the unit did not answer: its system objects, or a read its collector cannot do
    // without.
    bool unreachable = true;
    ReadState read = ReadState::Complete;
    QString readText;
    // The ports the unit has, in use or not, where its table lists every port (0: not told).
    int ports = 0;
    QString lastStatus;
    CSnmpCounters counters;
    qint64 durationMs = 0;
};

// Where a collector reports as it goes; called on the collector's thread.
class CCollectorSink {
public:
    enum class Event { Status, Identification };
    virtual ~CCollectorSink() = default;
    virtual void report(int unit, Event kind, const QString& text) = 0;
    // A pending stop meant for this unit, consumed by the asking.
    virtual bool takeStop(int unit) = 0;
};

// Reads one unit's sessions over a session of its own. It knows nothing of the document or
// the worker: it is given a job, reports texts to a sink and hands back an outcome. One
// subclass per make, made by create() from the make's description (Makes.h).
class CUnitCollector {
public:
    CUnitCollector(const CUnitJob& job, CCollectorSink* sink, const std::atomic<bool>* cancel);
    virtual ~CUnitCollector();
    CUnitCollector(const CUnitCollector&) = delete;
    CUnitCollector& operator=(const CUnitCollector&) = delete;

    // The collector of a make, or null for a make whose sessions are not read.
    static std::unique_ptr<CUnitCollector> create(UnitMake make, const CUnitJob& job,
                                                  CCollectorSink* sink,
                                                  const std::atomic<bool>* cancel);
    // A whole unit: the look-up of its host when asked, the system objects, the make's
    // collector. Returns at once with what it has once cancel is set.
    static CUnitOutcome poll(const CUnitJob& job, CCollectorSink* sink,
                             const std::atomic<bool>* cancel);

    // The identification line from the unit's system objects; null when none is shown.
    virtual QString identification() const = 0;
    // Status texts the collector shows for a unit that does not answer, before it stops.
    virtual QStringList unreachableTexts() const { return {}; }
    // Reads the sessions.
    virtual void collect() = 0;

    // The system objects read at the start of the unit.
    QString m_strSysDescr, m_strSysUpTime, m_strSysContact, m_strSysName, m_strSysLocation;

protected:
    enum Check { Go, Halt, Killed };
    // The check made at each interruption point: the run killed, or a stop seen (once).
    Check checkInterrupt();
    bool killed() const { return m_cancel && m_cancel->load(); }

    void sendStatus(const QString& text);
    void sendIdentification(const QString& text);

    // Get over the unit's session with the run's time-out; once the run is killed it asks
    // nothing and says cancelled.
    CSnmpResult get(oid_var* items, int count);
    // A per-row get sent while the unit's walk goes on: it rides on the walk's own waits, up to
    // the job's window in flight, later ones queued in turn. While the walk goes on, the gets of
    // a few rows wait to go out together in one request (when the agent refuses one row's names,
    // that row fails and the others are asked again row by row). done runs on this thread with the
    // values in the order asked, or with null when the get failed; it may queue further gets.
    using RowGetDone = std::function<void(const QStringList* values)>;
    void queueRowGet(const QStringList& names, RowGetDone done);
    // Waits until every queued get has ended.
    void drainRowGets();
    // A queued get of a row's interface counters: MTU, octets in and out, in that order; a
    // failed get leaves the row's cells as they are.
    void queueCounterGet(int row, const QStringList& names);

    // One walk step (modes of SnmpGetNext). Once the run is killed it asks nothing.
    CSnmpStep walkNext(oid_var* items, int count, int mode);
    // Sets a walk's bounds and how it asks, before it starts; every walk of the unit, on any
    // thread, shares what the unit has shown of GetBulk.
    void prepareWalk(CSnmpWalk& walk);
    // A whole walk of one table as most makes read it (see the makes' collectors).
    void walkRows(oid_var* items, int count, const std::function<bool()>& row);
    // Looks at how the walk just ended: a walk cut short leaves the unit's read incomplete.
    void noteWalk(const QString& table, bool sessionTable) {
        noteWalk(m_walk, table, sessionTable);
    }
    void noteWalk(const CSnmpWalk& walk, const QString& table, bool sessionTable);
    // A status text from a thread of the collector's own other than the one it runs on.
    void reportFromSide(const QString& text);
    QString unitName() const;
    // Host name for an address when host names are resolved, else empty.
    // fromSide: asked from a thread of the collector's own other than the one it runs on.
    QString hostNameFor(const QString& address, bool fromSide = false);

    void addRow(const CSessionRow& row) { m_rows.append(row); }
    // The unit's table listed this many ports, idle ones too: its capacity.
    void notePorts(int ports) { m_ports = ports; }

    CUnitJob m_job;
    CCollectorSink* m_sink;
    const std::atomic<bool>* m_cancel;
    QList<CSessionRow> m_rows;
    bool m_stopped = false;
    // The unit stopped answering after its system objects were read.
    bool m_unreachable = false;
    ReadState m_read = ReadState::Complete;
    QString m_readText;
    int m_ports = 0;
    QString m_strStatus;
    CSnmpWalk m_walk;
    std::unique_ptr<CSnmpSession> m_session, m_rowSession;
    // Requests of sessions a collector opens beside its own (a walk run alongside another).
    CSnmpCounters m_sideCounters;

    // The rows of a per-row get's answer go to the row by its place in m_rows, never by a
    // pointer: the list may grow while the get is in flight.
    CSessionRow* rowAt(int index) { return index < m_rows.size() ? &m_rows[index] : nullptr; }

    // Whether the unit answers GetBulk, learnt from its first one and kept for the run: a
    // v1-only unit is asked with get-next alone from then on. Walks on other threads read and
    // set it too.
    std::atomic<CSnmpWalk::Bulk> m_bulk{CSnmpWalk::Bulk::Unknown};

private:
    CSnmpSession& rowSession();
    struct RowGet;
    void sendRowGets();
    // The answer (or failure) of one request shared by the gets of a few rows.
    void rowGetsEnded(const QList<std::shared_ptr<RowGet>>& batch, const CSnmpResult& result,
                      const snmp_pdu* response);
    std::deque<std::shared_ptr<RowGet>> m_rowGetQueue;
    int m_rowGetsInFlight = 0;
    // Per-row gets are asked until the unit's time bound; past it, queued ones are dropped.
    std::chrono::steady_clock::time_point m_rowGetDeadline =
        std::chrono::steady_clock::time_point::max();
    bool m_rowGetsCut = false;
    // Set once the gets are drained: nothing waits for company any more.
    bool m_rowGetsFlushing = false;
};
