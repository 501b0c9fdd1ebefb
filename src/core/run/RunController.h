#pragma once

#include "run/RunOutcome.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

class CGetInfoThread;
class CHostParams;
class CQuorviaDoc;

// Runs of one window's (or one quorvia-cli command's) collection worker, as its owner sees
// them: start, progress, stop or kill, and how the run ended as a value. It lives on the
// owner's thread; every signal reaches the owner there, in the order the worker said it.
class CRunController : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The automatic hang-up pass only finds the sessions: it mails, hangs up and removes
        // nothing.
        bool dryRun = false;
        // Turns the pass on or off for the run; unset, the document's switch decides.
        std::optional<bool> autoHangUp;
    };

    CRunController(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent = nullptr);
    // Kills a run still going.
    ~CRunController() override;

    // Starts a run; false while a run is going.
    bool start(RunKind kind, const Options& options);
    bool start(RunKind kind);
    // Stop: each unit under way ends what it is at and keeps what it read, units already
    // finished keep all of theirs, and a group starts no further unit. Only sets flags, so a
    // signal handler may call it; with no run it has no effect.
    void stop();
    // Gives the run up: nothing more reaches the document or the owner, and finished comes at
    // once with End::Killed. The worker's thread ends on its own.
    void kill();

    // From the start of a run until finished has been emitted.
    bool isBusy() const;
    bool isRunning() const;
    // Held while the worker writes the document's table.
    std::mutex& tableLock();
    // The outcome of the last run that finished.
    const CRunOutcome& outcome() const { return m_last; }

Q_SIGNALS:
    void status(const QString& text);
    void identification(const QString& text);
    // The document's table changed (ending false), or the run ended (ending true).
    void completion(bool ending);
    void stopStatusTimer();
    void systemInfoRead(const QStringList& fields, const QStringList& values);
    // Unit `number` of `total` of a group is being read.
    void unitStarted(const QString& alias, const QString& host, int number, int total);
    // A unit is merged into the document.
    void unitFinished(const CRunOutcome::Unit& unit);
    // The run is over; the worker's thread has been collected.
    void finished(const CRunOutcome& outcome);

private:
    void makeWorker();
    void onUnit(int run, int index);
    void onOutcome(int run);

    CHostParams* m_pHostParams;
    CQuorviaDoc* m_pDoc;
    CGetInfoThread* m_pWorker = nullptr;
    CRunOutcome m_last;
    RunKind m_nKind = RunKind::Unit;
    // A run was started and its finished has not been emitted yet.
    bool m_bGoing = false;
};
