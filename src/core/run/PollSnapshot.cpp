#include "run/PollSnapshot.h"

#include "collect/Makes.h"
#include "document/QuorviaDoc.h"
#include "run/RunOutcome.h"

#include <mutex>

namespace {

CSeenSession seen(const CSessionRowView& row) {
    CSeenSession s;
    s.user = row.username();
    s.ip = row.ipAddress();
    s.port = row.modem();
    s.session = row.session();
    s.service = row.service();
    return s;
}

} // namespace

CPollSnapshot CPollSnapshot::Take(const CQuorviaDoc& doc, const CRunOutcome& outcome,
                                  const QDateTime& polledAt) {
    CPollSnapshot snap;
    snap.polledAt = polledAt;
    std::lock_guard<std::mutex> lock(doc.tableLock());
    snap.group = doc.m_bMulti ? doc.m_strGroupName : QString();
    const int rowCount = doc.rowCount();
    int total = 0;
    for (const CRunOutcome::Unit& u : outcome.units)
        total += u.rows;
    // Units are merged into the table in file order, each unit's rows together, so the rows
    // are split by the count each unit gave. Should the table hold another count (a run that
    // did not reach the table), rows are matched by the unit's alias instead.
    const bool inOrder = total == rowCount;
    int next = 0;
    for (const CRunOutcome::Unit& u : outcome.units) {
        CUnitSnapshot unit;
        unit.alias = u.alias;
        unit.host = u.host;
        unit.address = u.address;
        unit.make = u.make;
        unit.ports = u.ports;
        unit.reached = u.hostFound && u.reached;
        unit.complete = unit.reached && u.read == ReadState::Complete && !u.stopped &&
                        MakeDescription(u.make).collector != nullptr &&
                        outcome.end != CRunOutcome::End::Killed;
        if (inOrder) {
            for (int i = next; i < next + u.rows; ++i)
                unit.sessions.append(seen(doc.row(i)));
            next += u.rows;
        } else {
            for (int i = 0; i < rowCount; ++i) {
                const CSessionRowView row = doc.row(i);
                if (outcome.units.size() == 1 || row.alias() == u.alias)
                    unit.sessions.append(seen(row));
            }
        }
        snap.units.append(unit);
    }
    return snap;
}
