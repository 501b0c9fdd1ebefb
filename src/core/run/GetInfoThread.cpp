/*
 * Carries out one run on a worker thread: polling a single unit, polling a group, or reading
 * system information only. threadProc resets the run's state and picks the kind; GetInfo and
 * GetMQUORInfo build jobs, runUnits hands them to a coordinator, and mergeUnit puts each result
 * into the document and the outcome. The document is reached through withDoc, which refuses once
 * the run is killed, so a false result means unwinding at once. A stop is milder: what was read is
 * kept and the run ends as stopped. threadDone then publishes the outcome under its run number.
 */
#include "run/GetInfoThread.h"
#include "run/AutoPassStep.h"
#include "run/UnitCoordinator.h"

#include "hangup/HangUp.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "collect/Makes.h"
#include "collect/UnitType.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "snmp/Snmp.h"
#include "view/Reports.h"

#include <algorithm>

namespace {
// The text that tells a group name the groups file does not hold.
QString UnknownGroupText(const QString& group, const QString& file) {
    // The name is escaped here because sendStatus passes its text on unchanged.
    return QStringLiteral("No group \"%1\" in the groups file %2").arg(VisibleText(group), file);
}
} // namespace

CGetInfoThread::CGetInfoThread(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent)
    : QObject(parent), m_pHostParams(hostParams), m_pDoc(doc) {}

// The thread works with this class's members, so it is dealt with here; by the time a base class
// destructor ran, they would be gone.
CGetInfoThread::~CGetInfoThread() {
    joinOrDetach();
}

// m_hStop stays set until the next run begins, while m_stopSeen is taken once by the hook in
// runUnits, so that a press is acted on once.
void CGetInfoThread::Stop() {
    m_hStop.store(true);
    m_stopSeen.store(true);
    wakeCoordinator();
}

void CGetInfoThread::Kill() {
    {
        // Setting the flag under m_docAccess makes Kill wait for a withDoc function in progress.
        // Once the lock is released, withDoc refuses, so the run no longer touches the document.
        std::lock_guard lock(m_docAccess);
        m_hKill.store(true);
    }
    // Called after the block, so that m_docAccess is not held while m_coordinatorLock is taken.
    wakeCoordinator();
}

// The coordinator is a local object of runUnits. The lock keeps it alive between the test and the
// wake, since runUnits must take the same lock to clear the pointer before the object goes away.
void CGetInfoThread::wakeCoordinator() {
    std::lock_guard lock(m_coordinatorLock);
    if (m_coordinator)
        m_coordinator->wake();
}

// Runs f with the document held: first m_docAccess, then the table lock, in that order. The killed
// test sits inside the first lock, so a kill cannot slip in between the test and f. On false f did
// not run, and variables it was to fill still hold their initial values. Keep f short, as Kill
// waits for it.
bool CGetInfoThread::withDoc(const std::function<void(CQuorviaDoc&)>& f) {
    std::lock_guard lock(m_docAccess);
    if (killed() || !m_pDoc)
        return false;
    std::lock_guard table(m_pDoc->tableLock());
    f(*m_pDoc);
    return true;
}

// The unit's strings in a status text are escaped where they are put in; the identification
// line is made of them only.
void CGetInfoThread::sendStatus(const QString& text) {
    // Stored even when the run is killed and nothing is emitted, so m_strStatus is the last text
    // said.
    m_strStatus = text;
    if (!killed())
        Q_EMIT status(text);
}

void CGetInfoThread::sendIdentification(const QString& text) {
    if (!killed())
        Q_EMIT identification(VisibleText(text));
}

// timeoutMs and retries use the texts copied when the run began; settingsTimeoutMs and
// settingsRetries read the host parameters at the moment of the call. The two pairs can differ if
// the options change during a long group run.
int CGetInfoThread::timeoutMs() const {
    return DecimalTextToInt(m_strTimeout);
}
int CGetInfoThread::retries() const {
    return DecimalTextToInt(m_strRetries);
}
int CGetInfoThread::settingsTimeoutMs() const {
    return DecimalTextToInt(m_pHostParams->get().timeout);
}
int CGetInfoThread::settingsRetries() const {
    return DecimalTextToInt(m_pHostParams->get().retries);
}

// Falls back from alias to title to host, so that an incomplete unit polled without an alias is
// still listed under a name.
QString CGetInfoThread::unitName() const {
    if (!m_strAlias.isEmpty())
        return m_strAlias;
    return m_strTitle.isEmpty() ? m_strHost : m_strTitle;
}

// The result is 0 however the run went; how it ended is told by m_outcome.
int CGetInfoThread::threadProc() {
    m_hStop.store(false);
    m_stopSeen.store(false);
    m_csaIncompleteUnits.clear();
    m_csaIncompleteTexts.clear();
    {
        // The number and the empty outcome change under one lock, so outcomeUnit cannot match an
        // old run number with the new run's units.
        std::lock_guard lock(m_outcomeLock);
        ++m_nRun;
        m_outcome = CRunOutcome();
        m_outcome.kind = RunKind(m_nKind);
    }
    // Read before the run starts, because GetInfo clears the document's flag. A run on stored
    // values must still be known as one at the end, where it leaves the status timer alone.
    int useStored = 0;
    if (!withDoc([&](CQuorviaDoc& d) { useStored = d.m_bUseStored; }))
        return 0;
    const RunKind kind = RunKind(m_nKind);
    switch (kind) {
    case RunKind::Unit:
        GetInfo();
        break;
    case RunKind::Group:
        GetMQUORInfo();
        break;
    case RunKind::SystemInfo: {
        const CHostParams::Fields hp = m_pHostParams->get();
        if (hp.polledAddress.isEmpty()) {
            m_outcome.end = CRunOutcome::End::NoHost;
            sendStatus(QStringLiteral("Info Aborted. No Host Specified!"));
        } else {
            // Cleared here because GetSystemInfo sets this flag when nothing answers but does not
            // reset it.
            m_bUnreachable = 0;
            CSnmpCredentials snmp = hp.snmp;
            // The community is kept in a field of its own and replaces whatever the credentials
            // carry.
            snmp.community = hp.community;
            m_nUnitType = GetSystemInfo(hp.polledAddress, snmp, hp.timeout, hp.retries);
            CRunOutcome::Unit unit;
            unit.host = hp.host;
            unit.address = hp.polledAddress;
            unit.reached = !m_bUnreachable;
            // GetSystemInfo may return a make taken from an earlier description after a failed
            // read, so a unit that was not reached is recorded with MakeNone.
            unit.make = unit.reached ? m_nUnitType : MakeNone;
            m_outcome.units.append(unit);
        }
        break;
    }
    default:
        break;
    }
    if ((kind == RunKind::Unit || kind == RunKind::Group) && !useStored && !killed())
        Q_EMIT stopStatusTimer();
    // The statistics log has been written by now; emptying the lists keeps this run's units out of
    // the next run's log.
    m_csaStatUnit.clear();
    m_csaStatUnit.squeeze();
    m_csaStatCount.clear();
    m_csaStatCount.squeeze();
    // A system information run leaves the busy flag to the collection worker.
    if (kind != RunKind::SystemInfo)
        m_bBusy.store(false);
    return 0;
}

// Copies the outcome to m_finished together with its number, so that it can still be fetched after
// the next run has reset m_outcome. A killed run publishes nothing and emits neither signal.
void CGetInfoThread::threadDone() {
    if (killed())
        return;
    int run = 0;
    {
        std::lock_guard lock(m_outcomeLock);
        m_finished = m_outcome;
        m_nFinishedRun = run = m_nRun;
    }
    // Emitted after the lock is released, because a directly connected receiver that calls
    // finishedOutcome takes the same lock.
    Q_EMIT runOutcome(run);
    Q_EMIT runEnded();
}

int CGetInfoThread::start(const Request& request) {
    // A result of 0 here means a run is already under way. The test comes before m_bDryRun is
    // written, so a refused request cannot change the mode of the running one.
    if (isRunning())
        return 0;
    m_bDryRun = request.dryRun ? 1 : 0;
    return CThreadWrapper::start(nullptr, int(request.kind));
}

CRunOutcome CGetInfoThread::outcome() const {
    std::lock_guard lock(m_outcomeLock);
    return m_outcome;
}

// Copies the m_strSys members, so they must be filled in before the call.
void CGetInfoThread::noteSystemInfo(bool answered, UnitMake make) {
    std::lock_guard lock(m_outcomeLock);
    CRunOutcome::SystemInfo& info = m_outcome.system;
    info.answered = answered;
    info.make = make;
    info.descr = m_strSysDescr;
    info.upTime = m_strSysUpTime;
    info.contact = m_strSysContact;
    info.name = m_strSysName;
    info.location = m_strSysLocation;
}

// Run number and index are taken under the lock and emitted after it. Units are only appended
// during a run, so the pair names the same unit until the next run starts; receivers pass it to
// outcomeUnit.
void CGetInfoThread::noteUnit(CRunOutcome::Unit unit) {
    int run = 0, index = 0;
    {
        std::lock_guard lock(m_outcomeLock);
        m_outcome.units.append(unit);
        run = m_nRun;
        index = int(m_outcome.units.size()) - 1;
    }
    if (!killed())
        Q_EMIT unitMerged(run, index);
}

// A queued unitMerged may arrive after another run has begun. The run number then no longer
// matches, the result is false and *unit is left untouched.
bool CGetInfoThread::outcomeUnit(int run, int index, CRunOutcome::Unit* unit) const {
    std::lock_guard lock(m_outcomeLock);
    if (run != m_nRun || index < 0 || index >= m_outcome.units.size())
        return false;
    *unit = m_outcome.units.at(index);
    return true;
}

// Only the last finished run is kept: once run 4 has been published, asking for run 3 gives false.
bool CGetInfoThread::finishedOutcome(int run, CRunOutcome* outcome) const {
    std::lock_guard lock(m_outcomeLock);
    if (run != m_nFinishedRun)
        return false;
    *outcome = m_finished;
    return true;
}

// Fills in what the jobs of a run have in common, from the values GetInfo or GetMQUORInfo stored
// beforehand. The SNMP credentials are left to the caller.
CUnitJob CGetInfoThread::jobFor(const QString& alias, const QString& host, const QString& address,
                                const QString& community) const {
    CUnitJob job;
    job.alias = alias;
    job.host = host;
    job.address = address;
    job.community = community;
    job.title = m_strTitle;
    job.timeoutMs = timeoutMs();
    job.retries = retries();
    // These come from the current settings, unlike the run's own time-out and retries above.
    job.rowTimeoutMs = settingsTimeoutMs();
    job.rowRetries = settingsRetries();
    job.resolveHosts = m_bResolveHosts != 0;
    job.walkMaxRows = m_nWalkMaxRows;
    job.walkMaxMs = m_nWalkMaxMs;
    job.showAll = Value(Setting::ShowAllLucent);
    // Kept at 1 or more: a setting of 0 or below becomes 1, while 8 stays 8. The same holds for
    // bulkRepetitions.
    job.window = std::max(1, int(Value(Setting::RequestWindow)));
    job.useBulk = Value(Setting::UseGetBulk) != 0;
    job.bulkRepetitions = std::max(1, int(Value(Setting::BulkRepetitions)));
    return job;
}

// Polls the jobs and merges their results. False means the run was killed or a callback refused,
// and the caller returns at once; a stopped run still gives true. An empty list counts as done.
bool CGetInfoThread::runUnits(QList<CUnitJob> jobs, int inFlight,
                              const std::function<bool(int)>& polled) {
    if (jobs.isEmpty())
        return true;
    CUnitCoordinator::Hooks hooks;
    hooks.killed = [this] { return killed(); };
    hooks.takeStopPress = [this] {
        // exchange reads and clears in one step, so a press made at the same moment is not lost,
        // as it could be with a separate read and write.
        if (!m_stopSeen.exchange(false))
            return false;
        stopRequested();
        return true;
    };
    hooks.say = [this](CCollectorSink::Event kind, const QString& text) {
        if (kind == CCollectorSink::Event::Identification)
            sendIdentification(text);
        else
            sendStatus(text);
    };
    hooks.polled = [this](int index) { Q_EMIT unitPolled(index); };
    CUnitCoordinator run(jobs, std::move(hooks));
    {
        // From here on Stop and Kill can wake the coordinator. A press made earlier is not lost,
        // as its flag can still be read through the hooks.
        std::lock_guard lock(m_coordinatorLock);
        m_coordinator = &run;
    }
    const auto announce = [&](int i) {
        const CUnitJob& job = run.job(i);
        // After a stop, a unit that never began is not read.
        if (job.lookUp && !killed() && (run.started(i) || !run.stopping()))
            Q_EMIT unitStarted(job.alias, job.host, job.index + 1, run.size());
    };
    const bool finished = run.run(
        inFlight, announce,
        [this](int, const CUnitJob& job, const CUnitOutcome& outcome, bool stopped) {
            return mergeUnit(job, outcome, stopped);
        },
        [&polled](int i, const CUnitOutcome& outcome) {
            // A unit whose name was not found in DNS was never polled, so it is kept off the
            // polled list that the hang-up pass works from. Returning true lets the run go on.
            return !polled || outcome.reach == CUnitOutcome::Reach::NoDns || polled(i);
        });
    const bool stopping = run.stopping();
    {
        std::lock_guard lock(m_coordinatorLock);
        m_coordinator = nullptr;
    }
    if (!finished)
        return false;
    // A stop that came when no unit was under way ends the run as stopped all the same.
    if (stopping && m_outcome.end != CRunOutcome::End::Stopped) {
        // Only a group run sets the abort flag; GetMQUORInfo reads it afterwards and leaves out
        // the automatic hang-up.
        if (!withDoc([&](CQuorviaDoc& d) { d.m_bAbortGroup = m_bMulti ? 1 : d.m_bAbortGroup; }))
            return false;
        m_outcome.end = CRunOutcome::End::Stopped;
        sendStatus(QStringLiteral("Stopped!"));
    }
    return !killed();
}

// Takes one unit at a time: the members set here describe the unit being merged, and unitName,
// noteSystemInfo and notePoll read them. A unit that failed still gives true, so that the others
// follow; false means the run was killed.
bool CGetInfoThread::mergeUnit(const CUnitJob& job, const CUnitOutcome& o, bool stopped) {
    using Reach = CUnitOutcome::Reach;
    m_strAlias = job.alias;
    // No address means nothing to ask: the unit adds no rows and is not listed as incomplete, but
    // it is recorded both in the outcome and among the document's polls.
    if (o.reach == Reach::NoDns) {
        if (!withDoc([&](CQuorviaDoc& d) {
                d.m_strCommunity = job.community;
                d.m_strAlias = job.alias;
                d.m_strHost = o.address;
            }))
            return false;
        sendStatus(
            QStringLiteral("Host Not defined in DNS.\n\rCheck your hostname and try again."));
        if (!killed())
            Q_EMIT unitFinished(job.alias, true, 0);
        CRunOutcome::Unit unit;
        unit.alias = job.alias;
        unit.host = job.host;
        unit.address = o.address;
        unit.hostFound = false;
        unit.durationMs = o.durationMs;
        noteUnit(unit);
        CUnitPoll poll;
        poll.alias = job.alias;
        poll.host = job.host;
        poll.hostFound = false;
        poll.version = job.snmp.version;
        poll.level = job.snmp.level;
        poll.state = CUnitPoll::State::Unreachable;
        poll.text = QStringLiteral("Host Not defined in DNS.");
        return withDoc([&](CQuorviaDoc& d) {
            // The key is built as in notePoll, alias and host with a line break between them, so
            // the time of an earlier answer is still found.
            poll.lastAnswered = d.m_lastAnswered.value(poll.alias + '\n' + poll.host);
            d.m_unitPolls.append(poll);
        });
    }
    // The looked-up address must be in the document before the polled callback of GetMQUORInfo
    // runs, as that takes it from d.m_strHost.
    if (job.lookUp && !withDoc([&](CQuorviaDoc& d) {
            d.m_strCommunity = job.community;
            d.m_strAlias = job.alias;
            d.m_strHost = o.address;
        }))
        return false;
    m_strHost = o.address;
    m_strCommunity = job.community;
    m_strStatus = o.lastStatus;

    // A unit that does not answer gives no rows and is named as such; it neither stops the
    // run nor is taken for the make of another unit. Only the operator stops a run.
    const bool unreachable = o.unreachable;
    // When there was no answer, the m_strSys members still hold older text; nothing further down
    // reads them.
    if (o.reach == Reach::Answered) {
        m_strSysDescr = o.sysDescr;
        m_strSysUpTime = o.sysUpTime;
        m_strSysContact = o.sysContact;
        m_strSysName = o.sysName;
        m_strSysLocation = o.sysLocation;
        m_nUnitType = o.make;
        noteSystemInfo(true, m_nUnitType);
        if (!killed())
            Q_EMIT systemInfoRead({"System Name:", "Contact:", "Location:", "Uptime:",
                                   "Description:", "------------"},
                                  {m_strSysName, m_strSysContact, m_strSysLocation, m_strSysUpTime,
                                   m_strSysDescr, "------------------------"});
    } else {
        m_nUnitType = MakeNone;
    }

    CSessionTable rows = o.rows;
    rows.freeSpare();
    // Cells a collector left unset become empty text, so later units' rows stay aligned.
    rows.fillUnsetCells();
    // Rows and abort flag go in under one lock, so nobody holding it sees the rows of a stopped
    // unit without the flag.
    if (!withDoc([&](CQuorviaDoc& d) {
            d.takeUnit(rows, m_bMulti != 0);
            if (stopped && m_bMulti)
                d.m_bAbortGroup = 1;
        }))
        return false;
    notePoll(job, o, unreachable);
    if (o.read != ReadState::Complete) {
        // The two lists run in parallel: the text at a position belongs to the unit at the same
        // position. DoAutoHangUp hands both to the pass.
        m_csaIncompleteUnits.append(unitName());
        m_csaIncompleteTexts.append(o.readText);
        withDoc([&](CQuorviaDoc& d) { d.m_csaIncomplete.append(o.readText); });
        // The last word on the unit, so it stays in the status pane.
        if (!stopped)
            sendStatus(o.readText);
    }
    if (stopped) {
        m_outcome.end = CRunOutcome::End::Stopped;
        sendStatus(QStringLiteral("Stopped!"));
    }
    // The results of withDoc in notePoll and for the incomplete text are not looked at; a kill
    // that came during them is caught here.
    if (killed())
        return false;
    Q_EMIT unitFinished(job.alias, unreachable, rows.rowCount(), o.read);
    CRunOutcome::Unit unit;
    unit.alias = job.alias;
    unit.host = job.host;
    unit.address = o.address;
    unit.reached = !unreachable;
    unit.make = unreachable ? MakeNone : m_nUnitType;
    unit.rows = rows.rowCount();
    unit.read = o.read;
    unit.readText = o.read != ReadState::Complete ? o.readText : QString();
    unit.ports = o.ports;
    unit.stopped = stopped;
    unit.counters = o.counters;
    unit.durationMs = o.durationMs;
    noteUnit(unit);
    // False tells of a table that changed during the run; true is sent once, when the run is
    // complete.
    Q_EMIT completion(false);
    if (m_bLogSwitch) {
        m_csaStatUnit.append(m_bMulti ? job.alias : m_strTitle);
        m_csaStatCount.append(QString::number(rows.rowCount()));
    }
    return true;
}

// Polls the single unit named by the document or the host parameters. Early returns leave m_bBusy
// set, and threadProc clears it.
int CGetInfoThread::GetInfo() {
    m_bBusy.store(true);
    // The window's current values: a time-out changed in the options counts from this run on.
    const CHostParams::Fields hp = m_pHostParams->get();
    m_strTimeout = hp.timeout;
    m_strRetries = hp.retries;
    m_bResolveHosts = hp.list.resolveHosts;
    m_nWalkMaxRows = Value(Setting::WalkMaxRows);
    m_nWalkMaxMs = Value(Setting::WalkMaxSeconds) * 1000;

    QString host, community, alias;
    CSnmpCredentials snmp;
    const bool alive = withDoc([&](CQuorviaDoc& d) {
        m_bMulti = d.m_bMulti;
        m_bUseStored = d.m_bUseStored;
        // Stored values serve one run: the flag is copied to the member, then cleared in the
        // document.
        if (m_bMulti || m_bUseStored) {
            host = d.m_strHost;
            community = d.m_strCommunity;
            snmp = d.m_snmp;
            alias = d.m_strAlias;
            d.m_bUseStored = 0;
        }
        // The host parameters are used when nothing is stored, and also when the stored host is
        // empty. They are written back, so the document names the unit really polled.
        if (!(m_bMulti || m_bUseStored) || host.isEmpty()) {
            host = d.m_strHost = hp.polledAddress;
            community = d.m_strCommunity = hp.community;
            snmp = d.m_snmp = hp.snmp;
        }
        m_bLogSwitch = d.m_bCKLog;
        m_strTitle = m_bMulti ? QString() : d.m_strTitle;
        // A single poll starts a new list of polls; in group mode the list is left alone here.
        if (!m_bMulti)
            d.m_unitPolls.clear();
    });
    if (!alive)
        return 0;
    m_strHost = host;
    m_strCommunity = community;
    m_strAlias = alias;

    CUnitJob job = jobFor(alias, host, host, community);
    // A single unit is asked with the version and user given with it.
    if (!m_bMulti)
        job.snmp = snmp;
    // With no polled callback, a single poll adds nothing to the document's polled list.
    if (!runUnits({job}, 1, {}))
        return 0;
    if (!m_bMulti) {
        // Cleared before completion(true), so that a receiver testing the flag finds the run no
        // longer busy.
        m_bBusy.store(false);
        writeStatLog();
        if (!killed())
            Q_EMIT completion(true);
    }
    return 0;
}

// Reads the groups file, polls the units of one group, writes the log and, when the conditions
// hold, runs the automatic hang-up. The result is 1 only when the file could not be read.
int CGetInfoThread::GetMQUORInfo() {
    m_bBusy.store(true);
    QString group;
    int readOk = 0;
    const CHostParams::Fields hp = m_pHostParams->get();
    if (!withDoc([&](CQuorviaDoc& d) {
            d.m_bAbortGroup = 0;
            if (d.m_bUseStored)
                group = d.m_strGroupName;
            else
                group = d.m_strGroupName = hp.groupName;
            d.ClearDataArrays();
            d.m_unitPolls.clear();
            m_bMulti = d.m_bMulti;
            m_bLogSwitch = d.m_bCKLog;
        }))
        return 0;
    // A syntax error is not put before the user from this thread: the run's outcome carries it
    // to the owner, which shows it once the run has ended.
    CGroupLists read;
    QString syntaxError;
    // Read outside withDoc, so that the file access holds up neither Kill nor users of the table.
    readOk = ReadGroupsFile(ConfigFilePath(), read, &syntaxError);
    if (!withDoc([&](CQuorviaDoc& d) {
            // Replaces only the CGroupLists part of the document; sessions and settings stay.
            static_cast<CGroupLists&>(d) = read;
            d.m_polled.clear();
        }))
        return 0;
    if (!readOk) {
        m_outcome.end = CRunOutcome::End::GroupsFileUnreadable;
        m_outcome.message = syntaxError;
        return 1;
    }

    // A name the file does not hold is most likely mistyped: the run ends there, and says so,
    // rather than show an empty list as if nobody were on line.
    if (!read.m_csaGroupNames.contains(group)) {
        m_outcome.end = CRunOutcome::End::UnknownGroup;
        sendStatus(UnknownGroupText(group, ConfigFilePath()));
        return 0;
    }

    m_strTimeout = hp.timeout;
    m_strRetries = hp.retries;
    m_bResolveHosts = hp.list.resolveHosts;
    m_nWalkMaxRows = Value(Setting::WalkMaxRows);
    m_nWalkMaxMs = Value(Setting::WalkMaxSeconds) * 1000;
    m_strTitle.clear();
    // A group's rows carry their unit's alias whatever the window's flag said.
    m_bMulti = 1;

    QList<CUnitJob> jobs;
    // Maps a job's position to the unit's place in the file. If the units belong to groups x, y, x
    // and x is polled, the list is 0, 2, so job 1 is unit 2.
    QList<int> fileIndex;
    for (int i = 0; i < read.m_units.size(); ++i) {
        const CGroupUnit& unit = read.m_units.at(i);
        if (unit.group != group)
            continue;
        // The address stays empty because lookUp is set; the one found comes back in the unit's
        // outcome.
        CUnitJob job = jobFor(unit.alias, unit.host, QString(), unit.community);
        job.snmp = unit.snmp;
        job.lookUp = true;
        jobs.append(job);
        fileIndex.append(i);
    }
    // Units merge one by one; each that was polled joins the polled lists.
    const auto polled = [&](int unit) {
        const CGroupUnit& u = read.m_units.at(fileIndex.at(unit));
        return withDoc([&](CQuorviaDoc& d) {
            d.m_polled.append(
                {u.alias, u.host, d.m_strHost, u.community, u.password, u.snmp, u.radius});
        });
    };
    if (!runUnits(jobs, int(Value(Setting::ConcurrentUnits)), polled))
        return 0;
    // Written before the hang-up pass, so the row count is that of the sessions as polled.
    writeStatLog();
    int autoHangup = 0, sessionLimit = 0, abort = 0, rows = 0;
    if (!withDoc([&](CQuorviaDoc& d) {
            autoHangup = d.m_bAutoHangup;
            sessionLimit = d.m_nSesLimit;
            abort = d.m_bAbortGroup;
            rows = d.rowCount();
        }))
        return 0;
    // A limit of 0 means no threshold. With a limit of 200, 150 rows leave the sessions alone and
    // 200 rows start the pass. A stopped run never gets here with abort at 0, so a partly read
    // group is not acted on.
    if (autoHangup && !abort && (sessionLimit == 0 || rows >= sessionLimit) && DoAutoHangUp() != 0)
        sendStatus(QStringLiteral("An Error occurred performing Automatic Hang-up."));
    if (killed())
        return 0;
    m_bBusy.store(false);
    if (!killed())
        Q_EMIT completion(true);
    return 0;
}

// Call it after mergeUnit has set m_nUnitType and m_strStatus for this unit, as both are read
// here.
void CGetInfoThread::notePoll(const CUnitJob& job, const CUnitOutcome& o, bool unreachable) {
    CUnitPoll poll;
    poll.alias = job.alias;
    poll.host = job.host;
    poll.version = job.snmp.version;
    poll.level = job.snmp.level;
    poll.make = unreachable ? MakeNone : m_nUnitType;
    poll.sessions = o.rows.rowCount();
    poll.durationMs = o.durationMs;
    poll.requests = o.counters.requests;
    poll.timeouts = o.counters.timeouts;
    poll.retries = o.counters.retries;
    // a make whose sessions are read: one with a collector
    const bool recognised = MakeDescription(poll.make).collector != nullptr;
    poll.state =
        UnitPollState(!unreachable, recognised, o.read != ReadState::Complete, poll.retries,
                      poll.timeouts, o.durationMs, Value(Setting::SlowPollMs));
    // Still the unit's own last status, since mergeUnit sends no other status before this call.
    if (unreachable)
        poll.text = m_strStatus;
    else if (o.read != ReadState::Complete)
        poll.text = o.readText;
    withDoc([&](CQuorviaDoc& d) {
        const QString key = poll.alias + '\n' + poll.host;
        // The time is stored before it is read back, so a unit that answered shows the present
        // time and a silent one shows its last answer, if there was one.
        if (!unreachable)
            d.m_lastAnswered.insert(key, QDateTime::currentDateTime());
        poll.lastAnswered = d.m_lastAnswered.value(key);
        d.m_unitPolls.append(poll);
    });
}

void CGetInfoThread::writeStatLog() {
    int on = 0, rows = 0;
    QString file;
    // Copied out first, so the log file is written without holding the document.
    if (!withDoc([&](CQuorviaDoc& d) {
            on = d.m_bCKLog;
            file = d.m_strLogFileName;
            rows = d.rowCount();
        }))
        return;
    if (!on)
        return;
    if (file.isEmpty())
        file = Value(Setting::RefreshLogFileName);
    QString error;
    if (!DumpStatLog(file, m_csaStatUnit, m_csaStatCount, rows, &error, m_csaIncompleteUnits)) {
        // A log that cannot be written does not end the run; the error goes into the outcome and
        // the status text.
        m_outcome.statLogError = error;
        sendStatus(QStringLiteral("Unable to write the statistics log ") + error);
    }
}

// For callers that have just a community: the other credentials keep their defaults.
UnitMake CGetInfoThread::GetSystemInfo(const QString& host, const QString& community,
                                       const QString& timeout, const QString& retries) {
    CSnmpCredentials snmp;
    snmp.community = community;
    return GetSystemInfo(host, snmp, timeout, retries);
}

// Reads the system group and returns the make. The m_strSys members are filled through the
// pointers passed to ReadUnitMake, and the callback reports the result before that call returns.
UnitMake CGetInfoThread::GetSystemInfo(const QString& host, const CSnmpCredentials& snmp,
                                       const QString& timeout, const QString& retries) {
    sendStatus(QStringLiteral("Retrieving System Information . . ."));
    if (killed())
        return MakeNone;
    CSnmpResult read;
    bool stopped = false, heard = false;
    const UnitMake make = ReadUnitMake(
        host, snmp, DecimalTextToInt(timeout), DecimalTextToInt(retries),
        {&m_strSysDescr, &m_strSysUpTime, &m_strSysContact, &m_strSysName, &m_strSysLocation},
        MakeRule::LastWord, &m_hKill, &read, [&](bool answered) {
            heard = answered;
            if (answered) {
                m_strStatus = QStringLiteral("System Information Retrieved");
            } else {
                m_strStatus = QStringLiteral("Error Retrieving System Information.");
                m_bUnreachable = 1;
                // A unit that refused the user or the keys, or speaks another version, says
                // why.
                const QString why =
                    SnmpNoAnswerText(host, host, snmp, read, DecimalTextToInt(timeout), &m_hKill);
                // An empty answer means no particular reason was found, and the general error text
                // stands.
                if (!why.isEmpty()) {
                    m_strStatus = why;
                    m_outcome.message = why;
                }
            }
            // Tested after SnmpNoAnswerText, so that a kill arriving during that call is noticed
            // before anything is sent.
            stopped = killed();
            if (stopped)
                return false;
            sendStatus(m_strStatus);
            if (answered)
                Q_EMIT systemInfoRead({"System Name:", "Contact:", "Location:", "Uptime:",
                                       "Description:", "------------"},
                                      {m_strSysName, m_strSysContact, m_strSysLocation,
                                       m_strSysUpTime, m_strSysDescr, "------------------------"});
            return true;
        });
    // A killed read leaves the outcome's system information as it was.
    if (stopped)
        return MakeNone;
    // On a failed read this is the make of the last description read: callers that need to
    // know whether the unit answered look at the outcome.
    const UnitMake result = read.ok() ? make : UnitMakeFromDescription(m_strSysDescr);
    noteSystemInfo(heard, result);
    return result;
}

// Hands the run's state to the hang-up step; a result other than 0 makes GetMQUORInfo report an
// error.
int CGetInfoThread::DoAutoHangUp() {
    CAutoPassStep step;
    step.withDoc = [this](const std::function<void(CQuorviaDoc&)>& f) { return withDoc(f); };
    step.timeoutMs = settingsTimeoutMs();
    step.retries = settingsRetries();
    step.incompleteUnits = m_csaIncompleteUnits;
    step.incompleteTexts = m_csaIncompleteTexts;
    step.dryRun = m_bDryRun != 0;
    // The pass is given the kill flag and not the stop flag.
    step.cancel = &m_hKill;
    step.status = [this](const QString& text) { sendStatus(text); };
    step.tableChanged = [this] {
        if (!killed())
            Q_EMIT completion(false);
    };
    return step.run(&m_outcome.pass);
}
