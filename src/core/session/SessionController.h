#pragma once

#include "run/PollSnapshot.h"
#include "run/RunOutcome.h"

#include "radius/RadiusUnit.h"
#include "run/UnitPoll.h"
#include "view/SessionView.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CRunController;
struct CRunOutcome;
class CHangUpCommand;
class QThread;
class CHostParams;
class CQuorviaDoc;
struct CRefreshOptions;
class CHistoryWriter;
struct CAccountingConfig;

// What a session window does without showing anything: its document and list, its runs of the
// collection worker, the refresh timer and the refresh's exports, and the hang-up and e-mail
// commands run on a thread of their own. It tells what changed by signals; the window shows
// it, and answers the questions a command asks.
class CSessionController : public QObject {
    Q_OBJECT
public:
    // hostParams: what the host bar holds (the unit or group a run polls, the SNMP waits).
    explicit CSessionController(CHostParams* hostParams, QObject* parent = nullptr);
    // Abandons what is under way (see kill()).
    ~CSessionController() override;

    CQuorviaDoc& doc() const { return *m_pDoc; }
    CSessionList& list() { return m_session.list; }
    const CSessionList& list() const { return m_session.list; }

    void setTitle(const QString& title);
    QString title() const;

    // Runs. A unit run polls the host bar's host (looked up first when the host bar asks for
    // it), a group run the host bar's group; refresh() runs again what the window shows. Each
    // returns 1 when a run started; none starts while a run or a command is under way (a
    // command holds it until it ends).
    int runUnit();
    int runGroup();
    void refresh();
    // Rebuilds the list from the document without a run (no exports).
    void redraw();
    // A session file was just read into the document: the list shows it as it was saved.
    void loaded();
    // Stop: the run ends after the unit at hand, a command after the row at hand.
    void stop();
    // Reads the host bar's unit's system information (a read still going is given up).
    void readSystemInfo();
    // A run of the collection worker is under way.
    bool isBusy() const;
    // The list's status text: the last rebuild's, marked when the operator stopped the run.
    QString listStatus() const;
    // When the list was last polled (the time of the run's ending completion), as the reports
    // write it; empty before the first run.
    QString polledTime() const { return m_strPolled; }
    // The last poll of each unit, as the worker left it, and the units (alias, host) of the
    // window's group in file order.
    QList<CUnitPoll> unitPolls(QList<QPair<QString, QString>>* groupUnits = nullptr) const;

    // Automatic refresh. enableRefresh takes the options the operator confirmed and starts the
    // timer (and a first run at once); disableRefresh switches it off with its exports,
    // statistics log and automatic hang-up (false when it was not on).
    void enableRefresh(const CRefreshOptions& options);
    bool disableRefresh();
    bool refreshOn() const;
    void setRefreshTimer();
    void killRefreshTimer();
    // A tick of the refresh timer: starts a run unless one is under way.
    void timerProc();
    // The window took a start-up slot: it refreshes that slot's group with the group's options.
    void startNotify();
    void setStartSlot(int slot) { m_nStartSlot = slot; }
    int startSlot() const { return m_nStartSlot; }
    // Ticks that came while a run was under way and did nothing.
    int droppedTicks() const { return m_nDroppedTicks; }
    // The refresh's text export: whether its file name counts up, and the name it counts from.
    int m_bIncLogs = 0;
    QString m_strTextBaseName;

    // Commands on the list's rows, run on a thread of their own. hangUp takes rows of the list
    // (ascending); emailFile mails a file to users. A run under way or a command going refuse
    // them (false).
    bool hangUp(const QList<int>& rows);
    bool emailFile(const QStringList& users, const QString& file);
    // A hang-up or e-mail command is under way.
    bool isActing() const { return m_pAction != nullptr; }
    // Holds a command until the running one has ended; true when held.
    bool holdWhileActing(std::function<void()> command);
    // How a hang-up asks for the !root password of a PortMaster (false: cancelled). Without
    // it the command is told no password was typed.
    void setRootPasswordAsker(std::function<bool(QString*)> ask) { m_askRoot = std::move(ask); }

    // Marks from outside the table that the list's rows carry. The users who reconnect again
    // and again come from the session history after each recorded run; a change is drawn
    // at once.
    const CRowMarks& rowMarks() const { return m_session.marks; }
    void setFlappingUsers(const QSet<QString>& users);
    // The sessions without an open accounting record (CRowMarks keys), from the accounting
    // check after each run; a change is drawn at once.
    void setUnaccounted(const QSet<QString>& keys);

    // What the window's last run saw, unit by unit (no units before the first run), and the
    // RADIUS settings of its units by alias as the groups file gave them ("" for a single
    // unit): what an accounting check compares.
    CPollSnapshot lastPoll() const;
    QHash<QString, CRadiusUnit> radiusUnits() const;
    // The accounting check after a run is under way (on a thread of its own).
    bool isCheckingAccounting() const { return m_bChecking; }

    // Abandons a run and a command without waiting for them (the window is closing): the
    // refresh goes off, the command ends after its current request and tells nothing more.
    void kill();

Q_SIGNALS:
    void titleChanged(const QString& title);
    // A text for the window's status line; logged ones go to the session log too.
    void statusChanged(const QString& text, bool logged);
    // The identification line of the unit polled.
    void identificationChanged(const QString& text);
    // For the main window's status bar: the totals line of the last completion, or what the
    // refresh did.
    void mainStatus(const QString& text);
    // A collection started, and ended.
    void collectionStarted();
    void collectionEnded();
    // The run clock starts anew, or stops.
    void runClockStarted();
    void runClockStopped();
    // The host is being looked up (the window may show it is waiting).
    void lookupStarted();
    void lookupEnded();
    // A rebuild of the list: it begins; the list has been rebuilt (what to show of it); it has
    // ended, with the run's exports when it was the run's ending one.
    void listChanging();
    void listChanged(const CRebuildResult& result);
    void listRebuilt();
    // Rows left the list without a rebuild (a hang-up removed them).
    void rowsRemoved();
    // The run's body has ended (its last report has been handled).
    void runEnded();
    // The refresh went on or off.
    void refreshChanged(bool on);
    // The exports of a refresh run have been written and mailed (problems: what failed).
    void exportsDone(const QStringList& problems);
    void systemInfoRead(const QStringList& fields, const QStringList& values);
    // A hang-up or e-mail command started, and ended.
    void actionStarted();
    void actionFinished();
    // A message for the user; the command that asked waits until it returns.
    void messageNeeded(const QString& text, int icon);
    // The marks from outside the table changed (the list has been drawn with them).
    void rowMarksChanged(const CRowMarks& marks);
    // A refresh run has been kept in the session history (its users reconnecting again and
    // again told), or could not be (why).
    void historyRecorded();
    void historyFailed(const QString& why);
    // The accounting check after a run has ended (problem: why the database could not be
    // read, else empty).
    void accountingChecked(const QString& problem);

private:
    void startWorker(RunKind kind);
    void onCompletion(bool ending);
    void onRunEnded();
    void rebuild(bool ending);
    void writeRefreshExports();
    void endAnimation();
    void connectSystemInfo(CRunController* run);
    void tellRunMessage(const QString& text);
    void keepInHistory(const CRunOutcome& outcome);
    void onHistoryRecorded(const QStringList& newlyFlapping);
    void checkAccounting(const CRunOutcome& outcome);
    void startAccountingCheck(const CAccountingConfig& config);
    void status(const QString& text, bool logged) { Q_EMIT statusChanged(text, logged); }
    void startAction(std::function<void()> body, std::function<void()> done);
    void endAction();
    void actionStatus(const QString& text);
    void actionMessage(const QString& text, int icon);
    bool actionRootPassword(QString* typed);

    CHostParams* m_pHostParams;
    std::unique_ptr<CQuorviaDoc> m_pDoc;
    CSessionView m_session;
    CRunController* m_pWorker = nullptr;
    CRunController* m_pInfoWorker = nullptr;
    bool m_bRedrawOnly = false;
    QString m_strListStatus;
    bool m_bRunStopped = false;
    bool m_bAnimating = false;
    QString m_strPolled;
    QThread* m_pAction = nullptr;
    std::shared_ptr<CHangUpCommand> m_pHangUp;
    std::atomic<bool> m_bClosing{false};
    QList<std::function<void()>> m_held;
    std::function<bool(QString*)> m_askRoot;
    QTimer m_refreshTimer;
    int m_nStartSlot = 0;
    int m_nDroppedTicks = 0;
    bool m_bInTick = false;
    // The session history of the refresh runs, written on its own thread.
    CHistoryWriter* m_pHistory = nullptr;
    QStringList m_historyFailures; // kinds of failure told so far: each once
    // The chart the next HTML export shows: made after the last recorded run, off the
    // window's thread (empty: none).
    QByteArray m_chartPng;
    // The last run (its snapshot taken once asked for); the accounting check after a run
    // (one at a time: a run that ends during one is checked after it).
    std::optional<CRunOutcome> m_lastOutcome;
    QDateTime m_lastPolledAt;
    mutable std::optional<CPollSnapshot> m_lastPoll;
    bool m_bChecking = false;
    bool m_bCheckAgain = false;
};
