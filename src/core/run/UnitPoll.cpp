/*
 * Turns the raw results of one unit's poll into a single state, that state into its display word,
 * and a unit whose sessions could not be read into a one-line explanation.
 */
#include "run/UnitPoll.h"

#include "app/TextConvert.h"
#include "collect/Makes.h"
#include "collect/UnitType.h"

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
    // Shares the return after the switch, which also catches a value outside the enum.
    case CUnitPoll::State::NotRead:
        break;
    }
    return QStringLiteral("not read");
}

// The tests run from worst to mildest and the first match wins, so an incomplete poll that also
// needed retries is Incomplete, not Slow.
CUnitPoll::State UnitPollState(bool answered, bool recognised, bool incomplete, int retries,
                               int timeouts, qint64 durationMs, int slowMs) {
    if (!answered)
        return CUnitPoll::State::Unreachable;
    if (!recognised)
        return CUnitPoll::State::NotRead;
    if (incomplete)
        return CUnitPoll::State::Incomplete;
    // A slowMs of 0 or less turns the duration test off; with 5000, a poll of 5000 ms is slow and
    // one of 4999 ms without retries or timeouts is not.
    if (retries > 0 || timeouts > 0 || (slowMs > 0 && durationMs >= slowMs))
        return CUnitPoll::State::Slow;
    return CUnitPoll::State::Answering;
}

QString UnitProblemText(const QString& alias, const QString& host, bool hostFound, bool answered,
                        UnitMake make) {
    const bool single = alias.isEmpty();
    const QString name = VisibleText(single ? host : alias + QStringLiteral(" (") + host + ')');
    // Tested before the answer, since an unresolved host was never asked and would otherwise read
    // as silent.
    if (!hostFound)
        return name + QStringLiteral(": host not defined in DNS");
    if (!answered)
        return name + (single ? QStringLiteral(": no answer (check the address and the community)")
                              : QStringLiteral(": no answer"));
    // A make without a collector is known but its sessions are not read.
    const CMakeDescription& described = MakeDescription(make);
    if (described.make == MakeNone)
        return name + QStringLiteral(": make not recognised");
    if (!described.collector)
        return name + QStringLiteral(": make not read (") + UnitMakeName(make) + ')';
    // Empty means no problem line; callers test for that, and slow or incomplete polls can end
    // here too.
    return QString();
}

QString UnitProblemText(const CUnitPoll& poll) {
    // A poll's make is 0 for a unit that did not answer, which the state tells apart.
    return UnitProblemText(poll.alias, poll.host, poll.hostFound,
                           poll.state != CUnitPoll::State::Unreachable, poll.make);
}
