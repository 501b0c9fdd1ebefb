#pragma once

#include "collect/UnitCollector.h"

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The units of one run in flight, and what each has said that its owner has not heard yet.
// Units are polled up to a number at once, each on a thread of its own; they are handed to the
// merge in file order, each as soon as the units before it are merged. Texts of the first unit
// not yet merged go out as they come; the others wait their turn, so the owner hears every unit
// whole and in file order.
// A stop is for every unit under way when it comes: each of them sees it once, at its next
// check, and keeps what it has read; a unit that has finished keeps all of it, whatever its
// place in the file. No unit starts after a stop. A kill ends the run: no unit is merged and
// no text goes out after it is seen.
class CUnitCoordinator : public CCollectorSink {
public:
    using PollFunction =
        std::function<CUnitOutcome(const CUnitJob&, CCollectorSink*, const std::atomic<bool>*)>;
    struct Hooks {
        // Whether the run was killed.
        std::function<bool()> killed;
        // Consumes a press of Stop: true once per press.
        std::function<bool()> takeStopPress;
        // A unit's text, in turn.
        std::function<void(Event, const QString&)> say;
        // Unit `index` has ended its poll; on the unit's own thread and in any order.
        std::function<void(int)> polled;
        // Reads one unit; CUnitCollector::poll unless set.
        PollFunction poll;
    };
    // announce(i): unit i is the next one whose texts go out (the first one once it is under
    // way). merge(i, job, outcome, stopped): a finished unit in file order, with its texts held
    // back meanwhile; `stopped`: it was under way when the operator stopped the run; false
    // ends the run. afterMerge(i, outcome): the same unit once its texts may flow again; false
    // ends the run.
    using Announce = std::function<void(int)>;
    using Merge = std::function<bool(int, const CUnitJob&, const CUnitOutcome&, bool)>;
    using AfterMerge = std::function<bool(int, const CUnitOutcome&)>;

    CUnitCoordinator(const QList<CUnitJob>& jobs, Hooks hooks);
    ~CUnitCoordinator() override;
    CUnitCoordinator(const CUnitCoordinator&) = delete;
    CUnitCoordinator& operator=(const CUnitCoordinator&) = delete;

    // Polls the units, `inFlight` at once, and merges them in file order. False when the run
    // was killed or a merge said so.
    bool run(int inFlight, const Announce& announce, const Merge& merge,
             const AfterMerge& afterMerge);
    // A stop or a kill was just set: the run looks at once rather than when a unit ends.
    void wake();

    int size() const { return int(m_slots.size()); }
    const CUnitJob& job(int i) const { return m_slots[size_t(i)]->job; }
    // Whether unit i was started. Only the run's own thread starts units, so it may ask
    // without the lock.
    bool started(int i) const { return m_slots[size_t(i)]->started; }
    // Whether the operator has stopped the run.
    bool stopping();

    void report(int unit, Event kind, const QString& text) override;
    bool takeStop(int unit) override;

private:
    struct Slot {
        CUnitJob job;
        std::atomic<bool> cancel{false};
        QList<QPair<Event, QString>> held;
        bool started = false, done = false;
        // Under way when the operator stopped the run; stops it has not seen yet.
        bool underWay = false;
        int stops = 0;
        CUnitOutcome outcome;
        std::thread thread;
    };

    bool killed() const { return m_hooks.killed && m_hooks.killed(); }
    void say(Event kind, const QString& text);
    // Starts units in file order while fewer than inFlight run; none once stopped.
    void launch(int inFlight);
    // Waits until the head unit is done; false when the run was killed meanwhile.
    bool waitHead();
    // Makes the next unit the one whose texts go out, with what it said so far.
    void advance(const Announce& announce);
    void cancelFrom(int first);
    bool stoppedUnit(int i);
    // A press of Stop not taken yet goes to every unit under way now. Called with m_lock held.
    void takeStopPress();

    Hooks m_hooks;
    std::vector<std::unique_ptr<Slot>> m_slots;
    std::mutex m_lock, m_emit;
    std::condition_variable m_changed;
    int m_head = 0;
    bool m_stopping = false;
};
