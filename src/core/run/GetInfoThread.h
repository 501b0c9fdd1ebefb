#pragma once

#include "collect/UnitCollector.h"
#include "run/RunOutcome.h"
#include "run/ThreadWrapper.h"
#include "snmp/Snmp.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CHostParams;
class CQuorviaDoc;
class CUnitCoordinator;

// The collection worker of a session window, for runs of each RunKind. It reports to its owner by
// signals, which reach the owner's thread queued.
class CGetInfoThread : public QObject, public CThreadWrapper {
    Q_OBJECT
public:
    // What a run is asked to do besides its kind.
    struct Request {
        RunKind kind = RunKind::Unit;
        // The automatic hang-up pass after a group run only finds the sessions.
        bool dryRun = false;
    };

    CGetInfoThread(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent = nullptr);
    ~CGetInfoThread() override;

    // 1 when the run was started, 0 while the previous one still runs.
    int start(const Request& request);
    int start(RunKind kind) { return start(Request{kind, false}); }

    // Stop: seen once by each unit under way, at its first check after it is set; no unit
    // starts after it. Kill: stays set; once Kill has returned, the worker touches the
    // document no more.
    void Stop();
    void Kill();
    // The owner's busy flag: set from the start of a collection to the end of the run.
    bool isBusy() const { return m_bBusy.load(); }

    // Reads the five system objects in one get; returns the make code, 0 when none is
    // recognised, no description was ever read or the run was killed. The values read go into
    // the outcome (CRunOutcome::system).
    UnitMake GetSystemInfo(const QString& host, const QString& community, const QString& timeout,
                           const QString& retries);
    // The same for a unit of any SNMP version; a unit whose description names no make is
    // accel-ppp when it answers that make's own objects.
    UnitMake GetSystemInfo(const QString& host, const CSnmpCredentials& snmp,
                           const QString& timeout, const QString& retries);

    // What the current (or last) run did so far; whole once the thread body has ended.
    CRunOutcome outcome() const;
    // Unit `index` of run `run` as merged; false when that run is no longer the current one.
    bool outcomeUnit(int run, int index, CRunOutcome::Unit* unit) const;
    // The outcome of run `run` once it has ended; false when a later run has ended since.
    bool finishedOutcome(int run, CRunOutcome* outcome) const;

Q_SIGNALS:
    // Identification line of the unit (second status pane).
    void identification(const QString& text);
    // Status text (first status pane, session message log).
    void status(const QString& text);
    // The document's table changed (ending false), or the run ended (ending true; the busy
    // flag is already clear).
    void completion(bool ending);
    // The run clock of the owner stops (a run that did not reuse stored values ended).
    void stopStatusTimer();
    // A successful system read: five (field, value) rows for the system information window.
    void systemInfoRead(const QStringList& fields, const QStringList& values);
    // The thread body has ended (the done event).
    void runEnded();
    // Progress of a group run: unit `number` of `total` is being read.
    void unitStarted(const QString& alias, const QString& host, int number, int total);
    // A unit is done: whether it answered, the rows it gave and how its tables were read
    // (ReadState).
    void unitFinished(const QString& alias, bool unreachable, int rows,
                      ReadState read = ReadState::Complete);
    // Unit `index` (from 0, in file order) of the run has ended its poll, on the unit's own
    // thread and in any order; it is merged in file order later (unitFinished, unitMerged).
    void unitPolled(int index);
    // The same unit as the run's outcome holds it (outcomeUnit). Only numbers travel: the
    // values are taken under the outcome's lock.
    void unitMerged(int run, int index);
    // The run is over and not killed: its outcome can be taken (sent just before runEnded).
    void runOutcome(int run);

protected:
    // One unit.
    int GetInfo();
    // A group from the groups file, its units polled up to "ConcurrentUnits" at a time and
    // merged in file order; 1 when the file could not be read. A unit that does not answer
    // gives no rows and the run goes on; a name the file does not hold ends the run
    // (CRunOutcome::End::UnknownGroup) with no completion.
    int GetMQUORInfo();
    // The automatic hang-up pass over the document's table after a group run: 0 when it ran,
    // 1 when the rules file gave no usable rules. With m_bDryRun it only finds the sessions.
    // What it did goes into the run's outcome.
    int DoAutoHangUp();

    int threadProc() override;
    void threadDone() override;

    bool killed() const { return m_hKill.load(); }
    // Consumes a pending stop: true once per press.
    bool stopRequested() { return m_hStop.exchange(false); }
    void sendStatus(const QString& text);
    void sendIdentification(const QString& text);

    // Runs f on the document unless the run was killed; false when it was.
    bool withDoc(const std::function<void(CQuorviaDoc&)>& f);
    // The name a unit goes by in texts: its alias, else the window title or its host.
    QString unitName() const;
    QString m_strTitle;

    // Polls the jobs' units, up to `inFlight` at once, and merges each into the document in
    // order as soon as the units before it are merged. False when the run was killed.
    // polled(i) runs for each unit merged whose name resolved.
    bool runUnits(QList<CUnitJob> jobs, int inFlight, const std::function<bool(int)>& polled);
    // One finished unit into the document, the owner's texts and the run's lists; `stopped`:
    // it was under way when the operator stopped the run. False when the run was killed.
    bool mergeUnit(const CUnitJob& job, const CUnitOutcome& outcome, bool stopped);
    // Adds how a unit's poll went to the document's list of the run's units.
    void notePoll(const CUnitJob& job, const CUnitOutcome& outcome, bool unreachable);
    // The job of a unit with this run's settings.
    CUnitJob jobFor(const QString& alias, const QString& host, const QString& address,
                    const QString& community) const;
    std::atomic<bool> m_stopSeen{false};
    int m_bLogSwitch = 0;

    // Adds a merged unit to the run's outcome and tells the owner.
    void noteUnit(CRunOutcome::Unit unit);

    // Appends the run's statistics line when the window's log switch is on.
    void writeStatLog();
    // SNMP timeout and retries of this run as numbers; and as the window holds them now.
    int timeoutMs() const;
    int retries() const;
    int settingsTimeoutMs() const;
    int settingsRetries() const;
    int m_bResolveHosts = 0;
    int m_nWalkMaxRows = 0, m_nWalkMaxMs = 0;

    int m_bDryRun = 0;
    UnitMake m_nUnitType = MakeNone;
    int m_bMulti = 0;
    int m_bUseStored = 0;
    QString m_strHost, m_strCommunity, m_strTimeout, m_strRetries, m_strAlias;
    // Per finished unit of the run: its alias (or the window title) and its row count, for
    // the statistics log.
    QStringList m_csaStatUnit, m_csaStatCount;
    int m_bUnreachable = 0;
    // The last status text said.
    QString m_strStatus;
    // Units of the run whose tables were not read whole (their alias, or the window title in
    // a single-unit run) and what was said about each; the hang-up pass leaves their rows.
    QStringList m_csaIncompleteUnits, m_csaIncompleteTexts;
    // The system objects last read; a failed read keeps them.
    QString m_strSysDescr, m_strSysUpTime, m_strSysContact, m_strSysName, m_strSysLocation;
    // Copies the system objects last read into the run's outcome.
    void noteSystemInfo(bool answered, UnitMake make);
    // What the run did so far. Other threads read it through the calls above, which copy
    // under a lock.
    CRunOutcome m_outcome;

    CHostParams* m_pHostParams;
    CQuorviaDoc* m_pDoc;
    std::atomic<bool> m_hStop{false};
    std::atomic<bool> m_hKill{false};
    std::atomic<bool> m_bBusy{false};
    // Held around every use of the document, so that once Kill has returned no use is under
    // way and none begins; the document's own table lock is taken inside it.
    std::mutex m_docAccess;
    // The coordinator of the units under way, woken when a stop or a kill is set.
    void wakeCoordinator();
    std::mutex m_coordinatorLock;
    CUnitCoordinator* m_coordinator = nullptr;
    mutable std::mutex m_outcomeLock;
    int m_nRun = 0;
    CRunOutcome m_finished;
    int m_nFinishedRun = -1;
};
