/*
 * Polls units on a thread each, several at once, yet hands their texts and outcomes over strictly
 * in job order. run starts threads, waits for the head unit, merges it and moves the head on; what
 * units behind the head report is held until their turn. m_lock guards the slots, the head and the
 * stop state; m_emit keeps texts in order and is taken first where both are needed. After a stop
 * the units already started are still merged; after a kill run returns false.
 */
#include "run/UnitCoordinator.h"

#include <algorithm>

CUnitCoordinator::CUnitCoordinator(const QList<CUnitJob>& jobs, Hooks hooks)
    : m_hooks(std::move(hooks)) {
    if (!m_hooks.poll)
        m_hooks.poll = &CUnitCollector::poll;
    for (int i = 0; i < jobs.size(); ++i) {
        auto slot = std::make_unique<Slot>();
        slot->job = jobs.at(i);
        slot->job.index = i;
        m_slots.push_back(std::move(slot));
    }
}

CUnitCoordinator::~CUnitCoordinator() {
    // run may have returned early with units still polling; their threads use this object's slots
    // and locks, so each is joined before the members go.
    cancelFrom(0);
    for (auto& s : m_slots)
        if (s->thread.joinable())
            s->thread.join();
}

void CUnitCoordinator::report(int unit, Event kind, const QString& text) {
    std::lock_guard emitting(m_emit);
    {
        std::lock_guard lock(m_lock);
        if (unit != m_head) {
            m_slots[size_t(unit)]->held.append({kind, text});
            return;
        }
    }
    say(kind, text);
    // A kill seen while the owner heard this: the unit sends nothing more.
    if (killed())
        cancelFrom(0);
}

bool CUnitCoordinator::takeStop(int unit) {
    std::lock_guard lock(m_lock);
    takeStopPress();
    Slot& s = *m_slots[size_t(unit)];
    if (s.stops <= 0)
        return false;
    // One press counts once per unit: two presses during a poll let takeStop return true twice for
    // it.
    --s.stops;
    return true;
}

bool CUnitCoordinator::stopping() {
    std::lock_guard lock(m_lock);
    takeStopPress();
    return m_stopping;
}

bool CUnitCoordinator::stoppedUnit(int i) {
    std::lock_guard lock(m_lock);
    return m_slots[size_t(i)]->underWay;
}

void CUnitCoordinator::wake() {
    // Taking the lock keeps the wake-up from falling between waitHead's check and its wait, where
    // it would be lost.
    std::lock_guard lock(m_lock);
    m_changed.notify_all();
}

void CUnitCoordinator::launch(int inFlight) {
    std::lock_guard lock(m_lock);
    takeStopPress();
    if (m_stopping)
        return;
    int running = 0;
    // Finished units waiting to be merged take no place: with inFlight 3 and units 0 and 1 done,
    // unit 2 counts as one and units 3 and 4 start.
    for (auto& s : m_slots)
        running += s->started && !s->done ? 1 : 0;
    for (auto& s : m_slots) {
        if (running >= inFlight)
            break;
        if (s->started)
            continue;
        s->started = true;
        ++running;
        Slot* slot = s.get();
        slot->thread = std::thread([this, slot] {
            CUnitOutcome outcome = m_hooks.poll(slot->job, this, &slot->cancel);
            {
                std::lock_guard lock(m_lock);
                slot->outcome = std::move(outcome);
                slot->done = true;
                m_changed.notify_all();
            }
            if (!killed() && m_hooks.polled)
                m_hooks.polled(slot->job.index);
        });
    }
}

bool CUnitCoordinator::waitHead() {
    std::unique_lock lock(m_lock);
    while (!m_slots[size_t(m_head)]->done) {
        if (killed())
            return false;
        takeStopPress();
        // Woken by the unit's end, or by wake() when a stop or a kill is set.
        m_changed.wait(lock);
    }
    return !killed();
}

void CUnitCoordinator::advance(const Announce& announce) {
    std::lock_guard emitting(m_emit);
    QList<QPair<Event, QString>> held;
    int head = 0;
    {
        std::lock_guard lock(m_lock);
        // Moved under m_emit, so a live report from the new head waits until its announcement and
        // held texts are out.
        head = ++m_head;
        if (head >= int(m_slots.size()))
            return;
        held = std::move(m_slots[size_t(head)]->held);
    }
    if (announce)
        announce(head);
    for (const auto& e : held)
        say(e.first, e.second);
}

void CUnitCoordinator::cancelFrom(int first) {
    for (size_t i = size_t(std::max(first, 0)); i < m_slots.size(); ++i)
        m_slots[i]->cancel.store(true);
}

void CUnitCoordinator::say(Event kind, const QString& text) {
    if (m_hooks.say)
        m_hooks.say(kind, text);
}

// Call with m_lock held. The hook's press is shared out to the units then polling; finished ones
// are not marked.
void CUnitCoordinator::takeStopPress() {
    if (!m_hooks.takeStopPress || !m_hooks.takeStopPress())
        return;
    m_stopping = true;
    for (auto& s : m_slots) {
        if (s->started && !s->done) {
            s->underWay = true;
            ++s->stops;
        }
    }
}

bool CUnitCoordinator::run(int inFlight, const Announce& announce, const Merge& merge,
                           const AfterMerge& afterMerge) {
    for (int head = 0; head < size(); ++head) {
        // At least one, since with none started the loop would end as if stopped.
        launch(std::max(1, inFlight));
        // The first unit is announced once it is under way, so a stop the owner sends when it
        // hears of it finds the unit polling.
        if (head == 0 && announce)
            announce(0);
        // Stopped before this unit began: neither it nor any after it is polled.
        if (!started(head))
            break;
        if (!waitHead())
            return false;
        Slot& slot = *m_slots[size_t(head)];
        // The join also waits for the polled hook, so a unit's polled call has returned before its
        // merge.
        slot.thread.join();
        {
            std::lock_guard emitting(m_emit);
            if (!merge(head, slot.job, slot.outcome, stoppedUnit(head)))
                return false;
        }
        if (afterMerge && !afterMerge(head, slot.outcome))
            return false;
        advance(announce);
    }
    return !killed();
}
