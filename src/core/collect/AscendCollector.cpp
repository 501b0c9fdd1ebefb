#include "collect/AscendCollector.h"

#include "app/TextConvert.h"
#include "collect/CollectCommon.h"
#include "document/TimeText.h"

#include <thread>

namespace {

QString AscendServiceName(const QString& code) {
    return CodeName(code,
                    {"None", "None", "Other", "PPP", "SLIP", "Multichannel PPP", "X.25", "Combinet",
                     "Frame Relay", "Euraw", "EUUI", "Telnet", "Binary Telnet", "Raw TCP",
                     "Terminal Server", "Multilink PPP"},
                    "None");
}

// A row is in use when its valid flag reads 2.
bool IsValid(const QString& flag) {
    return flag == QLatin1String("2");
}

} // namespace

QString CAscendCollector::identification() const {
    const int lastSpace = int(m_strSysDescr.lastIndexOf(' '));
    return IdentificationHead(m_strSysName, m_strSysUpTime) + QStringLiteral("  V:") +
           m_strSysDescr.mid(lastSpace + 1);
}

namespace {

// One row of the call status table as the walk read it.
struct CallStep {
    bool valid = false;
    QString callRef, start, recv, xmit, modem;
    // The interface's counters, once its get has come back.
    QString mtu, inOctets, outOctets;
    bool counted = false;
};

} // namespace

// The session table, walked on a thread of its own over a session of its own while the call
// status table is walked on the collector's thread. A stop pressed meanwhile ends this walk
// only, as it would if the tables were read one after the other.
void CAscendCollector::walkSessions(CSnmpSession& session, SessionWalk& out) {
    QString valid, user, address, callRef, service;
    oid_var first[] = {{".1.3.6.1.4.1.529.12.3.1.3", &valid},
                       {".1.3.6.1.4.1.529.12.3.1.4", &user},
                       {".1.3.6.1.4.1.529.12.3.1.5", &address},
                       {".1.3.6.1.4.1.529.12.3.1.1", &callRef},
                       {".1.3.6.1.4.1.529.12.3.1.7", &service}};
    // Older software keeps the sessions only in the status table.
    oid_var fallback[] = {{".1.3.6.1.4.1.529.12.2.1.2", &valid},
                          {".1.3.6.1.4.1.529.12.2.1.3", &user},
                          {".1.3.6.1.4.1.529.12.2.1.4", &address},
                          {".1.3.6.1.4.1.529.12.2.1.7", &callRef},
                          {".1.3.6.1.4.1.529.12.2.1.6", &service}};
    // The interruption check of this walk: the run killed, or a stop (consumed).
    const auto say = [&](const QString& text) {
        out.lastText = text;
        reportFromSide(text);
    };
    const auto goOn = [&] {
        if (killed())
            return false;
        if (m_sink->takeStop(m_job.index)) {
            out.stopped.store(true);
            return false;
        }
        return true;
    };
    CSnmpWalk& walk = out.walk;
    oid_var* items = first;
    say(QStringLiteral("Retrieving Session Information . . ."));
    prepareWalk(walk);
    bool more = SnmpGetNext(&session, walk, items, 5, 1).row();
    // The call walk starts once this first step has shown whether the unit answers GetBulk.
    out.firstStep.set_value();
    if (!more && goOn()) {
        SnmpGetNext(nullptr, walk, nullptr, 0, 2);
        say(QStringLiteral("Retrieving Session Information . . ."));
        items = fallback;
        prepareWalk(walk);
        more = SnmpGetNext(&session, walk, items, 5, 1).row();
        if (!more)
            say(QStringLiteral("Unable To Retrieve SNMP Information."));
    }
    while (more && goOn()) {
        if (IsValid(valid)) {
            user = user.toLower();
            CSessionRow row;
            row.callRef = callRef;
            row.username = user;
            row.ipAddress = address;
            row.service = AscendServiceName(service);
            row.hostName = hostNameFor(address, true);
            out.rows.append(row);
        }
        say(QStringLiteral("Retrieving Users: [") + VisibleText(user) + ']');
        more = SnmpGetNext(&session, walk, items, 5, 3).row();
    }
    out.done.store(true);
}

// Two walks, run side by side: the session table gives the users, the call status table
// (matched by call reference) their times, modems and rates; each valid call's interface
// counters are asked while the walks go on, and a matched call adds them to its session.
// The call rows are taken in once the sessions are known, exactly as if the tables had been
// read one after the other: the same rows, the same texts in the same order.
void CAscendCollector::collect() {
    oid_var timeUpItem[] = {{".1.3.6.1.4.1.529.9.2.0", &m_strTotalTimeUp}};
    const CSnmpResult why = get(timeUpItem, 1);
    if (why.ok()) {
        sendStatus(QStringLiteral("Total Time Up Retrieved"));
    } else {
        sendStatus(QStringLiteral("Unable To Retrieve Total Time Up."));
        // Without it no time on line can be worked out, so no session is read. A unit that
        // refused it answered all the same: its table is what could not be read. One that
        // went silent counts as not answering.
        if (why.kind == CSnmpResult::Kind::AgentError) {
            m_read = ReadState::Failed;
            m_readText = QStringLiteral("Cannot read the session table from %1: its total time "
                                        "up was refused (%2)")
                             .arg(unitName(), SnmpErrorStatusName(why.status));
        } else {
            m_unreachable = true;
        }
        return;
    }

    Check checked = checkInterrupt();
    if (checked == Killed)
        return;
    if (checked == Halt) {
        // The stop skipped the sessions; only a second one skips the calls.
        if (checkInterrupt() == Go)
            sendStatus(QStringLiteral("No Users Found!"));
        return;
    }

    CSnmpSession sideSession(m_job.address, m_job.credentials(), m_job.timeoutMs, m_job.retries,
                             m_cancel);
    SessionWalk sessions;
    std::thread sessionThread([&] { walkSessions(sideSession, sessions); });
    bool joined = false;
    const auto joinSessions = [&] {
        if (joined)
            return;
        joined = true;
        sessionThread.join();
        m_sideCounters += sideSession.counters;
        if (sessions.stopped.load())
            m_stopped = true;
        // The session walk's texts came before anything this thread says from here on.
        if (!sessions.lastText.isNull())
            m_strStatus = sessions.lastText;
    };

    // Texts of the call walk wait until the sessions are known.
    QStringList held;
    bool holding = true;
    const auto say = [&](const QString& text) {
        if (holding)
            held.append(text);
        else
            sendStatus(text);
    };

    QString valid, callRef, start, recv, modemSlot, modemPort, xmit, ifIndex, lineSlot, linePort;
    oid_var first[] = {
        {".1.3.6.1.4.1.529.11.16.1.3", &valid},     {".1.3.6.1.4.1.529.11.16.1.1", &callRef},
        {".1.3.6.1.4.1.529.11.16.1.4", &start},     {".1.3.6.1.4.1.529.11.16.1.5", &recv},
        {".1.3.6.1.4.1.529.11.16.1.9", &modemSlot}, {".1.3.6.1.4.1.529.11.16.1.10", &modemPort},
        {".1.3.6.1.4.1.529.11.16.1.14", &xmit},     {".1.3.6.1.4.1.529.11.16.1.11", &ifIndex},
        {".1.3.6.1.4.1.529.11.16.1.7", &lineSlot},  {".1.3.6.1.4.1.529.11.16.1.8", &linePort}};
    oid_var fallback[] = {
        {".1.3.6.1.4.1.529.11.2.1.2", &valid},     {".1.3.6.1.4.1.529.11.2.1.4", &callRef},
        {".1.3.6.1.4.1.529.11.2.1.3", &start},     {".1.3.6.1.4.1.529.11.2.1.5", &recv},
        {".1.3.6.1.4.1.529.11.2.1.9", &modemSlot}, {".1.3.6.1.4.1.529.11.2.1.10", &modemPort},
        {".1.3.6.1.4.1.529.11.2.1.14", &xmit},     {".1.3.6.1.4.1.529.11.2.1.11", &ifIndex},
        {".1.3.6.1.4.1.529.11.2.1.7", &lineSlot},  {".1.3.6.1.4.1.529.11.2.1.8", &linePort}};
    oid_var* items = first;
    say(QStringLiteral("Retrieving Call Status Information . . ."));
    // A unit asks GetBulk once to learn whether it answers it, not once a walk.
    if (m_job.useBulk)
        sessions.firstStep.get_future().wait();
    bool more = walkNext(items, 10, 1).row();
    if (!more && !killed()) {
        walkNext(nullptr, 0, 2);
        say(QStringLiteral("Retrieving Call Status Information . . ."));
        items = fallback;
        more = walkNext(items, 10, 1).row();
    }
    const bool callTableRead = more;

    // Rows of the call walk not yet taken in; each valid one has its counters asked at once.
    QList<CallStep> steps;
    qsizetype taken = 0;
    const auto readStep = [&] {
        CallStep step;
        step.valid = IsValid(valid);
        step.callRef = callRef;
        if (step.valid) {
            step.start = start;
            step.recv = recv;
            step.xmit = xmit;
            step.modem = '[' + modemSlot + ':' + modemPort + QStringLiteral("] + [") + lineSlot +
                         ':' + linePort + ']';
            const qsizetype at = steps.size();
            queueRowGet({".1.3.6.1.2.1.2.2.1.4." + ifIndex, ".1.3.6.1.2.1.2.2.1.10." + ifIndex,
                         ".1.3.6.1.2.1.2.2.1.16." + ifIndex},
                        [&steps, at](const QStringList* values) {
                            if (!values || values->size() != 3)
                                return;
                            CallStep& s = steps[at];
                            s.mtu = values->at(0);
                            s.inOctets = values->at(1);
                            s.outOctets = values->at(2);
                            s.counted = true;
                        });
        }
        steps.append(step);
    };

    // Taking the call rows in: each valid call goes to the first session with its call
    // reference; once every session has had one, the rest of the table is of no use.
    const long long timeUp = DecimalTextToInt(m_strTotalTimeUp);
    QStringList callRefs;
    QList<qsizetype> callOf; // per session, the step that gave it its call, or -1
    int matched = 0, n = 0;
    bool sessionsKnown = false, walkDone = false, killedNow = false;
    enum class Take { More, Enough, Halted, Killed };
    const auto takeStep = [&](const CallStep& step) {
        const Check checkedRow = checkInterrupt();
        if (checkedRow == Killed)
            return Take::Killed;
        if (checkedRow == Halt)
            return Take::Halted;
        if (step.valid) {
            const int k = int(callRefs.indexOf(step.callRef));
            if (k >= 0) {
                callOf[k] = taken;
                if (++matched == n)
                    return Take::Enough;
            }
        }
        if (step.callRef != QLatin1String("0") && !step.callRef.isEmpty()) {
            say(QStringLiteral("Retrieving Call Stats: [") + VisibleText(step.callRef) + ']');
        } else {
            const QString working = QStringLiteral("Working . . . ");
            if (m_strStatus != working)
                say(working);
        }
        return Take::More;
    };
    // The sessions have been read: as if the session table had been read first.
    const auto sessionsRead = [&] {
        sessionsKnown = true;
        joinSessions();
        for (const CSessionRow& r : sessions.rows)
            addRow(r);
        noteWalk(sessions.walk, QStringLiteral("session table"), true);
        const Check between = checkInterrupt();
        if (between == Killed) {
            killedNow = true;
            return false;
        }
        if (between == Halt)
            return false;
        n = int(m_rows.size());
        if (n == 0) {
            sendStatus(QStringLiteral("No Users Found!"));
            return false;
        }
        holding = false;
        for (const QString& text : held)
            sendStatus(text);
        held.clear();
        if (!callTableRead)
            return false;
        for (const CSessionRow& r : m_rows)
            callRefs.append(r.callRef);
        callOf = QList<qsizetype>(n, -1);
        return true;
    };
    // Takes in the rows read so far; false once the walk needs to go no further.
    const auto takeSteps = [&] {
        while (taken < steps.size()) {
            const Take t = takeStep(steps.at(taken));
            if (t == Take::Killed)
                killedNow = true;
            if (t != Take::More) {
                walkDone = true;
                return false;
            }
            ++taken;
        }
        return true;
    };

    bool goOn = true;
    while (more && !killed()) {
        readStep();
        if (!sessionsKnown && sessions.done.load())
            goOn = sessionsRead() && takeSteps();
        else if (sessionsKnown)
            goOn = takeSteps();
        if (!goOn)
            break;
        more = walkNext(items, 10, 3).row();
    }
    if (!sessionsKnown && !killed())
        goOn = sessionsRead() && takeSteps();
    else if (goOn && !walkDone && !killed())
        takeSteps();
    // A failed get leaves the three empty.
    drainRowGets();
    joinSessions();
    if (killedNow || killed())
        return;
    if (!callTableRead || n == 0) {
        if (n > 0) {
            // The sessions stay with what the session table gave them.
            sendStatus(QStringLiteral("Cannot Retrieve Call Status Information"));
            noteWalk(QStringLiteral("call status table"), false);
        }
        walkNext(nullptr, 0, 2);
        return;
    }

    for (int k = 0; k < n; ++k) {
        if (callOf[k] < 0)
            continue;
        const CallStep& call = steps.at(callOf[k]);
        CSessionRow& row = m_rows[k];
        long long d = timeUp - DecimalTextToInt(call.start);
        if (d < 0)
            d = 0; // a call that began after the time-up reading
        row.elapsedHours = quint32(d / 3600);
        row.elapsed = SecondsText(d);
        row.modem = call.modem;
        row.xmit = call.xmit;
        row.recv = call.recv;
        row.session = row.callRef;
        row.alias = m_job.alias;
        row.idle = QStringLiteral("N/A");
        if (call.counted) {
            row.mtu = call.mtu;
            row.inOctets = call.inOctets;
            row.outOctets = call.outOctets;
        }
    }

    // Sessions without a call still carry their unit and their call reference as session.
    for (CSessionRow& row : m_rows) {
        const bool aliasWasEmpty = row.alias.isEmpty();
        if (row.session.isEmpty())
            row.alias = m_job.alias;
        if (aliasWasEmpty)
            row.session = row.callRef;
    }
    // A walk left because every session had its call, or stopped, is not incomplete.
    if (!walkDone)
        noteWalk(QStringLiteral("call status table"), false);
    walkNext(nullptr, 0, 2);
}
