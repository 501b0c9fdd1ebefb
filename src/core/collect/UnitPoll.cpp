/*
 * Sums up a finished poll as one state and gives its display text; the tests run from worst to
 * best, so the first that applies hides the milder ones.
 */
#include "UnitPoll.h"

QString UnitPollStateText(CUnitPoll::State state) {
    switch (state) {
    case CUnitPoll::State::Answering:
        return QStringLiteral("answering");
    case CUnitPoll::State::Slow:
        return QStringLiteral("slow");
    case CUnitPoll::State::Incomplete:
        return QStringLiteral("incomplete");
    case CUnitPoll::State::Unreachable:
        return QStringLiteral("unreachable");
    case CUnitPoll::State::NotRead:
        break;
    }
    return QStringLiteral("not read");
}

CUnitPoll::State UnitPollState(bool answered, bool recognised, bool incomplete, int retries,
                               int timeouts, qint64 durationMs, int slowMs) {
    if (!answered)
        return CUnitPoll::State::Unreachable;
    if (!recognised)
        return CUnitPoll::State::NotRead;
    if (incomplete)
        return CUnitPoll::State::Incomplete;
    // One retry or time-out is enough, however quick the poll. A slowMs of 0 turns the duration
    // test off; at 2000, a poll of exactly 2000 ms counts as slow.
    if (retries > 0 || timeouts > 0 || (slowMs > 0 && durationMs >= slowMs))
        return CUnitPoll::State::Slow;
    return CUnitPoll::State::Answering;
}
